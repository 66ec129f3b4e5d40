// node serve_paths.mjs SERVE_MJS
//
// The viewer's server (tools/web/serve.mjs) serves what lies in its folder and the files
// it was given, and nothing else, whichever way a request names something outside:
//   - symbolic links inside the folder that lead outside it (to a file, to a folder, to a
//     folder's page, through a chain of links), and a given file swapped for such a link
//     after the server started, are refused, and the server says so on stderr in one
//     "kivo:" line each;
//   - "..", "%2e%2e", "..%2f", absolute paths and "files/" names that climb out are
//     refused;
//   - a refusal answers 403 or 404 with no byte of the file outside;
// while ordinary files, a link that stays inside, the folder's page, the given files (one
// of them given as a link, as a user may) and the folder reached through a link are still
// served, whole. The server runs in its own node process, as the command does, on a
// temporary folder whose files hold known, random content.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const serveScript = process.argv[2];
if (!serveScript || !fs.existsSync(serveScript)) {
  console.error(`FAIL: usage: node serve_paths.mjs SERVE_MJS (got ${serveScript})`);
  process.exit(1);
}

const tmp = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-serve.')));
let server;
let stopping = false;
const cleanup = () => {
  stopping = true;
  server?.kill('SIGKILL');
  fs.rmSync(tmp, { recursive: true, force: true });
};
function fail(message) {
  console.error(`FAIL: ${message}`);
  cleanup();
  process.exit(1);
}

// Content no other file holds, so finding it in an answer can only mean a leak.
const token = (name) => `${name}-${crypto.randomBytes(12).toString('hex')}\n`;
const secret = token('secret');
const page = token('page');
const inner = token('inner');
const exported = token('export');

const outside = path.join(tmp, 'outside');
const site = path.join(tmp, 'site');
const elsewhere = path.join(tmp, 'elsewhere');
for (const dir of [outside, path.join(site, 'sub'), path.join(site, 'linkdir'), elsewhere])
  fs.mkdirSync(dir, { recursive: true });
fs.writeFileSync(path.join(outside, 'secret.txt'), secret);
fs.writeFileSync(path.join(outside, 'viewer.html'), secret);
fs.writeFileSync(path.join(site, 'page.html'), page);
fs.writeFileSync(path.join(site, 'viewer.html'), page);
fs.writeFileSync(path.join(site, 'sub', 'inner.txt'), inner);
fs.writeFileSync(path.join(elsewhere, 'gears.glb'), exported);
fs.writeFileSync(path.join(elsewhere, 'swapped.glb'), exported);
// Links that stay inside the folder.
fs.symlinkSync('sub/inner.txt', path.join(site, 'inner-link.txt'));
// Links that lead outside: absolute and relative, to a file, to a folder, as a folder's
// page, and through another link.
fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(site, 'secret-link.txt'));
fs.symlinkSync('../outside/secret.txt', path.join(site, 'relative-link.txt'));
fs.symlinkSync(outside, path.join(site, 'outside-dir'));
fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(site, 'linkdir', 'viewer.html'));
fs.symlinkSync('secret-link.txt', path.join(site, 'chain.txt'));
fs.symlinkSync('../../outside', path.join(site, 'sub', 'up'));
// A given file named through a link, as `serve.mjs ~/exports/latest.glb` may be.
fs.symlinkSync(path.join(elsewhere, 'gears.glb'), path.join(tmp, 'latest.glb'));
// The folder itself reached through a link.
fs.symlinkSync(site, path.join(tmp, 'site-link'));

// The links do reach the secret on disk: a server that follows them would leak it.
for (const link of ['secret-link.txt', 'relative-link.txt', 'outside-dir/secret.txt',
  'linkdir/viewer.html', 'chain.txt', 'sub/up/secret.txt'])
  try {
    if (fs.readFileSync(path.join(site, link), 'utf8') !== secret) throw new Error('other content');
  } catch (error) {
    fail(`the test's link ${link} does not reach the file outside: ${error.message}`);
  }

// One server process, its address on stdout, what it says on stderr.
const starter = `
  const { startServer } = await import(${JSON.stringify(pathToFileURL(path.resolve(serveScript)).href)});
  const s = await startServer({ root: ${JSON.stringify(path.join(tmp, 'site-link'))},
    files: ${JSON.stringify([path.join(tmp, 'latest.glb'), path.join(elsewhere, 'swapped.glb')])} });
  console.log(s.url);`;
server = spawn(process.execPath, ['--input-type=module', '-e', starter],
  { stdio: ['ignore', 'pipe', 'pipe'] });
