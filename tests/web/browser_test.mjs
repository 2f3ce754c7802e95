// Plays the browser build in Debian's Chromium as a phone (540x960, touch, tilt through DevTools sensor
// overrides): the menu is drawn, a tap starts a run, tilting steers both ways, a crash ends the run, a
// reload shows the same saved values, a second tab is refused (also without Web Locks), two thumbs on
// the arrows steer by real multi-touch, a scenario plays in the page, storage that fails (full, faked
// and by a real quota, cleared under the game, deleted or upgraded by another page, a damaged save) is
// said in one line and healed where it can be, and a daily road is driven twice (the second run with
// the first one's ghost) and its share line copied. The first visit downloads what the first screen
// needs; the music and the explosion's frames follow the first frame: the music starts once its file has
// come, and the explosion is drawn with its frames.
//   node browser_test.mjs BUILD_WEB_DIR SCENARIO_DIR SCREENSHOT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { glCountScript, glSummary } from './gl_count.mjs';
import { serveFolder } from './static_server.mjs';

const [webDir, scenarioDir, shotDir] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!webDir || !scenarioDir || !shotDir) {
  console.error('usage: node browser_test.mjs BUILD_WEB_DIR SCENARIO_DIR SCREENSHOT_DIR');
  process.exit(2);
}
const chromium = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) {
  console.error(`browser test: no Chromium at ${chromium} (Debian package 'chromium'); cannot test the page`);
  process.exit(1);
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log(`ok   ${what}`); }
  else { failed++; console.log(`FAIL ${what}${detail ? ': ' + detail : ''}`); }
  return ok;
}

// --- a static server for build/web (and the scenarios, under /scenarios/, for scripted playback) ----
// Scenarios that only hold in a page set up for them (served under /inline/).
const inlineScenarios = {
  // The user prefers reduced motion: the crash neither shakes nor vibrates.
  'reduced_motion.scn': [
    'load game', 'set CarSpawner.gameStarted 1000', 'seconds 2', 'spawn pick2x @PlayerCar 0 0', 'frames 3',
    'spawn police @PlayerCar 0 2.13', 'frames 8', 'expect store playeralive 0', 'expect value RunEffects.shakeLeft 0',
    'expect value RunHaptics.pulses 0', ''].join('\n'),
};
// While `lateHeld` is set, the pack that follows the first frame is held back until releaseLate().
let lateHeld = false, releaseLate = () => {};
const { server, origin } = await serveFolder(webDir, (rel) => {
  if (rel === '/velmora-late.data' && lateHeld) return { wait: new Promise((r) => { releaseLate = r; }) };
  if (rel.startsWith('/scenarios/')) return { base: scenarioDir, rel: rel.slice('/scenarios'.length) };
  const inline = rel.startsWith('/inline/') ? inlineScenarios[rel.slice('/inline/'.length)] : undefined;
  return inline !== undefined ? { body: inline } : null;
});

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  // WebGL on the CPU: headless machines have no GPU.
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, args, headless: true, userDataDir: profile,
  protocolTimeout: 120000 });

const phone = { viewport: { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shot = (page, name) => page.screenshot({ path: path.join(shotDir, `web-${name}.png`) });

// The device motion every page sees: the phone upright, leaning `lean` m/s^2 of gravity sideways
// (W3C axes: a phone leaning left reports +x).
async function phonePage(context) {
  await context.overridePermissions(origin, ['accelerometer', 'gyroscope']);
  const page = await context.newPage();
  await page.emulate(phone);
  const cdp = await page.createCDPSession();
  for (const type of ['accelerometer', 'linear-acceleration', 'gyroscope']) {
    await cdp.send('Emulation.setSensorOverrideEnabled', { enabled: true, type });
  }
  page.lean = async (lean) => {
    const y = Math.sqrt(Math.max(0, 9.80665 ** 2 - lean * lean));
    await cdp.send('Emulation.setSensorOverrideReadings', { type: 'accelerometer', reading: { xyz: { x: lean, y, z: 0 } } });
    await cdp.send('Emulation.setSensorOverrideReadings', { type: 'linear-acceleration', reading: { xyz: { x: 0, y: 0, z: 0 } } });
    await cdp.send('Emulation.setSensorOverrideReadings', { type: 'gyroscope', reading: { xyz: { x: 0, y: 0, z: 0 } } });
  };
  await page.lean(0);
  // Every vibration the game asks the phone for.
  await page.evaluateOnNewDocument(() => {
    window.velmoraVibrations = [];
    navigator.vibrate = (p) => { window.velmoraVibrations.push(p); return true; };
  });
  page.cdp = cdp;
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  page.on('pageerror', (e) => page.logs.push('page error: ' + e.message));
  return page;
}
const inspect = (page, what) => page.evaluate((w) => {
  // Only once the game draws: before that the module's exports exist but cannot be called yet.
  if (!window.Module || !Module._velmora_web_inspect || !(window.velmora.firstFrameAt > 0)) return null;
  return JSON.parse(Module.UTF8ToString(Module.ccall('velmora_web_inspect', 'number', ['string'], [w])));
}, what);
const sceneName = async (page) => (await inspect(page, 'scene'))?.scene ?? null;
const store = async (page) => (await inspect(page, 'store')) ?? {};
const carX = async (page) => {
  const e = await inspect(page, 'entity PlayerCar');
  return e && e.position ? e.position[0] : NaN;
};
async function waitFor(page, what, fn, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) { check(true, what); return v; }
    if (Date.now() > end) { check(false, what, 'timed out; page said: ' + page.logs.slice(-5).join(' | ')); return null; }
    await sleep(100);
  }
}
// Different colours in a screenshot: a blank or single-colour frame has very few.
async function colours(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, png);
}
// Frame pacing as a mid-range phone sees it: DevTools slows the page's CPU 4x, and the intervals between
// animation frames are counted over windows of `seconds`. The best of up to `tries` windows is kept:
// other work on a shared machine only ever adds delays.
async function throttledFrames(page, seconds, tries) {
  await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  let best = null;
  try {
    for (let i = 0; i < tries; i++) {
      const t = await page.evaluate((ms) => new Promise((resolve) => {
        const times = [];
        const end = performance.now() + ms;
        const step = (now) => { times.push(now); if (now < end) requestAnimationFrame(step); else resolve(times); };
        requestAnimationFrame(step);
      }), seconds * 1000);
      const d = t.slice(1).map((v, k) => v - t[k]).sort((a, b) => a - b);
      const r = { fps: d.length / ((t[t.length - 1] - t[0]) / 1000), over: d.filter((x) => x > 20).length, frames: d.length,
        p90: d[Math.floor(d.length * 0.9)], p99: d[Math.floor(d.length * 0.99)], max: d[d.length - 1] };
      console.log(`     throttled 4x, window ${i + 1}: ${r.fps.toFixed(1)} fps, ${r.over} of ${r.frames} frames over 20 ms, ` +
        `p90 ${r.p90.toFixed(1)} ms, p99 ${r.p99.toFixed(1)} ms, longest ${r.max.toFixed(1)} ms`);
      if (!best || r.over / r.frames < best.over / best.frames) best = r;
      if (r.fps >= 58 && r.over <= r.frames / 100) break;
    }
  } finally {
    await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
  return best;
}
// axe-core's rules, run in a page over what it shows now (its source evaluated, not added to the page).
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
}
const allSynced = (page) => page.evaluate(() => window.velmora.syncs === window.velmora.syncRequests);

