# blender --background --factory-startup --python-exit-code 1 --python blender_import.py --
#     FILE.glb CAMERA.txt SECONDS OUT.png [--samples N]
#
# Opens an export with Blender's own glTF importer, as File > Import > glTF 2.0 does,
# checks what it made against what the file holds (read here from the file itself, not
# through the importer), and renders one frame as a person would see it:
#   - one mesh object for each node with a mesh, with as many faces as the node's mesh
#     has triangles, and every image of the file loaded with its pixels;
#   - an action on every node the animation moves, each channel keyed at every sample
#     the file holds, the last key at the animation's end (Blender keys time t at frame
#     t * its frames a second);
#   - the scene at SECONDS (which must fall on one of Blender's frames) rendered from the
#     camera in CAMERA.txt (library_view's: eye, target, up, near, far, size; 45 degrees
#     high) under a white sky and a sun behind the camera, with a transparent film, so
#     the picture's alpha is the parts' silhouette: OUT.png, RGBA.
# Prints each figure. Exit status 1 with a FAIL line on the first check that fails (any
# other error raises, which --python-exit-code turns into status 1 too); 77 when Blender's
# Python has no numpy, without which its importer cannot run at all.
#
# Debian 12's Blender 3.4 calls numpy.bool, which numpy 1.24 removed, when it makes a
# mesh: without numpy.bool = numpy.bool_ no glTF file imports at all. The script first
# imports without it, to tell whether it is still needed, then with it.
import argparse
import json
import math
import struct
import sys
import time

import bpy
import mathutils


def parse_arguments():
    argv = sys.argv[sys.argv.index('--') + 1:] if '--' in sys.argv else []
    parser = argparse.ArgumentParser(prog='blender_import.py')
    parser.add_argument('file')
    parser.add_argument('camera')
    parser.add_argument('seconds', type=float)
    parser.add_argument('out')
    parser.add_argument('--samples', type=int, default=16)
    return parser.parse_args(argv)


class Failed(Exception):
    pass


def expect(ok, text):
    if not ok:
        raise Failed(text)
    print(f'ok: {text}', flush=True)


def read_glb(path):
    """The JSON chunk and the binary chunk of a .glb file."""
    with open(path, 'rb') as f:
        data = f.read()
    magic, version, length = struct.unpack_from('<4sII', data, 0)
    if magic != b'glTF' or version != 2 or length != len(data):
        raise Failed(f'{path} is not a binary glTF 2.0 file')
    chunk_length, chunk_type = struct.unpack_from('<I4s', data, 12)
    if chunk_type != b'JSON':
        raise Failed(f'{path} does not start with its JSON chunk')
    gltf = json.loads(data[20:20 + chunk_length])
    return gltf


def what_the_file_holds(gltf):
    nodes = gltf.get('nodes', [])
    meshes = gltf.get('meshes', [])
    accessors = gltf.get('accessors', [])
    triangles_of_mesh = []
    for mesh in meshes:
        n = 0
        for primitive in mesh['primitives']:
            if primitive.get('mode', 4) != 4:
                raise Failed('a primitive is not made of triangles')
            counted = primitive.get('indices', primitive['attributes']['POSITION'])
            n += accessors[counted]['count'] // 3
        triangles_of_mesh.append(n)
    mesh_nodes = [i for i, node in enumerate(nodes) if 'mesh' in node]
    held = {
        'mesh nodes': len(mesh_nodes),
        'triangles': sum(triangles_of_mesh[nodes[i]['mesh']] for i in mesh_nodes),
        'images': len(gltf.get('images', [])),
        'animated nodes': set(),
        'samples': set(),
        'duration': 0.0,
    }
    for animation in gltf.get('animations', []):
        for channel in animation['channels']:
            held['animated nodes'].add(channel['target']['node'])
            times = accessors[animation['samplers'][channel['sampler']]['input']]
            held['samples'].add(times['count'])
            held['duration'] = max(held['duration'], times['max'][0])
    return held


