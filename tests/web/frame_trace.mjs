// Where a run's frames go in the page on a 4x slower CPU (DevTools throttling, 540x960 as a phone): a
// Chromium trace of a few seconds of a run, the page's main thread's time by event, and what each
// animation frame asks of WebGL. A measuring tool, not a test.
//   node frame_trace.mjs BUILD_WEB_DIR [SECONDS] [TRACE.json]
// VELMORA_PARTS=fps,trace,profile,gl picks what is measured (by default trace,gl; fps: the frame rate alone;
// profile: the script by function, named in a build linked with --profiling-funcs);
// VELMORA_GL_DETAIL=1 lists one frame's draws and every frame's texture uploads; VELMORA_GPU_COMPOSITING=1
// lets the browser composite on its (software) GPU as a phone does, instead of reading every WebGL frame
// back for a software compositor (what --disable-gpu, as in the browser test, makes it do).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { glCountScript, glSummary } from './gl_count.mjs';
import { serveFolder } from './static_server.mjs';

const webDir = process.argv[2] && path.resolve(process.argv[2]);
const seconds = Number(process.argv[3] || 5);
const traceFile = process.argv[4] || path.join(os.tmpdir(), 'velmora-trace.json');
if (!webDir) {
  console.error('usage: node frame_trace.mjs BUILD_WEB_DIR [SECONDS] [TRACE.json]');
  process.exit(2);
}
const { server, origin } = await serveFolder(webDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-trace-'));
const args = ['--headless', ...(process.env.VELMORA_GPU_COMPOSITING ? [] : ['--disable-gpu']), '--no-first-run', '--disable-background-networking',
  `--user-data-dir=${profile}`, '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
  args, headless: true, userDataDir: profile, protocolTimeout: 120000 });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A phone held upright: 540x960, touch.
