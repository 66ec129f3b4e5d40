// node browser_view.mjs --web DIR --file X.glb --camera CAMERA.txt --mask MASK.png
//                       --times A,B --sample T [--seconds S --fps F] [--shots DIR/PREFIX]
//                       [--min-iou 0.95] [--picture PICTURE.png --parts PARTS.png
//                       [--max-shade-difference 0.25]] [--page-shot FILE.png]
// node browser_view.mjs --web DIR --file X.glb --page-shot FILE.png
//
// Shows an export in Debian's chromium (headless, WebGL on the processor through
// SwiftShader) with the page in DIR (tools/web), served from 127.0.0.1 by a server this
// script starts and stops, and checks:
//   - the file loads without errors: no console error, no uncaught exception, no failed
//     request, and the page says it is ready; with --seconds and --fps, its animation
//     lasts S seconds (within one step);
//   - it plays: the pictures at times A and B both show something, and differ;
//   - its silhouette at time T, drawn with the camera in CAMERA.txt (library_view's
//     output: eye, target, up, near, far, size; 45 degrees high), matches MASK.png (the
//     library's own view of the parts at T, white where covered) with intersection over
//     union of at least --min-iou;
//   - with --parts, its shading at time T matches PICTURE.png (the library's picture of
//     the parts at T, lit as its window lights them; the page's test mode lights the file
//     the same way) part by part: PARTS.png tells which part each of the library's pixels
//     shows, the page draws the same for its own, and where both show a part its mean
//     colour, whole and in each 16-pixel cell, is within --max-shade-difference (a share
//     of the library's colour, in the channel furthest off) of the library's; at least
//     90 % of the library's part pixels must show the same part in the page's picture;
//   - with --page-shot, the page as a person opens it plays on its own: two pictures half
//     a second of animation apart differ (the later one is kept as FILE.png).
// Pictures are kept as PREFIX-*.png. Prints each figure; exit status 1 on the first
// check that fails, with a FAIL line saying which.
//
// puppeteer-core drives the browser rather than chromium's --screenshot switch: it tells
// when the page is ready instead of guessing a virtual time budget, collects the console
// and the failed requests, and takes several pictures from one page load.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

function fail(message) {
  console.error(`FAIL: ${message}`);
  process.exit(1);
}

function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) fail(`bad argument ${argv[i]}`);
    options[argv[i].slice(2)] = argv[i + 1];
  }
  // Without --camera only the playing page is looked at (as for the README's picture).
  const needed =
      ['web', 'file', ...(options.camera ? ['mask', 'times', 'sample'] : ['page-shot']),
        ...(options.parts ? ['picture'] : [])];
  for (const required of needed)
    if (!options[required]) fail(`--${required} is needed`);
  return options;
}

const options = parseArguments(process.argv.slice(2));
const webDir = path.resolve(options.web);
// The packages live with the page (tools/web/node_modules, installed by npm ci).
const requireFromWeb = createRequire(path.join(webDir, 'package.json'));
let puppeteer, PNG;
try {
  puppeteer = requireFromWeb('puppeteer-core');
  ({ PNG } = requireFromWeb('pngjs'));
} catch (error) {
  fail(`the page's node packages are missing (run npm ci in ${webDir}): ${error.message}`);
}
const { startServer } = await import(pathToFileURL(path.join(webDir, 'serve.mjs')).href);

// library_view's lines: "eye X Y Z", "near N", "size W H", ...
function readCamera(file) {
  const camera = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const [key, ...values] = line.trim().split(/\s+/);
    if (key === 'part') (camera.partNames ??= [])[Number(values[0]) - 1] = values.slice(1).join(' ');
    else if (key) camera[key] = values.map(Number);
  }
  for (const key of ['eye', 'target', 'up', 'near', 'far', 'size'])
    if (!camera[key] || camera[key].some((v) => !Number.isFinite(v)))
      fail(`${file} does not give the camera's ${key}`);
  return camera;
}

// The pure magenta background: no lit or textured part comes out as it.
const background = [255, 0, 255];
function covered(png, i) {
  const d = png.data;
  return Math.abs(d[4 * i] - background[0]) + Math.abs(d[4 * i + 1] - background[1]) +
      Math.abs(d[4 * i + 2] - background[2]) > 48;
}

function coverage(png) {
  let n = 0;
  for (let i = 0; i < png.width * png.height; ++i) n += covered(png, i);
  return n / (png.width * png.height);
}

