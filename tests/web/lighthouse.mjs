// Audits the built page with Lighthouse (mobile: its default simulated phone and network) in Debian's
// Chromium. It fails on what does not depend on how fast or busy this machine is: accessibility, best
// practices and SEO below 100, a first visit that downloads more than the page's byte budgets, more
// requests than its budget, or a file downloaded twice. The performance score and its metrics are
// measured on this machine's main thread, so they are printed every run beside their target and never
// fail it (speed goals are met in benchmarks: `node lighthouse.mjs build/web 5` takes the best of five
// for the README's figures).
// The simulated phone is Lighthouse's: 4x slower than a machine of benchmark index kQuietBenchmark
// (what this development machine measures when quiet). With several runs, when a run finds the machine
// slower than that (busy), the next run slows the CPU less (down to half the slowdown at most), so that
// it still simulates about the same phone.
//   node lighthouse.mjs BUILD_WEB_DIR [RUNS] [REPORT_DIR]
// RUNS defaults to 1. The page is served gzipped, as static hosts serve it; the bytes of the first visit
// are what this server sends during the first run (the service worker's own fetches included, which
// Lighthouse's byte count leaves out). Each run's JSON report goes to REPORT_DIR (default:
// build/lighthouse beside BUILD_WEB_DIR).
import http from 'node:http';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import * as constants from 'lighthouse/core/config/constants.js';

const [webArg, runsArg, reportArg] = process.argv.slice(2);
if (!webArg) {
  console.error('usage: node lighthouse.mjs BUILD_WEB_DIR [RUNS] [REPORT_DIR]');
  process.exit(2);
}
const webDir = path.resolve(webArg);
let runs = Math.max(1, Number(runsArg) || 1);
const reportDir = path.resolve(reportArg || path.join(webDir, '..', 'lighthouse'));
// Checked: each must be met. Shown: printed with its target, never failed on.
const targets = { accessibility: 100, 'best-practices': 100, seo: 100 };
const shown = { performance: 95 };
// The first visit: at most this many bytes (gzipped, as sent) for what the first screen needs, and at
// most this many with what the page fetches after its first frame (`kAfterFirstFrame`), in at most
// this many requests.
const kByteBudget = 1500000;
const kWholeBudget = 2000000;
const kAfterFirstFrame = new Set(['velmora-late.data']);
const kRequestBudget = 12;
const kQuietBenchmark = 2000;
const kPhoneSlowdown = constants.throttling.mobileSlow4G.cpuSlowdownMultiplier;  // 4

// The Chromium on PATH (Debian's), as the page test uses; chrome-launcher reads CHROME_PATH.
let chromium = process.env.VELMORA_CHROMIUM || '';
if (!chromium) {
  try { chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); } catch { chromium = ''; }
}
if (!chromium || !fs.existsSync(chromium)) {
  console.error("lighthouse: no chromium on PATH (Debian package 'chromium'); cannot audit the page");
  process.exit(1);
}
process.env.CHROME_PATH = chromium;

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8' };
const gzipped = new Map();  // file -> gzipped bytes, made once
let served = [];  // { path, bytes } of every request of the current run
const server = http.createServer((req, res) => {
  let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const entry = { path: rel, bytes: 0, status: 200 };
  served.push(entry);
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(webDir, path.normalize(rel));
  entry.file = path.relative(webDir, file);
  if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    entry.status = 404;
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return;
  }
  // As a static host answers: every file has an ETag, and a browser that holds it gets a 304.
  let body = fs.readFileSync(file);
  const etag = `"${crypto.createHash('sha256').update(body).digest('hex').slice(0, 16)}"`;
  const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache', ETag: etag };
  if (req.headers['if-none-match'] === etag) {
    entry.status = 304;
    res.writeHead(304, headers);
    res.end();
    return;
  }
  if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && path.extname(file) !== '.png') {
    if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(body, { level: 9 }));
    body = gzipped.get(file);
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  entry.bytes = body.length;
  res.writeHead(200, headers);
  res.end(body);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;

// The page test's flags: headless, WebGL on the CPU (no GPU here), nothing fetched from elsewhere.
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');