let exitCode = 1;
try {
  const context = browser.defaultBrowserContext();
  const page = await phonePage(context);
  // What each frame asks of WebGL, counted in this page (see gl_count.mjs).
  await page.evaluateOnNewDocument(glCountScript);
  const started = Date.now();
  await page.goto(origin + '/', { waitUntil: 'load' });
  await waitFor(page, 'the first frame is drawn', () => page.evaluate(() => window.velmora.firstFrameAt > 0 || window.velmora.phase === 'failed'), 60000);
  check(await page.evaluate(() => window.velmora.phase) === 'running', 'the page runs the game',
        await page.evaluate(() => document.getElementById('message').textContent));
  await waitFor(page, 'the main menu comes after the splash', async () => (await sceneName(page)) === 'mainmenu', 30000);
  const menuAt = Date.now() - started;
  await sleep(500);
  const menuColours = await colours(page);
  check(menuColours > 200, 'the menu frame is not blank', `${menuColours} colours`);
  await shot(page, 'menu');
  // The start is spread over tasks, so that none holds a phone's page up for long: each step runs in a
  // task of its own (the first in the page's call of the game).
  const steps = await page.evaluate(() => window.velmora.startSteps);
  const stepNames = steps.map((s) => s.name).join(', ');
  check(stepNames === 'window, context, renderer, warm-up, warm-up, warm-up, warm-up, font, font, controllers, session, play',
        'the game starts in its steps, in order', stepNames);
  check(steps.length > 1 && steps.slice(1).every((s) => s.ownTask), 'each step of the start runs in a task of its own',
        steps.filter((s) => !s.ownTask).map((s) => s.name).join(', '));
  // The game made the canvas's WebGL context ahead of its renderer: the renderer draws with it, and it is
  // what the window asks for.
  const glContext = await page.evaluate(() => {
    const gl = window.Module && Module.preinitializedWebGLContext;
    if (!gl) return 'none';
    if (Module.ctx !== gl) return 'made, but the renderer draws with another';
    const a = gl.getContextAttributes();
    return `WebGL ${typeof WebGL2RenderingContext !== 'undefined' && gl instanceof WebGL2RenderingContext ? 2 : 1}` +
      ` alpha ${a.alpha} depth ${a.depth} stencil ${a.stencil} antialias ${a.antialias}`;
  });
  check(glContext === 'WebGL 1 alpha false depth false stencil false antialias false',
        'the canvas has the WebGL context the game asks for', glContext);
  const firstFrame = await page.evaluate(() => window.velmora.firstFrameAt);
  console.log(`figures: first frame ${firstFrame.toFixed(0)} ms after navigation, main menu ${menuAt} ms after load began`);
  // The first visit up to the first frame, gzipped as static hosts send it: what the page fetched before
  // it. What the first screen does not need follows the first frame, into the game's asset folder.
  const pack = fs.readFileSync(path.join(webDir, 'velmora-late.data'));
  const lateNames = JSON.parse(pack.subarray(0, pack.indexOf(10)).toString()).map((f) => f.path);
  check(['sounds/bgmusic.ogg', ...[0, 1, 2, 3, 4, 5, 6, 7].map((i) => `sprites/explosion_${i}.webp`)]
    .every((f) => lateNames.includes(f)), 'the music and the explosion\'s frames are in the late pack', lateNames.join(' '));
  const late = await waitFor(page, 'the files that follow the first frame arrive', () => page.evaluate(() => {
    const v = window.velmora;
    return v.lateAt > 0 && { at: v.lateAt, firstFrame: v.firstFrameAt, files: v.lateFiles,
      there: v.lateFiles.filter((f) => Module.FS.analyzePath('/assets/' + f).exists) };
  }), 30000);
  check(late && late.at > late.firstFrame, 'they come after the first frame', JSON.stringify(late));
  check(late && JSON.stringify(late.files) === JSON.stringify(lateNames) && late.there.length === lateNames.length,
        'the late pack\'s files are where the game reads them', JSON.stringify(late));
  const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => ({
    file: new URL(e.name).pathname.slice(1).split('?')[0] || 'index.html', at: e.startTime })));
  const firstFiles = ['index.html', ...fetched.filter((e) => e.at < firstFrame).map((e) => e.file)];
  const firstBytes = [...new Set(firstFiles)].reduce((n, f) => n + execFileSync('gzip', ['-9', '-c', path.join(webDir, f)]).length, 0);
  console.log(`figures: first visit up to the first frame ${firstBytes} bytes gzipped (${firstFiles.join(' ')})`);
  check(firstBytes <= 1500000, 'the first visit up to the first frame is within 1.5 MB gzipped', `${firstBytes} bytes`);
  check(fetched.some((e) => e.file === 'velmora-late.data' && e.at > firstFrame) && !firstFiles.includes('velmora-late.data'),
        'the late pack is fetched only after the first frame', JSON.stringify(fetched));
  const before = await store(page);

  // PLAY sits in the middle of the canvas, a little below its centre.
  await page.evaluate(() => window.velmoraGl.start());
  await page.touchscreen.tap(270, 545);
  await waitFor(page, 'tapping PLAY starts a run', async () => (await sceneName(page)) === 'game', 10000);
  await waitFor(page, 'the run is live', async () => (await store(page)).playeralive === 1, 15000);
  // The game keeps the screen awake (from its menu on); the page asks the browser for the wake lock then
  // (headless Chromium may still refuse the lock itself).
  await waitFor(page, 'the game asks the page for the wake lock', () => page.evaluate(() => window.velmora.wakeWanted), 5000);
  // Steer: right first, then left; the car must follow each way (once its drive-in is over).
  const x0 = await carX(page);
  await page.lean(-4);
  const xRight = await waitFor(page, 'leaning the phone right steers the car right',
    async () => { const x = await carX(page); return x > x0 + 0.5 ? x : null; }, 8000);
  if (xRight !== null) console.log(`     the car went from x ${x0} to ${xRight}`);
  await shot(page, 'run');
  await page.lean(4);
  const xLeft = await waitFor(page, 'leaning the phone left steers the car left',
    async () => { const x = await carX(page); return x < (xRight ?? x0) - 0.5 ? x : null; }, 8000);
  if (xLeft !== null) console.log(`     the car went from x ${xRight} to ${xLeft}`);
  // Keep still in a lane until the traffic ends the run.
  await page.lean(0);
  const crashed = await waitFor(page, 'a crash ends the run', async () => (await store(page)).playeralive === 0, 180000);
  if (crashed) {
    // The second crash at once (a run would take minutes to bring it): an ambulance from behind wrecks
    // the car in an explosion, whose frames came after the first frame.
    const [cx, cy] = (await inspect(page, 'entity PlayerCar'))?.position ?? [0, 0];
    check(await inspect(page, `spawn ambulance ${cx} ${cy - 2.6}`) === true, 'an ambulance comes up behind the car');
    await waitFor(page, 'the second crash wrecks the car', async () => (await inspect(page, 'entity PlayerCar')) === null, 5000);
    await sleep(1500);
    await shot(page, 'crash');
    const buzzed = await page.evaluate(() => window.velmoraVibrations);
    check(buzzed.includes(160), 'the crash vibrates the phone', JSON.stringify(buzzed));
  }
  // The run's frames as WebGL saw them, from the tap on PLAY to the game-over panel. Fixed causes of
  // slow frames on a phone, checked here because, unlike the frame rate, they do not depend on the
  // machine: every sprite is on the GPU before the run (a texture made mid-run holds its frame up),
  // and a frame is not painted over and over (a fill under the opaque road, the road blended).
  const glFrames = await page.evaluate(() => window.velmoraGl.stop());
  const gl = glSummary(glFrames);
  const painted = glFrames.map((f) => f.pixels / (540 * 960)).sort((a, b) => a - b);
  const paintedMedian = painted.length ? painted[Math.floor(painted.length / 2)] : 0;
  console.log(`figures: WebGL in a run: ${gl.frames} frames drawn, ${(gl.draws / Math.max(1, gl.frames)).toFixed(1)} draw ` +
    `calls a frame (most ${gl.maxDraws}), ${(gl.calls / Math.max(1, gl.frames)).toFixed(0)} calls a frame, the frame painted ` +
    `${paintedMedian.toFixed(2)} times over (median), ${gl.imageUploads} sprite and ${gl.uploads - gl.imageUploads} ` +
    `other texture uploads`);
  check(gl.frames > 100, 'the run\'s frames were counted', `${gl.frames} frames`);
  const blasts = [...new Set(glFrames.flatMap((f) => Object.keys(f.files || {})).filter((f) => /\/explosion_\d\.png$/.test(f)))].sort();
  console.log(`     explosion frames drawn: ${blasts.map((f) => f.replace(/.*\//, '')).join(' ') || 'none'}`);
  check(blasts.length === 8, 'the wreck\'s explosion is drawn with its eight frames', `${blasts.length} of 8`);

  check(gl.imageUploads === 0, 'no sprite is uploaded to the GPU during a run', `${gl.imageUploads} uploads`);
  check(paintedMedian <= 1.75, 'a run\'s frame is painted at most 1.75 times over (median)', paintedMedian.toFixed(2));
  // The values the reload must show: once the game has stopped changing them and they are synced.
  let after = await store(page);
  for (let still = 0, tries = 0; still < 4 && tries < 100; tries++) {
    await sleep(250);
    const now = await store(page);
    still = JSON.stringify(now) === JSON.stringify(after) ? still + 1 : 0;
    after = now;
  }
  check((after.stats_games_played ?? 0) === (before.stats_games_played ?? 0) + 1, 'the run was counted',
        JSON.stringify({ before: before.stats_games_played, after: after.stats_games_played }));
  await waitFor(page, 'every save reached IndexedDB', () => allSynced(page), 10000);
  // Traffic goes on behind the game-over panel and may still wreck itself, which adds Totality points
  // (and is saved on the way out); what the run itself wrote no longer moves.
  const settled = ['highscore', 'stats_games_played', 'stats_all_scores'];
  const pick = (s) => JSON.stringify(settled.map((k) => s[k]));
  check(pick(await store(page)) === pick(after), 'nothing of the run changed while the save was synced');

  // Reload: what was saved is there again.
  await page.reload({ waitUntil: 'load' });
  await waitFor(page, 'the reloaded page draws', () => page.evaluate(() => window.velmora.firstFrameAt > 0), 60000);
  await waitFor(page, 'the reloaded page reaches the menu', async () => (await sceneName(page)) === 'mainmenu', 30000);
  const reloaded = await store(page);
  for (const key of settled) {
    check(reloaded[key] === after[key], `the reload keeps ${key}`, `${after[key]} before, ${reloaded[key]} after`);
  }
  check((reloaded.alltotality ?? 0) >= (after.alltotality ?? 0), 'the reload keeps alltotality (or more)',
        `${after.alltotality} before, ${reloaded.alltotality} after`);
  check((reloaded.stats_games_played ?? 0) >= 1, 'the saved game holds the run');

  // The browser's Back is the game's back key (in the menu it opens the quit dialog), and so is Escape
  // (it closes the dialog again); neither leaves the page.
  const quitDialog = async () => (await inspect(page, 'entity quitDialog'))?.active ?? null;
  check(await quitDialog() === false, 'the menu starts without the quit dialog');
  await page.goBack({ timeout: 2000 }).catch(() => {});
  await waitFor(page, "the browser's Back opens the quit dialog", async () => (await quitDialog()) === true, 5000);
  await page.keyboard.press('Escape');
  await waitFor(page, 'Escape closes the quit dialog', async () => (await quitDialog()) === false, 5000);
  check(new URL(page.url()).origin === origin && await page.evaluate(() => window.velmora.phase) === 'running',
        'Back and Escape keep the page and the game', page.url());
  await sleep(500);
  await shot(page, 'reload');

  // A second tab on the same save is refused with one line.
  const second = await phonePage(context);
  await second.goto(origin + '/', { waitUntil: 'load' });
  await waitFor(second, 'the second tab decides', () => second.evaluate(() => window.velmora.phase !== 'loading'), 20000);
  const phase = await second.evaluate(() => window.velmora.phase);
  const line = await second.evaluate(() => document.getElementById('message').textContent);
  check(phase === 'refused' && /already running in another tab/.test(line), 'a second tab is refused', `${phase}: ${line}`);
  check(!(await second.evaluate(() => !!(window.Module && Module.calledRun))), 'the second tab does not start the game');
  await shot(second, 'second-tab');
  await second.close();

  // Offline after the first visit: the service worker has every file.
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await waitFor(page, 'the game loads offline after the first visit', () => page.evaluate(() => window.velmora.firstFrameAt > 0), 60000);
  await page.setOfflineMode(false);
  await page.close();

  // The music when its file comes late: a first visit whose late pack is held back. The game's sound
  // output is listened to through an analyser on what reaches the speakers: after the first tap (which
  // lets the page make sound) the menu is silent while the music's file is missing, and plays once the
  // pack has come.
  lateHeld = true;
  const listening = await browser.createBrowserContext();
  const ear = await phonePage(listening);
  await ear.evaluateOnNewDocument(() => {
    const connect = AudioNode.prototype.connect;
    window.velmoraEars = [];
    AudioNode.prototype.connect = function (to, ...rest) {
      if (to instanceof AudioDestinationNode && !this.velmoraHeard) {
        this.velmoraHeard = true;
        const a = this.context.createAnalyser();
        a.fftSize = 2048;
        connect.call(this, a);
        window.velmoraEars.push(a);
      }
      return connect.call(this, to, ...rest);
    };
  });
  // The share of `ms` in 50 ms looks at which the output is louder than a whisper (RMS 0.005).
  const loudShare = (p, ms) => p.evaluate((ms) => new Promise((resolve) => {
    let looks = 0, loud = 0;
    const buf = new Float32Array(2048);
    const timer = setInterval(() => {
      looks++;
      for (const a of window.velmoraEars) {
        a.getFloatTimeDomainData(buf);
        let sum = 0;
        for (const v of buf) sum += v * v;
        if (Math.sqrt(sum / buf.length) > 0.005) { loud++; break; }
      }
    }, 50);
    setTimeout(() => { clearInterval(timer); resolve(looks ? loud / looks : 0); }, ms);
  }), ms);
  await ear.goto(origin + '/', { waitUntil: 'load' });
  await waitFor(ear, 'the page with its late pack held back reaches the menu', async () => (await sceneName(ear)) === 'mainmenu', 60000);
  await ear.touchscreen.tap(60, 420);  // beside the car, on no control
  await waitFor(ear, 'the first tap opens the sound output', () => ear.evaluate(() => window.velmoraEars.length > 0), 10000);
  await sleep(500);
  const silentLoud = await loudShare(ear, 1500);
  check(await ear.evaluate(() => window.velmora.lateFiles.length === 0) && silentLoud < 0.1,
        'without its file the menu is silent, and nothing fails', `${(silentLoud * 100).toFixed(0)} % loud; ${ear.logs.slice(-3).join(' | ')}`);
  releaseLate();
  lateHeld = false;
  await waitFor(ear, 'the held pack arrives', () => ear.evaluate(() => window.velmora.lateAt > 0), 30000);
  await sleep(500);
  const musicLoud = await loudShare(ear, 2000);
  console.log(`     the menu's sound output loud ${(silentLoud * 100).toFixed(0)} % of the time before the music's file, ${(musicLoud * 100).toFixed(0)} % after`);
  check(musicLoud > 0.8, 'the music starts once its file is there', `${(musicLoud * 100).toFixed(0)} % loud`);
  check(!ear.logs.some((l) => /bgmusic|explosion_|stays silent|plain shape/.test(l)), 'no late file was counted missing',
        ear.logs.filter((l) => /bgmusic|explosion_|stays silent|plain shape/.test(l)).join(' | '));
  await listening.close();

  // A notched phone: the page's insets (forced through the address, as CSS env() cannot be emulated)
  // become the game's safe area in canvas units (two per CSS pixel at 540x960).
  const notched = await browser.createBrowserContext();
  const notch = await phonePage(notched);
  await notch.goto(origin + '/?sw=0&safe=44,0,34,0', { waitUntil: 'load' });
  const wantSafe = JSON.stringify([0, 68, 1080, 1920 - 88 - 68]);
  await waitFor(notch, 'the safe area of a notched phone reaches the game',
    async () => JSON.stringify(await inspect(notch, 'safearea')) === wantSafe, 30000);
  await notched.close();

  // Device motion is read with iOS's signs on Apple's phones and tablets only (an iPad asking for the
  // desktop site says Macintosh, with a touch screen).
  const devices = await browser.createBrowserContext();
  const uaCases = [
    ['an iPhone', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1', 5, true],
    ['an iPad', 'Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1', 5, true],
    ['an iPad as a desktop', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15', 5, true],
    ['a Mac', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15', 0, false],
    ['an Android phone', phone.userAgent, 5, false],
  ];
  for (const [what, userAgent, touchPoints, ios] of uaCases) {
    const p = await devices.newPage();
    await p.emulate({ viewport: { ...phone.viewport, hasTouch: touchPoints > 0 }, userAgent });
    const c = await p.createCDPSession();
    await c.send('Emulation.setTouchEmulationEnabled', { enabled: touchPoints > 0, maxTouchPoints: touchPoints || 1 });
    p.logs = [];
    await p.goto(origin + '/?sw=0&mute=1', { waitUntil: 'load' });
    await waitFor(p, `${what}: the game starts`, async () => (await inspect(p, 'iossigns')) !== null, 30000);
    const got = await inspect(p, 'iossigns');
    check(got === ios, `${what}: device motion read with ${ios ? "iOS's" : 'the W3C'} signs`, `iOS signs: ${got}`);
    await p.close();
  }
  await devices.close();

  // Two thumbs on the arrows of the button preset, as real touches with two points: hold the left arrow,
  // add the right one, lift the right one while the left is still down: the car goes left, right, then
  // left again (the newest arrow held wins; lifting it gives the way back to the one still held).
  const thumbs = await browser.createBrowserContext();
  const two = await phonePage(thumbs);
  await two.goto(origin + '/?sw=0', { waitUntil: 'load' });
  await waitFor(two, 'a fresh page reaches the menu', async () => (await sceneName(two)) === 'mainmenu', 60000);
  // The middle of a UI entity in page pixels (the canvas fills the phone's 9:16 page).
  const centre = async (name) => {
    const r = await inspect(two, 'rect ' + name);
    const box = await two.evaluate(() => { const b = document.querySelector('canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
    return r && { x: box[0] + (r[0] + r[2] / 2) * box[2] / 1080, y: box[1] + (1920 - (r[1] + r[3] / 2)) * box[3] / 1920 };
  };
  const tapOn = async (name) => { const c = await centre(name); if (c) await two.touchscreen.tap(c.x, c.y); return !!c; };
  await tapOn('SettingsButton');
  await sleep(500);
  await tapOn('controlButtonsButton');
  await waitFor(two, 'the settings choose the buttons', async () => (await store(two)).controlpreset === 1, 5000);
  await tapOn('SettingsCloseButton');
  await sleep(500);
  await tapOn('PlayButton');
  await waitFor(two, 'a run with the buttons starts', async () => (await sceneName(two)) === 'game' && (await store(two)).playeralive === 1, 10000);
  await sleep(3000);  // the car's drive-in; the traffic starts at 6 s
  const left = await centre('LeftButton'), right = await centre('RightButton');
  const fingers = await two.createCDPSession();
  const touch = (type, points) => fingers.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const thumbL = { x: left.x, y: left.y, id: 1 }, thumbR = { x: right.x, y: right.y, id: 2 };
  const start = await carX(two);
  await touch('touchStart', [thumbL]);
  const xl = await waitFor(two, 'the left thumb steers left', async () => { const x = await carX(two); return x < start - 0.4 ? x : null; }, 3000);
  await touch('touchStart', [thumbL, thumbR]);
  const xr = await waitFor(two, 'the right thumb added steers right', async () => { const x = await carX(two); return x > (xl ?? start) + 0.4 ? x : null; }, 3000);
  // A touchEnd names the points that come off: the page sees the right finger end, the left one stay.
  await touch('touchEnd', [thumbR]);
  await waitFor(two, 'lifting the right thumb while the left is held steers left again', async () => { const x = await carX(two); return x < (xr ?? start) - 0.4 ? x : null; }, 3000);
  await touch('touchEnd', [thumbL]);
  await sleep(150);
  const xStop = await carX(two);
  await sleep(400);
  check(Math.abs((await carX(two)) - xStop) < 0.05, 'no thumb held: the car stands', `${xStop} then ${await carX(two)}`);
  // Two thumbs on one arrow, one lifted: the arrow is still held. From the right kerb, so that the car
  // has the whole road to go left on while it is watched.
  await touch('touchStart', [thumbR]);
  await waitFor(two, 'the car reaches the right kerb', async () => (await carX(two)) > 2.1, 3000);
  await touch('touchEnd', [thumbR]);
  await sleep(150);
  const thumbL2 = { x: left.x + 15, y: left.y, id: 3 };
  await touch('touchStart', [thumbL]);
  await touch('touchStart', [thumbL, thumbL2]);
  await touch('touchEnd', [thumbL2]);
  await sleep(100);  // the lift has reached the game
  const xa = await carX(two);
  await sleep(80);
  const xb = await carX(two);
  check(xb < xa - 0.2, 'a second thumb lifted from the held arrow leaves it held', `${xa} then ${xb}`);
  await touch('touchEnd', [thumbL]);
  await thumbs.close();

  // The screen reader's copy of the screen, in a profile of its own, through a tour of every screen
  // reached by the copy's own buttons (a click, Enter or Space, as a reader activates them): on each,
  // axe finds nothing to fault, the copy holds the controls and texts the game shows, with their labels,
  // each control is drawn on the canvas, and activating one opens what the game's control opens.
  const readerContext = await browser.createBrowserContext();
  const reader = await phonePage(readerContext);
  await reader.goto(origin + '/?sw=0&mute=1', { waitUntil: 'load' });
  await waitFor(reader, 'the reader\'s page reaches the menu', async () => (await sceneName(reader)) === 'mainmenu', 60000);
  // What the page's copy holds, as the reader meets it.
  const copy = () => reader.evaluate(() => [...document.querySelectorAll('#mirror-items > *')].map((el) => ({
    id: el.dataset.id, kind: el.tagName === 'P' ? 'text' : el.hasAttribute('aria-pressed') ? 'switch' : 'button',
    label: el.textContent, enabled: el.getAttribute('aria-disabled') !== 'true',
    on: el.hasAttribute('aria-pressed') ? el.getAttribute('aria-pressed') === 'true' : undefined,
    focusable: el.tagName === 'BUTTON' && el.tabIndex >= 0 })));
  const sameAsGame = async () => {
    const game = (await inspect(reader, 'mirror'))?.items ?? [];
    const page = await copy();
    const want = game.map((i) => ({ id: i.id, kind: i.kind, label: i.label, enabled: i.kind === 'text' ? true : i.enabled,
      on: i.kind === 'switch' ? i.on : undefined, focusable: i.kind !== 'text' }));
    return JSON.stringify(page) === JSON.stringify(want) ? page : null;
  };
  const labels = (items) => items.filter((i) => i.kind !== 'text').map((i) => i.label);
  const activate = async (id, how) => {
    if (how === 'click') return reader.evaluate((i) => document.querySelector(`#mirror-items [data-id="${i}"]`).click(), id);
    await reader.evaluate((i) => document.querySelector(`#mirror-items [data-id="${i}"]`).focus(), id);
    await reader.keyboard.press(how);
  };
  const active = async (name) => (await inspect(reader, 'entity ' + name))?.active === true;
  const menuControls = ['PLAY', 'DAILY ROAD', 'WATCH AD  +250 TOTALITY', 'FOLLOW US', 'GARAGE', 'STATISTICS', 'CREDITS', 'SETTINGS', 'BOARD'];
  const inRun = ['PAUSE', 'SOUND'];
  // [screen, the copy's control activated to reach it (or a key of the game's own), how, the controls
  // the screen shows, what must be open then]
  const tour = [
    ['menu', null, null, menuControls, 'MainMenuPanel'],
    ['garage', 'GarageButton', 'click', ['BACK', 'IN USE'], 'GaragePanel'],
    ['menu after the garage', 'GarageBackButton', 'Enter', menuControls, 'MainMenuPanel'],
    ['statistics', 'StatsButton', 'Space', ['BACK', 'WHAT ARE TOTALITY POINTS?'], 'StatsPanel'],
    ['the statistics\' explanation', 'AboutTotalityButton', 'Enter', ['CLOSE'], 'dismissCloudButton'],
    ['statistics again', 'dismissCloudButton', 'click', ['BACK', 'WHAT ARE TOTALITY POINTS?'], 'StatsPanel'],
    ['menu after the statistics', 'StatsBackButton', 'click', menuControls, 'MainMenuPanel'],
    ['credits', 'CreditsButton', 'Enter', ['BACK'], 'CreditsPanel'],
    ['menu after the credits', 'CreditsBackButton', 'Space', menuControls, 'MainMenuPanel'],
    ['settings', 'SettingsButton', 'click', ['TILT', 'BUTTONS', 'TOUCH', 'SOUND', 'SHOW TUTORIAL', 'REDUCE MOTION', 'VIBRATION', 'DONE'],
      'SettingsPanel'],
    ['menu after the settings', 'SettingsCloseButton', 'Space', menuControls, 'MainMenuPanel'],
    ['quit dialog', 'Escape', 'key', ['YES', 'NO'], 'quitDialog'],
    ['menu after the quit dialog', 'QuitNoButton', 'Enter', menuControls, 'MainMenuPanel'],
    ['a run', 'PlayButton', 'Enter', inRun, 'GamePanel'],
    ['pause', 'PauseButton', 'click', ['RESUME', 'MAIN MENU'], 'PausedPanel'],
    ['the run resumed', 'ResumeButton', 'Space', inRun, 'GamePanel'],
  ];
  const visitScreen = async (screen, controls) => {
    const page = await waitFor(reader, `${screen}: the page's copy holds what the game shows`, sameAsGame, 5000);
    check(JSON.stringify(labels(page ?? [])) === JSON.stringify(controls), `${screen}: the copy's controls are the screen's`,
          JSON.stringify(labels(page ?? [])));
    // Each control of the copy is drawn where a finger finds it on the canvas.
    const offCanvas = [];
    for (const item of (page ?? []).filter((i) => i.kind !== 'text')) {
      const r = await inspect(reader, 'rect ' + item.id);
      if (!r || r[0] + r[2] / 2 < 0 || r[0] + r[2] / 2 > 1080 || r[1] + r[3] / 2 < 0 || r[1] + r[3] / 2 > 1920) offCanvas.push(item.id);
    }
    check(offCanvas.length === 0, `${screen}: every control of the copy is on the canvas`, offCanvas.join(', '));
    const faults = await axeViolations(reader);
    check(faults.length === 0, `${screen}: axe finds no accessibility fault`, faults.join('; '));
  };
  for (const [screen, id, how, controls, open] of tour) {
    if (how === 'key') await reader.keyboard.press(id);
    else if (id) await activate(id, how);
    await waitFor(reader, `${screen}: ${id ? `${id} (${how}) opens ` : ''}${open}`, () => active(open), 10000);
    if (how === 'Enter' || how === 'Space') {
      // The reader's focus goes with it: to the same control, or the new screen's first.
      const focused = await reader.evaluate(() => document.activeElement?.dataset?.id ?? document.activeElement?.tagName);
      const first = (await copy()).find((i) => i.kind !== 'text');
      check(focused === id || focused === first?.id, `${screen}: the focus stays in the copy`, focused);
    }
    await visitScreen(screen, controls);
    if (screen === 'menu') {
      // The copy is written when the screen changes, not every frame; Tab walks its controls.
      const writes = await reader.evaluate(() => window.velmora.mirrorUpdates);
      await sleep(2000);
      const still = await reader.evaluate(() => window.velmora.mirrorUpdates);
      check(still === writes, 'a still menu leaves the copy alone', `${still - writes} writes in 2 s`);
      await reader.evaluate(() => document.querySelector('#mirror-items [data-id="PlayButton"]').focus());
      await reader.keyboard.press('Tab');
      check(await reader.evaluate(() => document.activeElement?.dataset?.id) === 'DailyRoadButton', 'Tab moves to the copy\'s next control',
            await reader.evaluate(() => document.activeElement?.outerHTML));
      await reader.evaluate(() => document.activeElement.blur());
    }
  }
  // The canvas is a labelled picture, and the copy carries the page's heading.
  check(await reader.evaluate(() => { const c = document.getElementById('canvas'); return c.getAttribute('role') === 'img' && !!c.getAttribute('aria-label'); }),
        'the canvas is a labelled picture');
  // The run ends in a crash: the game-over panel's controls.
  await waitFor(reader, 'the reader\'s run ends in a crash', async () => (await store(reader)).playeralive === 0, 180000);
  await waitFor(reader, 'game over: the panel is up', () => active('GameOverPanel'), 10000);
  await waitFor(reader, 'game over: the copy offers REPLAY', async () => (await copy()).some((i) => i.id === 'ReplayButton'), 10000);
  await visitScreen('game over', ['REPLAY', 'MAIN MENU']);
  // The same screen as a player without colour vision sees it (for looking at: the sprites' shades are
  // checked in the unit tests).
  await reader.cdp.send('Emulation.setEmulatedVisionDeficiency', { type: 'achromatopsia' });
  await shot(reader, 'gameover-achromatopsia');
  await reader.cdp.send('Emulation.setEmulatedVisionDeficiency', { type: 'none' });
  await activate('GameOverMenuButton', 'click');
  await waitFor(reader, 'game over: MAIN MENU in the copy goes back to the menu', async () => (await sceneName(reader)) === 'mainmenu', 20000);
  await readerContext.close();

  // A tall phone (412x915 CSS pixels, about 9:20): the game fills it, the world reaching above and below
  // the 9:16 canvas.
  const tallContext = await browser.createBrowserContext();
  const tall = await phonePage(tallContext);
  await tall.setViewport({ width: 412, height: 915, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await tall.goto(origin + '/?sw=0', { waitUntil: 'load' });
  await waitFor(tall, 'a tall phone reaches the menu', async () => (await sceneName(tall)) === 'mainmenu', 30000);
  await sleep(500);
  check(await colours(tall) > 200, 'the menu on a tall phone is not blank');
  await shot(tall, 'menu-412x915');
  await tallContext.close();

  // A scenario played by the page itself, in a separate profile so it has the save lock to itself.
  const other = await browser.createBrowserContext();
  const scripted = await phonePage(other);
  await scripted.goto(origin + '/?sw=0&script=scenarios/menu_play.scn', { waitUntil: 'load' });
  const tally = await waitFor(scripted, 'the scenario runs in the page',
    () => scripted.logs.find((l) => /^\d+ passed, \d+ failed$/.test(l)), 60000);
  check(tally && /^\d+ passed, 0 failed$/.test(tally), 'the page plays the scenario as the game does', tally);
  await other.close();

  // Storage that fails under a running game, in a profile of its own: the player is told in one line,
  // and the save reaches the database once it can.
  const troubled = await browser.createBrowserContext();
  const tp = await phonePage(troubled);
  await tp.goto(origin + '/?sw=0', { waitUntil: 'load' });
  await waitFor(tp, 'a fresh profile reaches the menu', async () => (await sceneName(tp)) === 'mainmenu', 60000);
  await waitFor(tp, 'its first saves reach IndexedDB', () => allSynced(tp), 10000);
  // 1. The storage is full: every write to IndexedDB throws QuotaExceededError.
  await tp.evaluate(() => {
    window.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  });
  await tp.touchscreen.tap(270, 568);  // PLAY: the run counts a game played, and the game saves
  await waitFor(tp, 'a save the full storage refuses is shown in one line', () => tp.evaluate(() => {
    const line = document.getElementById('notice');
    return /browser storage is full/.test(window.velmora.notice) && !!line && line.textContent === window.velmora.notice &&
      getComputedStyle(line).display !== 'none' && getComputedStyle(line).pointerEvents === 'none';
  }), 30000);
  await shot(tp, 'save-full');
  const playedBefore = (await store(tp)).stats_games_played;
  await tp.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
  await waitFor(tp, 'once there is room the save is written and the line goes',
    () => tp.evaluate(() => window.velmora.notice === '' && window.velmora.syncFailures === 0), 30000);
  // 2. The site's storage cleared while the game runs: its database handle dies; the next save opens
  // the database again and writes the whole folder.
  const reopenedBefore = await tp.evaluate(() => window.velmora.reopened);
  const tcdp = await tp.createCDPSession();
  await tcdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
  await sleep(300);
  await tp.evaluate(() => Module.velmoraSync());
  await waitFor(tp, 'after the storage is cleared the save reaches a reopened database',
    () => tp.evaluate(() => window.velmora.syncFailures === 0 && window.velmora.syncs === window.velmora.syncRequests &&
      indexedDB.databases().then((d) => d.some((x) => x.name === '/save'))), 30000);
  check(await tp.evaluate((n) => window.velmora.reopened > n, reopenedBefore), 'the dead database handle was replaced',
        `${await tp.evaluate(() => window.velmora.reopened)} reopenings`);
  await tp.reload({ waitUntil: 'load' });
  await waitFor(tp, 'the page reloads after the storage troubles', async () => (await sceneName(tp)) === 'mainmenu', 60000);
  check((await store(tp)).stats_games_played === playedBefore, 'the run played while the storage was full is in the save',
        `${playedBefore} played, ${(await store(tp)).stats_games_played} saved`);
  await tp.close();
  // 3. A real full storage, in a profile of its own: the origin's quota (DevTools) is less than it uses
  // from before the game starts (the browser trusts the room it found for a while). Chromium aborts
  // the write's transaction at its commit; the line says the storage is full, without waiting for a
  // watchdog, and the save is written once there is room.
  {
    const full = await browser.createBrowserContext();
    const fp = await phonePage(full);
    await fp.cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    await fp.goto(origin + '/?sw=0', { waitUntil: 'load' });
    await waitFor(fp, 'a game whose storage is full reaches the menu', async () => (await sceneName(fp)) === 'mainmenu', 60000);
    await waitFor(fp, 'a save the real quota refuses is shown as full storage', () => fp.evaluate(() =>
      /browser storage is full/.test(window.velmora.notice) && /^QuotaExceededError/.test(window.velmora.lastSyncError)), 10000);
    await fp.touchscreen.tap(270, 568);  // PLAY: a game played while nothing can be saved
    await waitFor(fp, 'the run starts', async () => (await store(fp)).stats_games_played === 1, 10000);
    await fp.cdp.send('Storage.overrideQuotaForOrigin', { origin });
    await waitFor(fp, 'once the quota has room the save is written and the line goes',
      () => fp.evaluate(() => window.velmora.notice === '' && window.velmora.syncFailures === 0 &&
        window.velmora.syncs === window.velmora.syncRequests), 30000);
    await fp.reload({ waitUntil: 'load' });
    await waitFor(fp, 'the page reloads after the full storage', async () => (await sceneName(fp)) === 'mainmenu', 60000);
    check((await store(fp)).stats_games_played === 1, 'the run played while the quota was full is in the save',
          `${(await store(fp)).stats_games_played} saved`);
    await full.close();
  }
  // 4. Another page of this site deletes the game's database, or opens a newer version of it: the game
  // lets it at once (its request is not left blocked), says so, and writes everything again, what it
  // makes after that too.
  const otherPage = await troubled.newPage();
  await otherPage.goto(origin + '/manifest.webmanifest', { waitUntil: 'load' });
  const takeOvers = [
    { what: 'deletes', act: () => otherPage.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.deleteDatabase('/save');
      const timer = setTimeout(() => resolve('no answer'), 5000);
      req.onblocked = () => { clearTimeout(timer); resolve('blocked'); };
      req.onsuccess = () => { clearTimeout(timer); resolve('done'); };
      req.onerror = () => { clearTimeout(timer); resolve('failed: ' + req.error); };
    })) },
    { what: 'upgrades', act: () => otherPage.evaluate(() => indexedDB.databases().then((dbs) => new Promise((resolve) => {
      const now = dbs.find((d) => d.name === '/save');
      const req = indexedDB.open('/save', (now ? now.version : 1) + 1);
      const timer = setTimeout(() => resolve('no answer'), 5000);
      req.onblocked = () => { clearTimeout(timer); resolve('blocked'); };
      req.onsuccess = () => { clearTimeout(timer); req.result.close(); resolve('done'); };
      req.onerror = () => { clearTimeout(timer); resolve('failed: ' + req.error); };
    }))) },
  ];
  for (const t of takeOvers) {
    const game = await phonePage(troubled);
    await game.goto(origin + '/?sw=0', { waitUntil: 'load' });
    await waitFor(game, `the game runs before another page ${t.what} its database`, async () => (await sceneName(game)) === 'mainmenu', 60000);
    await waitFor(game, `its saves reach IndexedDB before another page ${t.what} it`, () => allSynced(game), 10000);
    const outcome = await t.act();
    check(outcome === 'done', `another page ${t.what} the game's database without being kept waiting`, outcome);
    await waitFor(game, `the game says that another page ${t.what} its database`, () => game.evaluate(() =>
      window.velmora.handedOver > 0 && /^Another page of this site/.test(window.velmora.notice)), 5000);
    check(game.logs.some((l) => /^velmora: another page of this site/.test(l)), 'and says it in the console');
    await game.touchscreen.tap(270, 568);  // PLAY: progress made after the other page's change
    await waitFor(game, `after another page ${t.what} the database the game saves everything again`, () => game.evaluate(() =>
      window.velmora.syncFailures === 0 && window.velmora.syncs === window.velmora.syncRequests &&
      /it is saved again/.test(window.velmora.notice)), 20000);
    await shot(game, `save-${t.what === 'deletes' ? 'deleted' : 'upgraded'}`);
    const played = (await store(game)).stats_games_played;
    const stored = await otherPage.evaluate(() => new Promise((resolve) => {
      setTimeout(() => resolve('no answer'), 5000);
      const req = indexedDB.open('/save');
      req.onsuccess = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve('no files'); return; }
        const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/save.dat');
        get.onsuccess = () => { db.close(); resolve(get.result && get.result.contents ? 'saved' : 'no save'); };
        get.onerror = () => { db.close(); resolve('unreadable'); };
      };
      req.onerror = () => resolve('cannot open');
    }));
    check(stored === 'saved', `the save is in the database that another page ${t.what}`, stored);
    await game.reload({ waitUntil: 'load' });
    await waitFor(game, 'the game reloads', async () => (await sceneName(game)) === 'mainmenu', 60000);
    check((await store(game)).stats_games_played === played, `the run played after another page ${t.what} the database is in the save`,
          `${played} played, ${(await store(game)).stats_games_played} saved`);
    await game.close();
  }
  await otherPage.close();
  // 5. A damaged save and backup: the game starts afresh, and the player is told so in one line.
  const editor = await troubled.newPage();
  await editor.goto(origin + '/manifest.webmanifest', { waitUntil: 'load' });
  const damaged = await editor.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('/save');
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      const files = tx.objectStore('FILE_DATA');
      let n = 0;
      for (const name of ['/save/save.dat', '/save/save.bak']) {
        files.get(name).onsuccess = (e) => {
          const entry = e.target.result;
          if (!entry || !entry.contents) return;
          entry.contents = new TextEncoder().encode('not a save at all\n');
          entry.timestamp = new Date();
          files.put(entry, name);
          n++;
        };
      }
      tx.oncomplete = () => { db.close(); resolve(n); };
      tx.onerror = () => resolve(-1);
    };
    req.onerror = () => resolve(-1);
  }));
  check(damaged >= 1, 'the saved game could be damaged for the test', `${damaged} files`);
  await editor.close();
  const reopened = await phonePage(troubled);
  await reopened.goto(origin + '/?sw=0', { waitUntil: 'load' });
  await waitFor(reopened, 'a damaged save is shown in one line', () => reopened.evaluate(() =>
    /saved game was damaged; starting afresh/.test(window.velmora.notice) && !!document.getElementById('notice')), 60000);
  await waitFor(reopened, 'the game runs after a damaged save', async () => (await sceneName(reopened)) === 'mainmenu', 30000);
  await shot(reopened, 'save-damaged');
  await troubled.close();

  // A browser without Web Locks: the page's own lock in localStorage still refuses a second tab, and a
  // tab that closed gives the lock back.
  const lockless = await browser.createBrowserContext();
  const noLocks = async () => {
    const p = await phonePage(lockless);
    await p.evaluateOnNewDocument(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
    });
    await p.goto(origin + '/?sw=0', { waitUntil: 'load' });
    await waitFor(p, 'a tab without Web Locks decides', () => p.evaluate(() => window.velmora.phase !== 'loading'), 30000);
    return p;
  };
  const firstTab = await noLocks();
  check(await firstTab.evaluate(() => window.velmora.phase === 'running' && window.velmora.saveLock === 'page lock'),
        'without Web Locks the first tab takes the page lock', await firstTab.evaluate(() => JSON.stringify(window.velmora)));
  const secondTab = await noLocks();
  check(await secondTab.evaluate(() => window.velmora.phase === 'refused'), 'without Web Locks a second tab is refused',
        await secondTab.evaluate(() => window.velmora.phase));
  await secondTab.close();
  await firstTab.close();
  const thirdTab = await noLocks();
  check(await thirdTab.evaluate(() => window.velmora.phase === 'running'), 'a tab after the first one closed runs',
        await thirdTab.evaluate(() => window.velmora.phase));
  await lockless.close();


  // A user who prefers reduced motion: the page tells the game, and the crash is gentle and still.
  const calm = await browser.createBrowserContext();
  const gentle = await phonePage(calm);
  await gentle.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
  await gentle.goto(origin + '/?sw=0&script=inline/reduced_motion.scn', { waitUntil: 'load' });
  const calmTally = await waitFor(gentle, 'the reduced-motion scenario runs in the page',
    () => gentle.logs.find((l) => /^\d+ passed, \d+ failed$/.test(l)), 60000);
  check(calmTally && /^\d+ passed, 0 failed$/.test(calmTally), 'with reduced motion the crash neither shakes nor vibrates',
        `${calmTally}; ${gentle.logs.filter((l) => /FAIL|fail/.test(l)).slice(0, 3).join(' | ')}`);
  check((await gentle.evaluate(() => window.velmoraVibrations)).length === 0, 'with reduced motion the phone never vibrates');
  await calm.close();

  // The daily road of a fixed date, in a profile of its own: DAILY ROAD (under PLAY) starts it, the
  // crash shows the share line, SHARE copies it, and the next run of the day has the ghost.
  const dailyContext = await browser.createBrowserContext();
  const daily = await phonePage(dailyContext);
  await dailyContext.overridePermissions(origin, ['accelerometer', 'gyroscope', 'clipboard-read',
    'clipboard-write', 'clipboard-sanitized-write']);
  await daily.goto(origin + '/?sw=0&daily=2026-12-26', { waitUntil: 'load' });
  await waitFor(daily, 'the daily page reaches the menu', async () => (await sceneName(daily)) === 'mainmenu', 60000);
  const dailyLabel = (await inspect(daily, 'entity DailyRoadButtonText'))?.components?.find((c) => c.type === 'Text')?.fields?.text;
  check(dailyLabel === 'DAILY ROAD', 'the menu offers DAILY ROAD with no best yet', dailyLabel);
  await shot(daily, 'daily-menu');
  const textOf = async (name) => (await inspect(daily, 'entity ' + name))?.components?.find((c) => c.type === 'Text')?.fields?.text;
  // A tap on the middle of a UI entity, in page pixels (the canvas fills the phone's 9:16 page).
  const tapDaily = async (name) => {
    const r = await inspect(daily, 'rect ' + name);
    const box = await daily.evaluate(() => { const b = document.querySelector('canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
    if (r) await daily.touchscreen.tap(box[0] + (r[0] + r[2] / 2) * box[2] / 1080, box[1] + (1920 - (r[1] + r[3] / 2)) * box[3] / 1920);
    return !!r;
  };
  check(await tapDaily('DailyRoadButton'), 'DAILY ROAD is on the menu');
  await waitFor(daily, 'DAILY ROAD starts a daily run', async () => (await sceneName(daily)) === 'game' &&
    (await inspect(daily, 'entity DailyRun')) !== null, 10000);
  check(await daily.evaluate(() => window.velmora.keepStorage) === 'not asked', 'the save is not asked to be kept before a run ends');
  await waitFor(daily, 'the daily run ends in a crash', async () => (await store(daily)).playeralive === 0, 120000);
  const shareLine = await waitFor(daily, 'the game-over panel shows the share line', async () => {
    const t = await textOf('ShareLineText');
    return t && /^VELMORA DAILY 2026-12-26 · \d+$/.test(t) ? t : null;
  }, 5000);
  check(await textOf('DailyBestText') === 'NEW DAILY BEST', 'the first run of the day is its best');
  await waitFor(daily, 'the page asks the browser to keep the save once a run has ended',
    () => daily.evaluate(() => window.velmora.keepStorage !== 'not asked'), 5000);
  // The panel comes up a moment after the crash: tap once it is in place.
  await waitFor(daily, 'the game-over panel comes up', async () => (await inspect(daily, 'entity GameOverPanel'))
    ?.components?.find((c) => c.type === 'PanelArrival')?.fields?.offset === 0, 5000);
  check(await tapDaily('ShareButton'), 'SHARE is on the game-over panel');
  const shared = await waitFor(daily, 'SHARE hands the line to the page',
    () => daily.evaluate(() => window.velmora.lastShare), 5000);
  // The words, then a link to this very page that carries the run in its fragment.
  const linkStart = shareLine + ' ' + origin + '/#run=';
  check(shared && shared.text.startsWith(linkStart) && /^[A-Za-z0-9_-]+$/.test(shared.text.slice(linkStart.length)) &&
        shared.how === 'clipboard', 'the line with a link to the page itself is copied to the clipboard',
        JSON.stringify(shared));
  const clip = await daily.evaluate(() => navigator.clipboard.readText().catch((e) => 'unreadable: ' + e));
  check(clip === shared?.text, 'the clipboard holds the share line with its link', clip);
  // The page's own run, proven by its code: the native game replays it to the same score.
  if (process.env.VELMORA_NATIVE && shared?.text.startsWith(linkStart)) {
    let said;
    try {
      // (A folder of its own for the save folder --verify may keep the run's board in.)
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-verify-'));
      said = execFileSync(process.env.VELMORA_NATIVE, ['--verify', shared.text],
        { encoding: 'utf8', env: { ...process.env, HOME: home, XDG_DATA_HOME: home } }).trim();
    } catch (e) {
      said = `exit ${e.status}: ${e.stdout || ''}${e.stderr || ''}`;
    }
    check(said.startsWith('verified: ' + shareLine + ' ('), "the page's run verifies natively to its score", said);
  }
  await waitFor(daily, 'the copy is confirmed', async () => (await textOf('ShareConfirmText')) === 'COPIED TO THE CLIPBOARD', 3000);
  await shot(daily, 'daily-over');
  // REPLAY: the next run of the day shows the first one's ghost.
  await tapDaily('ReplayButton');
  await waitFor(daily, 'REPLAY starts the next daily run', async () => (await store(daily)).playeralive === 1 &&
    (await inspect(daily, 'entity DailyRun')) !== null, 10000);
  await daily.lean(-4);
  await waitFor(daily, 'the ghost of the best run drives beside the car',
    async () => (await inspect(daily, 'entity ghostCar'))?.active === true, 5000);
  // The first run kept to its lane; this one leans right, away from it.
  await waitFor(daily, 'the car leaves the ghost behind in its lane', async () => {
    const ghost = await inspect(daily, 'entity ghostCar');
    return ghost?.active && (await carX(daily)) > ghost.position[0] + 1;
  }, 10000);
  await shot(daily, 'daily-ghost');
  await daily.lean(0);
  await dailyContext.close();

  // Links that carry runs (codes the native autopilot made on 2026-12-26), in a profile of their own, on a
  // 4x slower CPU: the page verifies each before the game starts, showing how far it is, then shows the
  // run; RACE THIS GHOST drives the run's road with its ghost, and the day's board ranks the links opened.
  const proofs = (process.env.VELMORA_PROOFS || '').trim().split(/\s+/).filter(Boolean)
    .map((p) => p.split(':')).map(([score, ticks, code]) => ({ score: Number(score), ticks: Number(ticks), code }));
  check(proofs.length >= 2 && proofs[0].score !== proofs[1].score, 'two native runs of different scores to open', process.env.VELMORA_PROOFS?.slice(0, 100));
  if (proofs.length >= 2) {
    const linkContext = await browser.createBrowserContext();
    const openLink = async (fragment) => {
      const p = await phonePage(linkContext);
      await p.cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      await p.goto(origin + '/?sw=0&mute=1#run=' + fragment, { waitUntil: 'load' });
      await waitFor(p, 'an opened link reaches the menu', async () => (await sceneName(p)) === 'mainmenu', 90000);
      await p.cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      // The menu's first frame shows the run screen.
      await waitFor(p, 'the opened run is shown', async () => (await inspect(p, 'entity RunScreen'))?.active === true, 10000);
      p.textOf = async (name) => (await inspect(p, 'entity ' + name))?.components?.find((c) => c.type === 'Text')?.fields?.text;
      p.shown = async (name) => (await inspect(p, 'entity ' + name))?.active === true;
      p.tap = async (name) => {
        const r = await inspect(p, 'rect ' + name);
        const box = await p.evaluate(() => { const b = document.querySelector('canvas').getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; });
        if (r) await p.touchscreen.tap(box[0] + (r[0] + r[2] / 2) * box[2] / 1080, box[1] + (1920 - (r[1] + r[3] / 2)) * box[3] / 1920);
        return !!r;
      };
      return p;
    };
    const [a, b] = proofs;
    let p = await openLink(a.code);
    const v = await p.evaluate(() => ({ steps: window.velmora.startSteps, verifying: window.velmora.verifying, done: window.velmora.verifiedAt }));
    const verify = v.steps.find((st) => st.name === 'verify');
    check(!!verify && v.verifying.length > 0 && v.done > 0, 'the page shows "VERIFYING A RUN… N %" while it replays the run', JSON.stringify(v.verifying));
    if (verify && v.done > 0) {
      const secs = (v.done - verify.at) / 1000;
      console.log(`figures: verifying a run in the page on a 4x slower CPU: ${secs.toFixed(2)} s for ${a.ticks} ticks ` +
        `(${(a.ticks / 3600).toFixed(1)} minutes of driving): ${(secs * 10800 / a.ticks).toFixed(2)} s for 3 minutes (target ≤ 1 s)`);
    }
    check(await p.textOf('RunVerdictText') === 'VERIFIED', 'a sound link is VERIFIED', await p.textOf('RunVerdictText'));
    check(await p.textOf('RunDateText') === '2026-12-26', 'with its date', await p.textOf('RunDateText'));
    check(await p.textOf('RunScoreText') === String(a.score), 'and its score', await p.textOf('RunScoreText'));
    await shot(p, 'run-verified');
    check(await p.tap('RaceGhostButton'), 'RACE THIS GHOST is on the run screen');
    await waitFor(p, 'RACE THIS GHOST starts the daily road of the run', async () => (await sceneName(p)) === 'game' &&
      (await inspect(p, 'entity DailyRun')) !== null, 10000);
    await waitFor(p, 'the run\'s ghost drives on the road', async () => (await inspect(p, 'entity ghostCar'))?.active === true, 10000);
    await shot(p, 'run-race');
    await p.close();

    p = await openLink(b.code);
    check(await p.textOf('RunVerdictText') === 'VERIFIED', 'a second link is VERIFIED too');
    const [hi, lo] = a.score > b.score ? [a, b] : [b, a];
    const rows = [await p.textOf('BoardRowText0'), await p.textOf('BoardRowText1')];
    check(rows[0] === '1.  ' + hi.score && rows[1] === '2.  ' + lo.score && !(await p.shown('BoardRowText2')),
      'the day\'s board ranks the two links opened', JSON.stringify(rows));
    await shot(p, 'run-board');
    await p.close();

    // A damaged link: NOT VERIFIED, no score, nothing to race, the board unchanged.
    p = await openLink(a.code.slice(0, 60) + (a.code[60] === 'A' ? 'B' : 'A') + a.code.slice(61));
    check(await p.textOf('RunVerdictText') === 'NOT VERIFIED', 'a damaged link is NOT VERIFIED', await p.textOf('RunVerdictText'));
    check(!(await p.shown('RunScoreText')) && !(await p.shown('RaceGhostButton')), 'and shows no score and nothing to race');
    await shot(p, 'run-not-verified');
    await p.close();
    // The board is as it was, and a link opened again is on it once.
    p = await openLink(b.code);
    check(await p.textOf('BoardRowText0') === '1.  ' + hi.score && await p.textOf('BoardRowText1') === '2.  ' + lo.score &&
      !(await p.shown('BoardRowText2')), 'the board is as it was, the link opened again on it once');
    await p.close();
    await linkContext.close();
  }

  // A run played as a mid-range phone: figures, not checks (speed goals are held by benchmarks, and this
  // machine's load moves them), each from a page of its own without the WebGL counting above (it costs
  // the frames time of its own). First in this browser, which composites in software (--disable-gpu):
  // it reads every WebGL frame back to the page's thread, which no phone does.
  const runFrames = async (p) => {
    await p.goto(origin + '/?sw=0&mute=1', { waitUntil: 'load' });
    const end = Date.now() + 60000;
    while ((await sceneName(p)) !== 'mainmenu' && Date.now() < end) await sleep(200);
    await sleep(500);
    await p.touchscreen.tap(270, 545);
    while ((await store(p)).playeralive !== 1 && Date.now() < end) await sleep(200);
    return throttledFrames(p, 5, 2);
  };
  {
    // The pages of the checks above are done: closed, none of them draws beside the measured one (all
    // share the browser's GPU process, which every page's frame waits for here).
    for (const p of await browser.pages()) await p.close().catch(() => {});
    const runContext = await browser.createBrowserContext();
    const frames = await runFrames(await phonePage(runContext));
    console.log(`figures: a run on a 4x slower CPU: ${frames.fps.toFixed(1)} fps, ${frames.over} of ${frames.frames} ` +
      `frames over 20 ms (target: 60 fps, at most 1 % over 20 ms)`);
    await runContext.close();
  }
  // Then with the browser compositing on its (software) GPU, as a phone's browser does, from a browser of
  // its own.
  const gpuProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-chromium-gpu-'));
  try {
    const gpuBrowser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: gpuProfile,
      protocolTimeout: 120000, args: args.filter((a) => a !== '--disable-gpu' && !a.startsWith('--user-data-dir'))
        .concat([`--user-data-dir=${gpuProfile}`]) });
    try {
      const g = await runFrames(await phonePage(gpuBrowser.defaultBrowserContext()));
      console.log(`figures: a run on a 4x slower CPU composited on the GPU (as on a phone): ${g.fps.toFixed(1)} fps, ${g.over} of ${g.frames} ` +
        `frames over 20 ms (target: 60 fps, at most 1 % over 20 ms)`);
    } finally {
      await gpuBrowser.close().catch(() => {});
    }
  } catch (e) {
    console.log(`figures: a run on a 4x slower CPU composited on the GPU: not measured (${e.message})`);
  } finally {
    fs.rmSync(gpuProfile, { recursive: true, force: true });
  }
  exitCode = failed === 0 ? 0 : 1;
} catch (e) {
  check(false, 'the browser test ran to its end', e.stack || String(e));
} finally {
  await browser.close().catch(() => {});
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`web browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? exitCode : 1);
