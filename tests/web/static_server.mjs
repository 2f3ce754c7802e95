// A static server on 127.0.0.1 for the browser tools: files under a folder, nothing outside it.
// `route(rel)` may answer a path itself with { base, rel } (another folder) or { body, type }, or hold
// it back with { wait } (a promise: the file is served once it settles).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.scn': 'text/plain' };

export async function serveFolder(dir, route = () => null) {
  const server = http.createServer((req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let base = dir;
    const r = route(rel);
    if (r && r.wait) {
      r.wait.then(() => serve(rel, dir, res));
      return;
    }
    if (r && r.body !== undefined) {
      res.writeHead(200, { 'Content-Type': r.type || 'text/plain' });
      res.end(r.body);
      return;
    }
    if (r) ({ base, rel } = r);
    serve(rel, base, res);
  });
  const serve = (rel, base, res) => {
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(base, path.normalize(rel));
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  };
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}
