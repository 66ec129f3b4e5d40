// Shows a glTF file (viewer.html?file=NAME.glb) with three.js: its animation playing in a
// loop, orbit controls, a light.
//
// With test=1 the page draws single pictures for a script to compare with the library's
// own view instead of playing:
//   size=WxH        the picture's size in pixels (800x600)
//   eye=X,Y,Z       where the camera stands, in the library's frame (z up); without it
//                   the camera starts where the playing page does
//   target=X,Y,Z    the point it looks at (the origin)
//   up=X,Y,Z        the camera's up (0,0,1)
//   near=N, far=F   the clipping planes (0.1 and 5000)
//   time=T          the animation time in seconds (0)
//   background=RRGGBB   the plain background colour
//   lines=0         leave out the lines (joints' traces), to compare the parts alone
// The camera's view is 45 degrees high, as the library's stage camera's is. The model is
// lit as the library's window lights it (one white light from the eye and GL's ambient,
// colours and images taken as the numbers they hold) rather than as the playing page
// lights it, so that shades compare too. When the picture is drawn, window.viewer.state
// is "ready" and the title says so; a file that cannot be shown makes it "failed" with
// the reason in window.viewer.error. A script may then call window.viewer.showTime(T) to
// draw another animation time, or window.viewer.showParts(T, NAMES) to draw which part each
// pixel shows then.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

const params = new URLSearchParams(window.location.search);
const testMode = params.get('test') === '1';
const note = document.getElementById('note');

const viewer = {
  state: 'loading',
  error: null,
  duration: 0, // seconds of the longest animation, 0 without one
  time: 0, // the animation time drawn last (while playing: the time played so far)
  showTime: null,
};
window.viewer = viewer;

function fail(message) {
  viewer.state = 'failed';
  viewer.error = message;
  document.title = 'failed: ' + message;
  note.textContent = message;
  console.error('viewer: ' + message);
}

// "1.5,-2,3" as three numbers, or null when absent; anything else is an error.
function vectorParam(name) {
  const text = params.get(name);
  if (text === null) return null;
  const values = text.split(',').map(Number);
  if (values.length !== 3 || values.some((v) => !Number.isFinite(v)))
    throw new Error(`${name}="${text}" is not three numbers such as 1,2,3`);
  return values;
}

function numberParam(name, fallback) {
  const text = params.get(name);
  if (text === null) return fallback;
  const value = Number(text);
  if (!Number.isFinite(value)) throw new Error(`${name}="${text}" is not a number`);
  return value;
}

// The library's frame has z up; glTF's has y up, and the file's root node turns one into
// the other by -90 degrees about x: (x, y, z) becomes (x, z, -y).
function fromLibraryFrame([x, y, z]) {
  return new THREE.Vector3(x, z, -y);
}

function pictureSize() {
  const text = params.get('size') ?? '800x600';
  const match = /^(\d{1,5})x(\d{1,5})$/.exec(text);
  if (!match || +match[1] < 1 || +match[2] < 1)
    throw new Error(`size="${text}" is not a size such as 800x600`);
  return [+match[1], +match[2]];
}

// Starts from the file's own camera, the view the program starts from, when it has one:
// its place, direction and field of view, and the point it looks at (kept in its extras)
// as the centre to orbit. Returns that centre, or null for a file without a camera.
function startFromFileCamera(camera, gltf) {
  const fileCamera = gltf.cameras?.find((c) => c.isPerspectiveCamera);
  if (!fileCamera) return null;
  gltf.scene.updateMatrixWorld(true);
  fileCamera.getWorldPosition(camera.position);
  fileCamera.getWorldQuaternion(camera.quaternion);
  camera.fov = fileCamera.fov;
  camera.near = fileCamera.near;
  camera.far = fileCamera.far;
  camera.updateProjectionMatrix();
  const target = fileCamera.userData?.target;
  if (Array.isArray(target) && target.length === 3 && fileCamera.parent)
    return fileCamera.parent.localToWorld(new THREE.Vector3(...target));
  // No target kept: the point straight ahead, as far as the model's centre.
  const centre = new THREE.Box3().setFromObject(gltf.scene).getCenter(new THREE.Vector3());
  const ahead = camera.getWorldDirection(new THREE.Vector3());
  return camera.position.clone().addScaledVector(ahead, centre.sub(camera.position).dot(ahead));
}