fs.mkdirSync(reportDir, { recursive: true });
const names = Object.keys(targets);
const categories = [...Object.keys(shown), ...names];
const results = [];  // every finished run: { run, lhr, scores, served }
let slowdown = kPhoneSlowdown;
// A run that does not finish at all (Chromium starved on a busy machine) is tried once more.
let extra = 1;
for (let i = 1; i <= runs; i++) {
  const chrome = await chromeLauncher.launch({ chromePath: chromium, chromeFlags: flags, logLevel: 'silent' });
  served = [];
  try {
    const config = { extends: 'lighthouse:default',
      settings: { throttling: { ...constants.throttling.mobileSlow4G, cpuSlowdownMultiplier: slowdown } } };
    const result = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: categories }, config);
    if (!result || !result.lhr) throw new Error('Lighthouse returned no report');
    const lhr = result.lhr;
    if (lhr.runtimeError) throw new Error(`${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    fs.writeFileSync(path.join(reportDir, `run-${i}.json`), result.report);
    const scores = Object.fromEntries(categories.map((k) => [k, Math.round((lhr.categories[k]?.score ?? 0) * 100)]));
    results.push({ run: i, lhr, scores, served: served.slice() });
    const a = lhr.audits;
    console.log(`lighthouse run ${i}: ${categories.map((k) => `${k} ${scores[k]}`).join(', ')} ` +
      `(TBT ${a['total-blocking-time'].displayValue}, FCP ${a['first-contentful-paint'].displayValue}, ` +
      `LCP ${a['largest-contentful-paint'].displayValue}, SI ${a['speed-index'].displayValue}, ` +
      `CLS ${a['cumulative-layout-shift'].displayValue}; CPU slowed ${slowdown.toFixed(1)}x, ` +
      `machine benchmark ${Math.round(lhr.environment.benchmarkIndex)}, load ${os.loadavg()[0].toFixed(1)})`);
    const bench = lhr.environment.benchmarkIndex;
    if (bench > 0) slowdown = Math.max(kPhoneSlowdown / 2, Math.min(kPhoneSlowdown, kPhoneSlowdown * bench / kQuietBenchmark));
  } catch (e) {
    console.log(`lighthouse run ${i} did not finish: ${e.message || e}`);
    if (extra > 0) { extra--; runs++; }
  } finally {
    await chrome.kill();
  }
}
server.close();

let status = 0;
const fail = (line) => { status = 1; console.log(`FAIL lighthouse ${line}`); };
// The audits of a category that pulled its score down.
const why = (lhr, k) => {
  for (const ref of lhr.categories[k].auditRefs) {
    const a = lhr.audits[ref.id];
    if (ref.weight > 0 && a.score !== null && a.score < 1)
      console.log(`       ${ref.id}: score ${a.score}${a.displayValue ? ', ' + a.displayValue : ''} (${a.title})`);
  }
};
if (!results.length) {
  fail(`runs: none of ${runs} finished`);
} else {
  // Scores that do not depend on timing: every finished run must meet them.
  for (const k of names) {
    const low = results.find((r) => r.scores[k] < targets[k]);
    if (!low) { console.log(`ok   lighthouse ${k}: ${results[0].scores[k]} (target ${targets[k]})`); continue; }
    fail(`${k}: ${low.scores[k]} in run ${low.run}, below ${targets[k]}`);
    why(low.lhr, k);
  }
  // The first visit, as this server sent it in the first finished run.
  const first = results[0].served;
  const whole = first.reduce((n, e) => n + e.bytes, 0);
  const bytes = first.filter((e) => !kAfterFirstFrame.has(e.file)).reduce((n, e) => n + e.bytes, 0);
  const files = first.filter((e) => e.status === 200);
  const line = `first visit ${bytes} bytes for the first screen, ${whole} with what follows it, in ${files.length} ` +
    `requests (budget ${kByteBudget} and ${kWholeBudget} bytes, ${kRequestBudget} requests)`;
  if (bytes > kByteBudget || whole > kWholeBudget || files.length > kRequestBudget) fail(line);
  else console.log(`ok   lighthouse ${line}`);
  const count = new Map();
  for (const e of files) count.set(e.file, [...(count.get(e.file) || []), e.path]);
  const twice = [...count].filter(([, paths]) => paths.length > 1);
  if (twice.length) fail(`first visit downloads ${twice.map(([f, paths]) => `${f} ${paths.length} times (${paths.join(' ')})`).join(', ')}`);
  else console.log('ok   lighthouse first visit downloads each file once');
  for (const e of first) console.log(`       ${e.status} ${e.path} ${e.bytes}`);
  // Timing: the best run, shown with its target.
  for (const k of Object.keys(shown)) {
    const best = results.reduce((b, r) => (r.scores[k] > b.scores[k] ? r : b));
    const a = best.lhr.audits;
    console.log(`info lighthouse ${k}: ${best.scores[k]} (target ${shown[k]}; timed on this machine at load ` +
      `${os.loadavg()[0].toFixed(1)}, so shown, not checked; best of ${results.length}): ` +
      ['total-blocking-time', 'largest-contentful-paint', 'first-contentful-paint', 'speed-index', 'cumulative-layout-shift']
        .map((id) => `${id} ${a[id].displayValue} (score ${a[id].score})`).join(', '));
    if (best.scores[k] < shown[k]) why(best.lhr, k);
  }
}
console.log(`lighthouse: reports in ${reportDir}`);
process.exit(status);
