// A small static file server for the viewer, on this machine only (127.0.0.1): browsers
// load module scripts and glTF files over HTTP, not from file:// addresses.
//
//   node tools/web/serve.mjs FILE.glb [MORE.glb ...] [--port N]
//
// serves this folder (the page and its node_modules) and each file given under /files/,
// and prints the page's address for each; Ctrl-C ends it. Tests import startServer.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { pipeline } from 'node:stream';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.glb': 'model/gltf-binary',
  '.gltf': 'model/gltf+json',
  '.bin': 'application/octet-stream',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.css': 'text/css',
};

// What a request path names, before any link is followed: a path under `root`, or one of
// `files` (by name under /files/); null for a name that climbs out of the folder.
function resolveRequest(urlPath, root, files) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  if (decoded.startsWith('/files/')) {
    const real = files.get(decoded.slice('/files/'.length));
    return real ? { path: real, allowed: (p) => p === real } : null;
  }
  const full = path.resolve(root, '.' + path.posix.normalize(decoded));
  return isWithin(full, root) ? { path: full, allowed: (p) => isWithin(p, root) } : null;
}

function isWithin(file, folder) {
  return file === folder || file.startsWith(folder.endsWith(path.sep) ? folder : folder + path.sep);
}

// The real location of what a request names (every link followed, a folder standing for
// its viewer.html), opened, if it lies where the request may reach: inside the folder, or
// exactly a given file. A name inside the folder can still lead outside through a link
// placed there, so the check is made on the real location, and the file opened is that
// real location, not the name again. Resolves to { handle, size, file } or { status, why }.
async function openServed(request) {
  let real;
  try {
    real = await fs.promises.realpath(request.path);
    if ((await fs.promises.stat(real)).isDirectory())
      real = await fs.promises.realpath(path.join(real, 'viewer.html'));
  } catch {
    return { status: 404 };
  }
  if (!request.allowed(real)) return { status: 403, why: `it leads to ${real}` };
  let handle;
  try {
    // O_NOFOLLOW: a link put in the real location's place since cannot be followed.
    handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
    const stats = await handle.stat();
    if (!stats.isFile()) throw new Error('not a file');
    return { handle, size: stats.size, file: real };
  } catch {
    await handle?.close();
    return { status: 404 };
  }
}

// Starts serving `root` (this folder unless given) and `files` (paths, served by their
// base names under /files/) on 127.0.0.1, on `port` (0: any free one). Only what lies in
// the folder once links are followed is served, and of the files exactly the ones given
// (a file given through a link is served: its real location is what was given). A
// request refused for leading outside gets 403 and one kivo: line on stderr, since a
// person who linked a file into the folder would otherwise wonder why it is not shown.
// Resolves to { url, close() } once it listens; url ends without a slash.
export async function startServer({ root = here, files = [], port = 0 } = {}) {
  const rootPath = await fs.promises.realpath(path.resolve(root));
  const served = new Map(await Promise.all(files.map(
    async (f) => [path.basename(f), await fs.promises.realpath(path.resolve(f))])));
  const handle = async (request, response) => {
    const answer = (status, text) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return answer(405, 'GET only');
    let urlPath;
    try {
      urlPath = new URL(request.url, 'http://127.0.0.1').pathname;
    } catch {
      return answer(400, 'bad request');
    }
    const named = resolveRequest(urlPath, rootPath, served);
    if (named === null) return answer(404, 'not found');
    const found = await openServed(named);
    if (found.status === 403) {
      console.error(`kivo: not serving ${urlPath}: ${found.why}, outside ${rootPath}` +
          ' and not a file given to serve');
      return answer(403, 'forbidden: outside the served folder');
    }
    if (found.status) return answer(found.status, 'not found');
    response.writeHead(200, {
      'Content-Type': contentTypes[path.extname(found.file).toLowerCase()] ??
          'application/octet-stream',
      'Content-Length': found.size,
      'Cache-Control': 'no-store',
    });
    if (request.method === 'HEAD') {
      await found.handle.close();
      return response.end();
    }
    // pipeline closes the file however the answer ends, a client leaving halfway too.
    pipeline(found.handle.createReadStream(), response, () => {});
  };
  const server = http.createServer((request, response) => {
    handle(request, response).catch(() => response.destroy());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      resolve({
        url: `http://127.0.0.1:${bound}`,
        close: () => new Promise((done) => {
          server.closeAllConnections?.();
          server.close(() => done());
        }),
      });
    });
  });
}

async function main(argv) {
  const files = [];
  let port = 8080;
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--port' && i + 1 < argv.length) port = Number(argv[++i]);
    else if (argv[i] === '--help' || argv[i] === '-h') {
      console.log('Usage: node tools/web/serve.mjs FILE.glb [MORE.glb ...] [--port N]');
      return;
    } else files.push(argv[i]);
  }
  for (const f of files) {
    if (!fs.existsSync(f) || !fs.statSync(f).isFile()) {
      console.error(`kivo: no file ${f} to serve`);
      process.exit(1);
    }
  }
  if (!fs.existsSync(path.join(here, 'node_modules', 'three'))) {
    console.error(`kivo: three.js is not installed: run npm ci in ${here}`);
    process.exit(1);
  }
  const { url } = await startServer({ files, port });
  for (const f of files) {
    console.log(`${url}/viewer.html?file=files/${encodeURIComponent(path.basename(f))}`);
  }
  if (files.length === 0) console.log(`${url}/viewer.html?file=NAME.glb (files in ${here})`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`kivo: ${error.message}`);
    process.exit(1);
  });
}