// Looks at the whole model from where the stage camera starts (0.4 rad round from +x,
// 0.4 rad up), far enough back to see all of it.
function frameModel(camera, model) {
  const box = new THREE.Box3().setFromObject(model);
  if (box.isEmpty()) return new THREE.Vector3();
  const centre = box.getCenter(new THREE.Vector3());
  const radius = box.getSize(new THREE.Vector3()).length() / 2;
  const distance = (0.9 * radius) / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2));
  const a = 0.4, e = 0.4;
  const direction = fromLibraryFrame([Math.cos(a) * Math.cos(e), Math.sin(a) * Math.cos(e),
    Math.sin(e)]);
  camera.position.copy(centre).addScaledVector(direction, distance);
  camera.near = Math.max(distance / 1000, 0.01);
  camera.far = distance * 100;
  camera.updateProjectionMatrix();
  camera.lookAt(centre);
  return centre;
}

// A test picture is lit as the library's window lights its parts, so that its shades can
// be held against the library's own picture of them: the stage leaves GL_LIGHT0 as GL
// starts it, white, shining along the view from the eye (its position, (0, 0, 1, 0), is
// in eye coordinates), with no ambient of its own; GL's light model adds an ambient of
// 0.2. three.js divides diffuse light by pi, so its intensities are pi times GL's.
function addWindowLights(scene, camera) {
  scene.add(new THREE.AmbientLight(0xffffff, 0.2 * Math.PI));
  const light = new THREE.DirectionalLight(0xffffff, Math.PI);
  light.position.set(0, 0, 1);
  camera.add(light, light.target); // the target at the eye: the light shines along the view
  scene.add(camera);
}

function addLights(scene, camera) {
  scene.add(new THREE.HemisphereLight(0xffffff, 0x8a8a80, 1.6));
  // From over the viewer's shoulder, so what faces the camera is lit.
  const key = new THREE.DirectionalLight(0xffffff, 1.8);
  key.position.set(0.5, 1, 1);
  camera.add(key);
  scene.add(camera);
}