const phone = { viewport: { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36' };

// A page with a run going: the phone held still, PLAY tapped.
async function runningPage(countGl) {
  const page = await browser.newPage();
  await page.emulate(phone);
  if (countGl) await page.evaluateOnNewDocument(glCountScript);
  const cdp = await page.createCDPSession();
  await page.goto(origin + '/?sw=0&mute=1', { waitUntil: 'load' });
  const scene = () => page.evaluate(() => {
    if (!window.Module || !Module._velmora_web_inspect || !(window.velmora.firstFrameAt > 0)) return null;
    return JSON.parse(Module.UTF8ToString(Module.ccall('velmora_web_inspect', 'number', ['string'], ['scene']))).scene;
  });
  for (let i = 0; i < 600 && (await scene()) !== 'mainmenu'; i++) await sleep(100);
  await sleep(500);
  await page.touchscreen.tap(270, 545);
  for (let i = 0; i < 100 && (await scene()) !== 'game'; i++) await sleep(100);
  await sleep(2500);  // the road rolling, the car driving in (before any traffic can end the run)
  return { page, cdp };
}

function rafStats(t) {
  const d = t.slice(1).map((v, k) => v - t[k]).sort((a, b) => a - b);
  return `${(d.length / ((t[t.length - 1] - t[0]) / 1000)).toFixed(1)} fps, ${d.filter((x) => x > 20).length} of ` +
    `${d.length} over 20 ms, p90 ${d[Math.floor(d.length * 0.9)].toFixed(1)} ms`;
}
const rafTimes = (page, ms) => page.evaluate((ms) => new Promise((resolve) => {
  const times = [];
  const end = performance.now() + ms;
  const step = (now) => { times.push(now); if (now < end) requestAnimationFrame(step); else resolve(times); };
  requestAnimationFrame(step);
}), ms);

// The page's start on a 4x slower CPU, as Lighthouse's phone sees it: every task of the page's main
// thread over 50 ms from the navigation until the menu has stood for SECONDS, each with the script
// functions it spent its time in (named in a build linked with --profiling-funcs), and the blocking
// time they add up to (what each task takes over 50 ms).
// VELMORA_CPU_RATE=1 measures the start unthrottled, as Lighthouse observes it before it simulates its
// phone (it takes every task as 4 times as long, and leaves out those under 10 ms).
const startRate = Number(process.env.VELMORA_CPU_RATE || 4);
async function startup() {
  const page = await browser.newPage();
  await page.emulate(phone);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: startRate });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: Number(process.env.VELMORA_SAMPLE_US || 200) });
  await page.tracing.start({ path: traceFile, categories: (process.env.VELMORA_TRACE_CATEGORIES || 'devtools.timeline,toplevel,blink.user_timing').split(',') });
  await cdp.send('Profiler.start');
  await page.goto(origin + '/?mute=1', { waitUntil: 'load' });
  const ready = () => page.evaluate(() => !!(window.velmora && window.velmora.firstFrameAt > 0));
  for (let i = 0; i < 600 && !(await ready()); i++) await sleep(100);
  const firstFrameAt = await page.evaluate(() => window.velmora.firstFrameAt);  // ms after navigation
  await sleep(seconds * 1000);
  const { profile } = await cdp.send('Profiler.stop');
  await page.tracing.stop();
  await page.close();
  const events = JSON.parse(fs.readFileSync(traceFile, 'utf8')).traceEvents;
  // The page's main thread: the renderer whose navigation went to the game's page.
  const nav = events.find((e) => e.name === 'navigationStart' && e.args && e.args.data &&
    String(e.args.data.documentLoaderURL || '').startsWith(origin));
  const t0 = nav ? nav.ts : 0;
  const tasks = events.filter((e) => e.ph === 'X' && /(^|::)RunTask$/.test(e.name) && nav && e.pid === nav.pid &&
    e.tid === nav.tid && e.dur * 4 / startRate > 50000 && e.ts >= t0).sort((a, b) => a.ts - b.ts || b.dur - a.dur)
    .filter((e, i, all) => i === 0 || e.ts >= all[i - 1].ts + all[i - 1].dur);  // not one run inside another
  // Sample times, and each sample's chain of named functions.
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const samples = [];
  let t = profile.startTime;
  profile.samples.forEach((id, i) => { t += profile.timeDeltas[i] || 0; samples.push({ t, id }); });
  let blocking = 0, blockingToFirst = 0;
  console.log(`start, ${startRate}x throttled: tasks a 4x slower phone takes over 50 ms (ms after navigation, length here, where the script spent it)`);
  for (const task of tasks) {
    blocking += task.dur * 4 / startRate / 1000 - 50;
    if ((task.ts - t0) / 1000 < firstFrameAt) blockingToFirst += task.dur * 4 / startRate / 1000 - 50;
    const total = new Map();
    let n = 0;
    for (const s of samples) {
      if (s.t < task.ts || s.t > task.ts + task.dur) continue;
      n++;
      const seen = new Set();
      for (let k = s.id; k !== undefined; k = parent.get(k)) {
        const name = byId.get(k).callFrame.functionName;
        if (!name || seen.has(name)) continue;
        seen.add(name);
        total.set(name, (total.get(name) || 0) + 1);
      }
    }
    const top = [...total].sort((a, b) => b[1] - a[1]).slice(0, Number(process.env.VELMORA_TOP || 12))
      .map(([name, c]) => `${name} ${Math.round(100 * c / Math.max(1, n))}%`).join(', ');
    // The browser's own events inside the task, by time (what a task without script spent its time on).
    const inner = new Map();
    for (const e of events) {
      if (e.ph !== 'X' || e === task || e.pid !== task.pid || e.tid !== task.tid || !e.dur) continue;
      if (e.ts < task.ts || e.ts + e.dur > task.ts + task.dur || e.dur < 2000) continue;
      inner.set(e.name, Math.max(inner.get(e.name) || 0, e.dur));
    }
    const browserSide = [...inner].sort((a, b) => b[1] - a[1]).slice(0, 6)
      .map(([name, us]) => `${name} ${(us / 1000).toFixed(0)}`).join(', ');
    console.log(`  at ${((task.ts - t0) / 1000).toFixed(0).padStart(6)}  ${(task.dur / 1000).toFixed(0).padStart(4)} ms  ${top}`);
    console.log(`                      events: ${browserSide}`);
  }
  console.log(`  ${tasks.length} tasks, ${blocking.toFixed(0)} ms over 50 ms in all on a 4x slower phone, ` +
    `${blockingToFirst.toFixed(0)} ms of it before the first frame (${firstFrameAt.toFixed(0)} ms after navigation)`);
}