// The share of pixels that differ by more than 24 in some channel.
function changedShare(a, b) {
  let n = 0;
  for (let i = 0; i < a.width * a.height; ++i)
    for (let c = 0; c < 3; ++c)
      if (Math.abs(a.data[4 * i + c] - b.data[4 * i + c]) > 24) {
        ++n;
        break;
      }
  return n / (a.width * a.height);
}

function intersectionOverUnion(shown, mask) {
  if (shown.width !== mask.width || shown.height !== mask.height)
    fail(`the page's picture is ${shown.width}x${shown.height}, the library's ` +
        `${mask.width}x${mask.height}`);
  let both = 0, either = 0;
  for (let i = 0; i < shown.width * shown.height; ++i) {
    const a = covered(shown, i), b = mask.data[4 * i] > 127;
    both += a && b;
    either += a || b;
  }
  return { iou: either ? both / either : 0, both, either };
}

// The part a pixel shows in a parts picture: its number in red (low byte) and green (high
// byte), 0 for none.
function partAt(png, i) {
  return png.data[4 * i] + 256 * png.data[4 * i + 1];
}

// Shades are held against each other part by part, over the pixels where both pictures
// show that part: its mean colour as a whole, and in each square cell of `cellSize`
// pixels where it shows at least `cellPixels` of them (a dark face is diluted by the
// part's lit faces in the whole, not in a cell). A difference is the largest over the
// three channels of |page - library| / library, a library mean below 16 (out of 255)
// counting as 16 so that near-black is not divided by almost nothing.
const cellSize = 16, cellPixels = 64, partPixels = 64;

function meanShades(s) {
  const library = s.library.map((v) => v / s.n), shown = s.shown.map((v) => v / s.n);
  return {
    n: s.n, library, shown,
    difference: Math.max(...[0, 1, 2].map((c) =>
      Math.abs(shown[c] - library[c]) / Math.max(library[c], 16))),
  };
}

// For each part in either parts picture: its pixels in the library's and in the page's,
// and, where both show it, the mean colours of the whole and of each cell (the cells
// showing fewer than cellPixels of it left out), with their differences.
function partShades(shown, shownParts, library, libraryParts) {
  const { width, height } = shown;
  for (const png of [shownParts, library, libraryParts])
    if (png.width !== width || png.height !== height)
      fail(`the pictures to compare are not all ${width}x${height}`);
  const parts = new Map();
  const part = (n) => {
    if (!parts.has(n)) parts.set(n, { inLibrary: 0, inPage: 0, whole: null, cells: new Map() });
    return parts.get(n);
  };
  const sum = () => ({ n: 0, library: [0, 0, 0], shown: [0, 0, 0] });
  const columns = Math.ceil(width / cellSize);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      const a = partAt(libraryParts, i), b = partAt(shownParts, i);
      if (a) ++part(a).inLibrary;
      if (b) ++part(b).inPage;
      if (!a || a !== b) continue;
      const p = part(a);
      p.whole ??= sum();
      const key = Math.floor(y / cellSize) * columns + Math.floor(x / cellSize);
      if (!p.cells.has(key))
        p.cells.set(key, { ...sum(), x: (key % columns) * cellSize,
          y: Math.floor(key / columns) * cellSize });
      for (const into of [p.whole, p.cells.get(key)]) {
        ++into.n;
        for (let c = 0; c < 3; ++c) {
          into.library[c] += library.data[4 * i + c];
          into.shown[c] += shown.data[4 * i + c];
        }
      }
    }
  return [...parts.keys()].sort((p, q) => p - q).map((n) => {
    const p = parts.get(n);
    return {
      part: n, inLibrary: p.inLibrary, inPage: p.inPage,
      whole: p.whole && meanShades(p.whole),
      cells: [...p.cells.values()].filter((c) => c.n >= cellPixels)
        .map((c) => ({ x: c.x, y: c.y, ...meanShades(c) })),
    };
  });
}