let serverErr = '';
server.stderr.on('data', (d) => { serverErr += d; });
const base = await new Promise((resolve) => {
  let out = '';
  const timer = setTimeout(() => fail(`the server gave no address in 20 s: ${serverErr}`), 20000);
  server.stdout.on('data', (d) => {
    out += d;
    const m = out.match(/^(http:\/\/127\.0\.0\.1:\d+)\n/);
    if (m) {
      clearTimeout(timer);
      resolve(m[1]);
    }
  });
  server.on('exit', (code) => stopping || fail(`the server ended (status ${code}): ${serverErr}`));
});
const { port } = new URL(base);

// The request path goes out exactly as written: no client-side normalising of "..".
function get(rawPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: rawPath }, (r) => {
      const chunks = [];
      r.on('data', (c) => chunks.push(c));
      r.on('end', () => resolve({ status: r.statusCode, headers: r.headers,
        body: Buffer.concat(chunks).toString('utf8') }));
    });
    request.setTimeout(10000, () => request.destroy(new Error('no answer in 10 s')));
    request.on('error', reject);
    request.end();
  });
}

let failures = 0;
function check(ok, text) {
  if (ok) console.log(`ok: ${text}`);
  else {
    console.error(`FAIL: ${text}`);
    ++failures;
  }
}

async function expectServed(rawPath, content) {
  const r = await get(rawPath);
  check(r.status === 200 && r.body === content,
    `${rawPath} is served whole (status ${r.status}, ${r.body.length} bytes)`);
}

async function expectRefused(rawPath, method = 'GET') {
  let r;
  try {
    r = await get(rawPath, method);
  } catch (error) {
    check(false, `${method} ${rawPath}: ${error.message}`);
    return;
  }
  const leaked = r.body.includes(secret.trim()) ||
      (r.status === 200 && Number(r.headers['content-length']) === secret.length);
  check((r.status === 403 || r.status === 404) && !leaked,
    `${method} ${rawPath} is refused (status ${r.status}${leaked ? ', the content leaked' : ''})`);
}

const errorLines = () => serverErr.split('\n').filter(Boolean);
// The server writes its line before it answers, but the two reach this process by
// different pipes: wait (a little) for the line to be read.
async function linesAfter(before, count) {
  for (let waited = 0; errorLines().length < before + count && waited < 3000; waited += 20)
    await new Promise((r) => setTimeout(r, 20));
  return errorLines().slice(before);
}

await expectServed('/page.html', page);
await expectServed('/', page);
await expectServed('/sub/inner.txt', inner);
await expectServed('/inner-link.txt', inner);
await expectServed('/sub/../page.html', page);
await expectServed('/files/latest.glb', exported);
await expectServed('/files/swapped.glb', exported);
check(serverErr === '', `serving ordinary files says nothing on stderr (${JSON.stringify(serverErr)})`);

// Links inside the folder leading outside: each refusal gets one kivo: line on stderr.
const links = ['/secret-link.txt', '/relative-link.txt', '/outside-dir/secret.txt',
  '/outside-dir/', '/linkdir/', '/chain.txt', '/sub/up/secret.txt'];
for (const link of links) {
  const before = errorLines().length;
  await expectRefused(link);
  const added = await linesAfter(before, 1);
  check(added.length === 1 && added[0].startsWith('kivo: ') && added[0].includes(link),
    `the server says why it refused ${link}: ${JSON.stringify(added)}`);
}
await expectRefused('/secret-link.txt', 'HEAD');

// Paths that climb out by name.
const secretPath = path.join(outside, 'secret.txt');
for (const climb of ['/../outside/secret.txt', '/%2e%2e/outside/secret.txt',
  '/%2E%2E/outside/secret.txt', '/..%2foutside%2fsecret.txt', '/%2e%2e%2foutside%2fsecret.txt',
  '/sub/..%2f..%2f..%2foutside/secret.txt', '/sub/%2e%2e/%2e%2e/outside/secret.txt',
  secretPath, `/${secretPath}`, `/%2f${secretPath.slice(1).replaceAll('/', '%2f')}`,
  `http://127.0.0.1:${port}/../outside/secret.txt`, '/files/..%2f..%2foutside%2fsecret.txt',
  '/files/../../outside/secret.txt', '/files/secret.txt', '/files/%2e%2e%2fsecret.txt',
  '/%00/../outside/secret.txt', '/page.html%00../../outside/secret.txt'])
  await expectRefused(climb);

// A given file swapped for a link to elsewhere once the server runs is no longer that file.
fs.rmSync(path.join(elsewhere, 'swapped.glb'));
fs.symlinkSync(secretPath, path.join(elsewhere, 'swapped.glb'));
await expectRefused('/files/swapped.glb');

// Still serving after all that.
await expectServed('/page.html', page);
await expectServed('/files/latest.glb', exported);
check(!serverErr.includes(secret.trim()), 'nothing the server printed holds the content outside');

cleanup();
if (failures) {
  console.error(`FAIL: ${failures} checks failed`);
  process.exit(1);
}
console.log('ok: the server serves its folder and its files, and nothing outside them');