try {
  const parts = (process.env.VELMORA_PARTS || 'trace,gl').split(',');
  if (parts.includes('startup')) await startup();
  if (parts.includes('fps')) {
    const { page, cdp } = await runningPage(false);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await sleep(500);
    console.log(`run, 4x throttled: ${rafStats(await rafTimes(page, seconds * 1000))}`);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await page.close();
  }
  if (parts.includes('trace')) {
  // 1. The trace (no counting wrappers in this page: they cost time of their own).
  {
    const { page, cdp } = await runningPage(false);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await sleep(500);
    await page.tracing.start({ path: traceFile, categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline',
      'disabled-by-default-devtools.timeline.frame', 'v8', 'v8.execute', 'blink', 'cc', 'gpu', 'viz', 'toplevel',
      'disabled-by-default-v8.gc', 'blink.user_timing'] });
    const times = await rafTimes(page, seconds * 1000);
    await page.tracing.stop();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    console.log(`traced run, 4x throttled: ${rafStats(times)}`);
    await page.close();
    const events = JSON.parse(fs.readFileSync(traceFile, 'utf8')).traceEvents;
    // Threads by name; the page's main thread is CrRendererMain of the renderer with the most events.
    const names = new Map();
    for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
    const counts = new Map();
    for (const e of events) if (e.ph === 'X' || e.ph === 'B') counts.set(`${e.pid}:${e.tid}`, (counts.get(`${e.pid}:${e.tid}`) || 0) + 1);
    let t0 = Infinity, t1 = 0;
    for (const e of events) if (e.ts > 0) { t0 = Math.min(t0, e.ts); t1 = Math.max(t1, e.ts + (e.dur || 0)); }
    const span = (t1 - t0) / 1000;
    // Self time by event name on each thread that did something (complete events only, nested by time).
    const byThread = new Map();
    for (const e of events) {
      if (e.ph !== 'X' || !e.dur) continue;
      const k = `${e.pid}:${e.tid}`;
      if (!byThread.has(k)) byThread.set(k, []);
      byThread.get(k).push(e);
    }
    const report = [];
    for (const [k, list] of byThread) {
      list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
      const self = new Map();
      const stack = [];
      let busy = 0;
      for (const e of list) {
        while (stack.length && stack[stack.length - 1].end <= e.ts) stack.pop();
        if (stack.length) { const p = stack[stack.length - 1]; self.set(p.name, self.get(p.name) - Math.min(e.dur, p.end - e.ts)); }
        else busy += e.dur;
        self.set(e.name, (self.get(e.name) || 0) + e.dur);
        stack.push({ name: e.name, end: e.ts + e.dur });
      }
      report.push({ thread: `${names.get(k) || '?'} (${k})`, busy: busy / 1000, self });
    }
    report.sort((a, b) => b.busy - a.busy);
    console.log(`trace ${span.toFixed(0)} ms long (${traceFile})`);
    for (const r of report.slice(0, 6)) {
      console.log(`  ${r.thread}: busy ${r.busy.toFixed(0)} ms (${(100 * r.busy / span).toFixed(1)} %)`);
      const top = [...r.self].sort((a, b) => b[1] - a[1]).slice(0, 14);
      for (const [n, us] of top) console.log(`      ${(us / 1000).toFixed(1).padStart(8)} ms  ${n}`);
    }
  }
  }
  // The page's script by function (the game's own functions are named in a build linked with
  // --profiling-funcs): self time, and time including callees, over the window.
  if (parts.includes('profile')) {
    const { page, cdp } = await runningPage(false);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
    const times = await rafTimes(page, seconds * 1000);
    const { profile } = await cdp.send('Profiler.stop');
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    console.log(`profiled run, 4x throttled: ${rafStats(times)}`);
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const self = new Map(), total = new Map();
    const dt = new Map();
    profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) || 0) + (profile.timeDeltas[i] || 0)));
    let all = 0;
    for (const [id, us] of dt) {
      const n = byId.get(id);
      const name = n.callFrame.functionName || `(${n.callFrame.url.split('/').pop() || 'program'})`;
      self.set(name, (self.get(name) || 0) + us);
      all += us;
      const seen = new Set();
      for (let k = id; k !== undefined; k = parent.get(k)) {
        const m = byId.get(k);
        const nm = m.callFrame.functionName || '(anonymous)';
        if (seen.has(nm)) continue;
        seen.add(nm);
        total.set(nm, (total.get(nm) || 0) + us);
      }
    }
    console.log(`  samples over ${(all / 1000).toFixed(0)} ms; by self time:`);
    for (const [n, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30))
      console.log(`    ${(us / 1000).toFixed(1).padStart(8)} ms  ${n}`);
    console.log('  by total time:');
    for (const [n, us] of [...total].sort((a, b) => b[1] - a[1]).slice(0, 40))
      console.log(`    ${(us / 1000).toFixed(1).padStart(8)} ms  ${n}`);
    await page.close();
  }
  // 2. What each frame asks of WebGL.
  if (parts.includes('gl')) {
    const { page, cdp } = await runningPage(true);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.evaluate(() => { window.velmoraGl.start(); window.velmoraGl.detail = true; });
    const detail = !!process.env.VELMORA_GL_DETAIL;
    const times = await rafTimes(page, seconds * 1000);
    const frames = await page.evaluate(() => window.velmoraGl.stop());
    const names = await page.evaluate(() => window.velmoraGl.names);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const s = glSummary(frames);
    console.log(`counted run, 4x throttled (counting costs time itself): ${rafStats(times)}`);
    console.log(`WebGL per drawn frame over ${s.frames} frames: calls ${(s.calls / s.frames).toFixed(0)} (most ${s.maxCalls}), ` +
      `draws ${(s.draws / s.frames).toFixed(1)} (most ${s.maxDraws}), texture uploads ${(s.uploads / s.frames).toFixed(2)} ` +
      `(most ${s.maxUploads}, ${s.framesWithUploads} frames with any, ${(s.uploadBytes / 1024).toFixed(0)} KiB in all), ` +
      `painted ${(s.pixels / s.frames / (540 * 960)).toFixed(2)} times over`);
    if (detail) frames.forEach((f, i) => { if (f.sizes) console.log(`      frame ${i}: uploads of ${f.sizes.map((b) => (b / 1024).toFixed(1) + ' KiB').join(', ')}`); });
    const f = frames[Math.floor(frames.length / 2)];
    if (detail && f.list) for (const [px, n, tex] of f.list) console.log(`      draw of ${n} vertices, texture ${tex}: ${(px / (540 * 960)).toFixed(3)} of the frame`);
    const top = Object.entries(names).sort((a, b) => b[1] - a[1]).slice(0, 25);
    for (const [n, c] of top) console.log(`      ${(c / s.frames).toFixed(1).padStart(7)} /frame  ${n}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