async function main() {
  const file = params.get('file');
  if (!file) throw new Error('no file given: open viewer.html?file=NAME.glb');
  const [width, height] = testMode ? pictureSize() : [window.innerWidth, window.innerHeight];
  const background = params.get('background');
  if (background !== null && !/^[0-9a-fA-F]{6}$/.test(background))
    throw new Error(`background="${background}" is not a colour such as ff00ff`);
  const eye = vectorParam('eye');
  const target = vectorParam('target') ?? [0, 0, 0];
  const up = vectorParam('up') ?? [0, 0, 1];
  const startTime = numberParam('time', 0);

  // A test picture is compared pixel by pixel: no smoothing of edges into the background.
  const renderer = new THREE.WebGLRenderer({ antialias: !testMode });
  renderer.setPixelRatio(testMode ? 1 : window.devicePixelRatio);
  renderer.setSize(width, height);
  document.body.prepend(renderer.domElement);

  const scene = new THREE.Scene();
  scene.background = new THREE.Color(background !== null ? '#' + background : 0xe8e8e8);
  const camera = new THREE.PerspectiveCamera(45, width / height, numberParam('near', 0.1),
    numberParam('far', 5000));
  if (testMode) addWindowLights(scene, camera);
  else addLights(scene, camera);

  const gltf = await new GLTFLoader().loadAsync(file);
  scene.add(gltf.scene);
  if (testMode && params.get('lines') === '0')
    gltf.scene.traverse((object) => {
      if (object.isLine) object.visible = false;
    });
  if (testMode) {
    // The library's window lights and blends the numbers its colours and images hold as
    // they are: a test picture does too, decoding no image from sRGB and encoding no
    // picture to it, so that its shades compare with the window's number for number.
    renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    if (background !== null)
      scene.background.setHex(parseInt(background, 16), THREE.LinearSRGBColorSpace);
    // The file's base colours are linear, as glTF's are (the exporter turned the window's
    // numbers into linear light); they go back to the window's numbers here.
    // Meshes share their materials: each is changed once.
    const materials = new Set();
    gltf.scene.traverse((object) => {
      if (object.isMesh) for (const material of [object.material].flat()) materials.add(material);
    });
    for (const material of materials) {
      material.color.convertLinearToSRGB();
      if (material.map) {
        material.map.colorSpace = THREE.NoColorSpace;
        material.map.needsUpdate = true;
      }
    }
  }
  const mixer = new THREE.AnimationMixer(gltf.scene);
  for (const clip of gltf.animations) {
    mixer.clipAction(clip).play(); // repeats for ever
    viewer.duration = Math.max(viewer.duration, clip.duration);
  }

  viewer.showTime = (t) => {
    mixer.setTime(t);
    viewer.time = t;
    renderer.render(scene, camera);
  };

  // Which part each pixel shows at time T: every part whose node is named NAMES[N - 1] in
  // one flat colour, N in red (low byte) and green (high byte), black elsewhere, the numbers
  // written out exactly (no lights, no colour conversion). The next showTime draws the
  // file as it is again.
  viewer.showParts = (t, names) => {
    const nodeName = (object) => {
      for (let o = object; o; o = o.parent) {
        const index = gltf.parser.associations.get(o)?.nodes;
        if (index !== undefined) return gltf.parser.json.nodes[index].name ?? '';
      }
      return '';
    };
    const swapped = [];
    gltf.scene.traverse((object) => {
      if (!object.isMesh) return;
      const n = names.indexOf(nodeName(object)) + 1;
      swapped.push([object, object.material]);
      object.material = new THREE.MeshBasicMaterial({
        color: new THREE.Color().setRGB((n & 255) / 255, (n >> 8) / 255, 0,
          THREE.LinearSRGBColorSpace),
        side: THREE.DoubleSide,
      });
    });
    const [outputColorSpace, sceneBackground] = [renderer.outputColorSpace, scene.background];
    renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    scene.background = new THREE.Color(0x000000);
    try {
      mixer.setTime(t);
      viewer.time = t;
      renderer.render(scene, camera);
    } finally {
      for (const [object, material] of swapped) {
        object.material.dispose();
        object.material = material;
      }
      renderer.outputColorSpace = outputColorSpace;
      scene.background = sceneBackground;
    }
  };

  if (testMode) {
    if (eye) {
      camera.up.copy(fromLibraryFrame(up));
      camera.position.copy(fromLibraryFrame(eye));
      camera.lookAt(fromLibraryFrame(target));
    } else {
      mixer.setTime(startTime);
      if (!startFromFileCamera(camera, gltf)) frameModel(camera, gltf.scene);
    }
    viewer.showTime(startTime);
  } else {
    mixer.setTime(startTime);
    const controls = new OrbitControls(camera, renderer.domElement);
    controls.target.copy(startFromFileCamera(camera, gltf) ?? frameModel(camera, gltf.scene));
    controls.update();
    window.addEventListener('resize', () => {
      camera.aspect = window.innerWidth / window.innerHeight;
      camera.updateProjectionMatrix();
      renderer.setSize(window.innerWidth, window.innerHeight);
    });
    const timer = new THREE.Timer();
    renderer.setAnimationLoop((timestamp) => {
      timer.update(timestamp);
      mixer.update(timer.getDelta());
      viewer.time = mixer.time;
      controls.update();
      renderer.render(scene, camera);
    });
    note.textContent = gltf.animations.length
      ? `${file}: ${viewer.duration.toFixed(2)} s, looping`
      : `${file}: nothing moves`;
  }
  viewer.state = 'ready';
  document.title = 'ready';
}

main().catch((error) => fail(error?.message ?? String(error)));