// Prints every part's figures, then fails unless the parts pictures agree (so that the
// parts compared are the same parts) and every part's and cell's colour is within
// `maxDifference` of the library's.
function checkShades(shades, maxDifference) {
  const rgb = (v) => v.map((c) => c.toFixed(0)).join(',');
  const percent = (d) => `${(100 * d).toFixed(1)} %`;
  let inBoth = 0, inLibrary = 0;
  let worstPart = null, worstCell = null;
  for (const p of shades) {
    inLibrary += p.inLibrary;
    inBoth += p.whole?.n ?? 0;
    let line = `part ${p.part}: ${p.inLibrary} pixels in the library's picture, ` +
        `${p.inPage} in the page's, ${p.whole?.n ?? 0} in both`;
    if (p.whole && p.whole.n >= partPixels) {
      line += `; mean colour ${rgb(p.whole.library)} in the library's, ` +
          `${rgb(p.whole.shown)} in the page's: ${percent(p.whole.difference)} off`;
      if (!worstPart || p.whole.difference > worstPart.whole.difference) worstPart = p;
      const cell = p.cells.reduce((w, c) => (!w || c.difference > w.difference ? c : w), null);
      if (cell) {
        line += `; worst of ${p.cells.length} cells ${percent(cell.difference)} off ` +
            `(${rgb(cell.library)} and ${rgb(cell.shown)} at ${cell.x},${cell.y})`;
        if (!worstCell || cell.difference > worstCell.cell.difference)
          worstCell = { part: p.part, cell };
      }
    } else {
      line += ': too few to compare';
    }
    console.log(line);
  }
  // Parts numbered differently on the two sides would share next to no pixels. Right
  // exports measured 0.97 to 0.999: where two parts' faces lie at the same depth (the
  // round ends of the walker's bars at a shared joint) the window keeps the part drawn
  // first and the page the one drawn last.
  figure('share of the parts\' pixels in the library\'s picture that the page shows as ' +
      'the same part', inLibrary ? inBoth / inLibrary : 0, '>=', 0.9);
  if (!worstPart) fail('no part shows enough pixels in both pictures to compare');
  figure(`largest colour difference of a whole part (part ${worstPart.part})`,
    worstPart.whole.difference, '<=', maxDifference);
  if (worstCell)
    figure(`largest colour difference of a part in a cell (part ${worstCell.part} at ` +
        `${worstCell.cell.x},${worstCell.cell.y})`, worstCell.cell.difference, '<=',
      maxDifference);
}

function figure(name, value, op, limit) {
  const ok = op === '>=' ? value >= limit : op === '>' ? value > limit : value <= limit;
  const text = `${name} = ${Number(value.toFixed(6))} (${op} ${limit})`;
  if (!ok) fail(text);
  console.log(`ok: ${text}`);
}

const compare = Boolean(options.camera);
const camera = compare ? readCamera(options.camera) : { size: [800, 600] };
const [width, height] = camera.size;
const [timeA, timeB] = compare ? options.times.split(',').map(Number) : [0, 0];
const sampleTime = Number(options.sample ?? 0);
if (![timeA, timeB, sampleTime].every(Number.isFinite)) fail('times must be numbers');
const shotPrefix = options.shots ?? path.join(os.tmpdir(), 'kivo-browser');
fs.mkdirSync(path.dirname(shotPrefix), { recursive: true });
const mask = compare ? PNG.sync.read(fs.readFileSync(options.mask)) : null;