def import_file(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.gltf(filepath=path)


def read_camera(path):
    camera = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and fields[0] != 'part':  # "part N NAME": the parts' names
                camera[fields[0]] = [float(v) for v in fields[1:]]
    for key in ('eye', 'target', 'up', 'near', 'far', 'size'):
        if key not in camera:
            raise Failed(f"{path} does not give the camera's {key}")
    return camera


def place_camera(scene, camera):
    eye = mathutils.Vector(camera['eye'])
    forward = (mathutils.Vector(camera['target']) - eye).normalized()
    right = forward.cross(mathutils.Vector(camera['up'])).normalized()
    up = right.cross(forward)
    # A camera looks down its own -z with its own y up.
    rotation = mathutils.Matrix((right, up, -forward)).transposed()
    data = bpy.data.cameras.new('stage camera')
    data.sensor_fit = 'VERTICAL'
    data.angle_y = math.radians(45)
    data.clip_start, data.clip_end = camera['near'][0], camera['far'][0]
    obj = bpy.data.objects.new('stage camera', data)
    obj.matrix_world = mathutils.Matrix.Translation(eye) @ rotation.to_4x4()
    scene.collection.objects.link(obj)
    scene.camera = obj
    # A sun from behind the camera and above, and a white sky: every face the camera
    # sees is lit, as the stage's light lights them.
    sun = bpy.data.objects.new('sun', bpy.data.lights.new('sun', 'SUN'))
    sun.data.energy = 3
    sun.rotation_euler = (-(forward - mathutils.Vector((0, 0, 1)))).to_track_quat('Z', 'Y').to_euler()
    scene.collection.objects.link(sun)
    world = bpy.data.worlds.new('sky')
    world.use_nodes = True
    world.node_tree.nodes['Background'].inputs['Color'].default_value = (1, 1, 1, 1)
    world.node_tree.nodes['Background'].inputs['Strength'].default_value = 0.6
    scene.world = world


def main():
    options = parse_arguments()
    held = what_the_file_holds(read_glb(options.file))
    print(f"the file holds {held['mesh nodes']} nodes with meshes, {held['triangles']} "
          f"triangles, {held['images']} images, {len(held['animated nodes'])} animated nodes, "
          f"{held['duration']} s of animation", flush=True)
    if not held['mesh nodes'] or not held['animated nodes']:
        raise Failed('the file holds no mesh or no animation: nothing to look for')

    try:
        import numpy
    except ImportError:
        # Debian's blender package does not pull numpy in, and its glTF importer needs it.
        print('skipped: the Python that Blender runs has no numpy, which its glTF importer '
              'needs (Debian package python3-numpy)', flush=True)
        sys.exit(77)
    try:
        import_file(options.file)
        print(f'note: the importer works without numpy.bool (numpy {numpy.__version__}): '
              'the work-around is no longer needed', flush=True)
    except Exception as error:  # the importer's failure comes back as a RuntimeError
        if 'numpy' not in str(error) or "attribute 'bool'" not in str(error):
            raise
        print(f'note: the importer needs numpy.bool, gone from numpy {numpy.__version__}: '
              'importing again with numpy.bool = numpy.bool_', flush=True)
        numpy.bool = numpy.bool_
        import_file(options.file)

    scene = bpy.context.scene
    objects = list(scene.objects)
    mesh_objects = [o for o in objects if o.type == 'MESH']
    expect(len(mesh_objects) == held['mesh nodes'],
           f"{len(mesh_objects)} mesh objects for the file's {held['mesh nodes']} nodes with meshes")
    faces = sum(len(o.data.polygons) for o in mesh_objects)
    expect(faces == held['triangles'],
           f"{faces} faces for the file's {held['triangles']} triangles")
    loaded = [i for i in bpy.data.images if i.size[0] > 0 and i.size[1] > 0 and i.has_data]
    expect(len(loaded) == held['images'],
           f"{len(loaded)} images with pixels for the file's {held['images']} images")

    animated = [o for o in objects if o.animation_data and o.animation_data.action]
    expect(len(animated) == len(held['animated nodes']),
           f"{len(animated)} objects with an action for the file's "
           f"{len(held['animated nodes'])} animated nodes")
    fps = scene.render.fps / scene.render.fps_base
    keys = {len(c.keyframe_points) for o in animated for c in o.animation_data.action.fcurves}
    expect(keys == held['samples'],
           f"every channel keyed at the file's {sorted(held['samples'])} samples (keys: {sorted(keys)})")
    last = max(c.keyframe_points[-1].co[0] for o in animated for c in o.animation_data.action.fcurves)
    expect(abs(last - held['duration'] * fps) < 1e-3,
           f"the last key at frame {last:g}, the animation's end ({held['duration']} s at {fps:g} a second)")

    frame = options.seconds * fps
    if abs(frame - round(frame)) > 1e-6:
        raise Failed(f'{options.seconds} s is not on one of the frames at {fps:g} a second')
    scene.frame_set(round(frame))
    camera = read_camera(options.camera)
    place_camera(scene, camera)
    # Cycles on the processor needs no display; Eevee also renders under Xvfb (llvmpipe)
    # but took 22 s for this picture where Cycles took 3.
    scene.render.engine = 'CYCLES'
    scene.cycles.device = 'CPU'
    scene.cycles.samples = options.samples
    scene.cycles.use_denoising = False
    # The window's colours are plain sRGB: Blender's default Filmic view would pale them.
    scene.view_settings.view_transform = 'Standard'
    scene.render.resolution_x, scene.render.resolution_y = (int(v) for v in camera['size'])
    scene.render.resolution_percentage = 100
    scene.render.film_transparent = True
    scene.render.image_settings.file_format = 'PNG'
    scene.render.image_settings.color_mode = 'RGBA'
    scene.render.filepath = options.out
    started = time.monotonic()
    bpy.ops.render.render(write_still=True)
    print(f'rendered frame {round(frame)} ({options.seconds} s) with Cycles in '
          f'{time.monotonic() - started:.1f} s: {options.out}', flush=True)


try:
    main()
except Failed as failure:
    print(f'FAIL: {failure}', file=sys.stderr, flush=True)
    sys.exit(1)
