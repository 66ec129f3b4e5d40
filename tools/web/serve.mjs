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

// The file a request path names: under `root`, or one of `files` (by name under /files/);
// null for anything else, so no path can climb out of the folder.
function resolveRequest(urlPath, root, files) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  if (decoded.startsWith('/files/')) return files.get(decoded.slice('/files/'.length)) ?? null;
  const full = path.resolve(root, '.' + path.posix.normalize(decoded));
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  return full;
}

// Starts serving `root` (this folder unless given) and `files` (paths, served by their
// base names under /files/) on 127.0.0.1, on `port` (0: any free one). Resolves to
// { url, close() } once it listens; url ends without a slash.
export function startServer({ root = here, files = [], port = 0 } = {}) {
  const served = new Map(files.map((f) => [path.basename(f), path.resolve(f)]));
  const rootPath = path.resolve(root);
  const server = http.createServer((request, response) => {
    const answer = (status, text) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return answer(405, 'GET only');
    const urlPath = new URL(request.url, 'http://127.0.0.1').pathname;
    let file = resolveRequest(urlPath, rootPath, served);
    if (file === null) return answer(404, 'not found');
    fs.stat(file, (error, stats) => {
      if (!error && stats.isDirectory()) {
        file = path.join(file, 'viewer.html');
        stats = fs.existsSync(file) ? fs.statSync(file) : null;
      }
      if (error || !stats || !stats.isFile()) return answer(404, 'not found');
      response.writeHead(200, {
        'Content-Type': contentTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
        'Content-Length': stats.size,
        'Cache-Control': 'no-store',
      });
      if (request.method === 'HEAD') return response.end();
      fs.createReadStream(file).on('error', () => response.destroy()).pipe(response);
    });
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