const server = await startServer({ root: webDir, files: [options.file] });
const problems = []; // console errors, uncaught exceptions, failed requests
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      `--window-size=${width},${height}`,
      // The page and its files come from this machine: nothing else is looked up.
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
      // Chromium's sandbox refuses to start as root (CI runs as root).
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ],
    timeout: 60000,
  });
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    else if (message.type() === 'warn') console.log(`page warning: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => {
    const why = request.failure()?.errorText;
    // Chromium now and then reports a fetch as aborted after the page has read all of
    // it; a file really cut short fails the loader, which says so in the console.
    if (why === 'net::ERR_ABORTED') console.log(`note: ${request.url()} reported aborted`);
    else problems.push(`request failed: ${request.url()} (${why})`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });

  if (compare) {
    const v = (values) => values.join(',');
    const query = new URLSearchParams({
      test: '1',
      lines: '0', // the library's picture of its parts holds no traces
      file: `files/${path.basename(options.file)}`,
      size: `${width}x${height}`,
      eye: v(camera.eye),
      target: v(camera.target),
      up: v(camera.up),
      near: String(camera.near[0]),
      far: String(camera.far[0]),
      time: String(timeA),
      background: 'ff00ff',
    });
    await page.goto(`${server.url}/viewer.html?${query}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.viewer && window.viewer.state !== 'loading',
      { timeout: 90000 });
    const state = await page.evaluate(() => ({ ...window.viewer, showTime: undefined }));
    if (state.state !== 'ready') problems.push(`the page failed: ${state.error}`);
    if (problems.length) fail(`the export did not load cleanly:\n  ${problems.join('\n  ')}`);
    console.log(`ok: the page loaded ${path.basename(options.file)} without errors`);
    if (options.seconds && options.fps) {
      const step = 1 / Number(options.fps);
      figure('animation length minus --seconds, in seconds',
        Math.abs(state.duration - Number(options.seconds)), '<=', step + 1e-6);
    }

    const picture = async (time, name) => {
      await page.evaluate((t) => window.viewer.showTime(t), time);
      const png = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png',
        clip: { x: 0, y: 0, width, height } })));
      fs.writeFileSync(`${shotPrefix}-${name}.png`, PNG.sync.write(png));
      return png;
    };
    const a = await picture(timeA, `t${timeA}`);
    const b = await picture(timeB, `t${timeB}`);
    figure(`covered share at ${timeA} s`, coverage(a), '>=', 0.005);
    figure(`covered share at ${timeB} s`, coverage(b), '>=', 0.005);
    figure(`share of pixels changed from ${timeA} s to ${timeB} s`, changedShare(a, b), '>=', 0.002);

    const shown = await picture(sampleTime, `sample-t${sampleTime}`);
    const { iou, both, either } = intersectionOverUnion(shown, mask);
    console.log(`silhouettes at ${sampleTime} s: ${both} pixels in both, ${either} in either`);
    figure('intersection over union with the library\'s view', iou, '>=',
      Number(options['min-iou'] ?? 0.95));
    if (options.parts) {
      // Which part each pixel of that picture shows, in the same pose.
      await page.evaluate(([t, names]) => window.viewer.showParts(t, names),
        [sampleTime, camera.partNames ?? []]);
      const shownParts = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png',
        clip: { x: 0, y: 0, width, height } })));
      fs.writeFileSync(`${shotPrefix}-parts-t${sampleTime}.png`, PNG.sync.write(shownParts));
      checkShades(partShades(shown, shownParts, PNG.sync.read(fs.readFileSync(options.picture)),
        PNG.sync.read(fs.readFileSync(options.parts))),
      Number(options['max-shade-difference'] ?? 0.25));
    }

    // Opened with no camera asked for, the page starts from the file's own camera: the view
    // the program starts from, which is the one the library's picture was drawn from.
    const own = new URLSearchParams({
      test: '1',
      lines: '0', // the library's picture of its parts holds no traces
      file: `files/${path.basename(options.file)}`,
      size: `${width}x${height}`,
      time: String(sampleTime),
      background: 'ff00ff',
    });
    await page.goto(`${server.url}/viewer.html?${own}`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.viewer && window.viewer.state !== 'loading',
      { timeout: 90000 });
    const fromFile = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png',
      clip: { x: 0, y: 0, width, height } })));
    fs.writeFileSync(`${shotPrefix}-file-camera-t${sampleTime}.png`, PNG.sync.write(fromFile));
    figure('intersection over union with the library\'s view, from the file\'s own camera',
      intersectionOverUnion(fromFile, mask).iou, '>=', Number(options['min-iou'] ?? 0.95));
  }

  if (options['page-shot']) {
    // The page as a person opens it: the camera framing the model, the animation
    // playing on the clock, so two pictures half a second of animation apart differ.
    await page.goto(`${server.url}/viewer.html?file=files/${path.basename(options.file)}`,
      { waitUntil: 'load' });
    await page.waitForFunction(() => window.viewer && window.viewer.state !== 'loading',
      { timeout: 90000 });
    const played = await page.evaluate(() => window.viewer.state);
    if (played !== 'ready') fail(`the playing page failed: ${await page.evaluate(() => window.viewer.error)}`);
    const first = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png' })));
    // Half a second of animation played, however slowly the machine draws.
    const playedUntil = await page.evaluate(() => window.viewer.time) + 0.5;
    await page.waitForFunction((t) => window.viewer.time >= t, { timeout: 60000 }, playedUntil);
    const later = await page.screenshot({ type: 'png' });
    fs.writeFileSync(options['page-shot'], later);
    figure('share of pixels changed while the page plays half a second',
      changedShare(first, PNG.sync.read(Buffer.from(later))), '>=', 0.002);
  }
  if (problems.length) fail(`the page reported problems:\n  ${problems.join('\n  ')}`);
} finally {
  await browser?.close();
  await server.close();
}
