// The page around the game: checks what the browser can do, shows the loading bar, takes the save's
// lock, mounts the save folder from IndexedDB, starts the game, and passes the page's events on to it
// (going to the background, Back, first-tap permissions, the safe area, the wake lock), shares the daily
// road's line and asks the browser to keep the save.
'use strict';

(function () {
  const overlay = document.getElementById('overlay');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  const canvas = document.getElementById('canvas');
  const params = new URLSearchParams(location.search);
  // Nothing the game draws before its first picture is meant to be seen (its start warms the renderer
  // up with invisible draws): until then the browser leaves the canvas out of the page's frames. A
  // browser drawing the page in software would otherwise copy the canvas out of WebGL every time.
  canvas.style.visibility = 'hidden';

  // What the page shows about itself, for people and for the browser test.
  const state = (window.velmora = {
    phase: 'loading',   // loading, running, refused, failed, closed
    syncs: 0,           // saves written to IndexedDB so far
    syncRequests: 0,    // saves asked for so far
    lastSyncError: '',
    syncFailures: 0,    // syncs that failed in a row (each is tried again)
    reopened: 0,        // times the database was opened again (after a failed sync, or closed under the page)
    handedOver: 0,      // times another page of the site deleted or upgraded the database under the game
    notice: '',         // the one line shown over the game now ('' for none)
    saveLock: '',       // how this page holds the save: 'web locks' or 'page lock'
    firstFrameAt: 0,    // performance.now() of the first frame drawn
    wakeLock: false,      // the screen is held awake now
    wakeWanted: false,    // the game asks for it (a run is going)
    motionPermission: 'not asked',
    lastShare: null,      // the last line shared: { text, how: 'share sheet' | 'clipboard' | 'failed' }
    keepStorage: 'not asked',  // navigator.storage.persist(): not asked, asked, granted, refused, unavailable
    startSteps: [],       // the game's start, step by step: { name, ownTask } (see velmoraStartStep below)
    verifying: [],        // the percentages the start's replay of an opened run showed
    verifiedAt: 0,        // performance.now() when that replay was done
    lateFiles: [],        // the files that followed the first frame, once written where the game reads them
    lateAt: 0,            // performance.now() when they were
    lateTries: 0,         // downloads of them tried
  });

  function show(text, isError) {
    overlay.classList.remove('hidden');
    overlay.classList.toggle('error', !!isError);
    message.textContent = text;
  }
  function fail(text) {
    state.phase = 'failed';
    show(text, true);
  }

  // One unobtrusive line at the bottom of the screen, over the game, that never takes a tap: the save
  // could not be written, or a damaged save was found. `kind` says which; the save's line goes when a
  // save works again, the damaged save's after a while.
  const notices = {};
  let noticeLine = null;
  function notice(kind, text, seconds) {
    if (text) notices[kind] = text; else delete notices[kind];
    if (seconds) setTimeout(function () { if (notices[kind] === text) notice(kind, ''); }, seconds * 1000);
    const shown = notices.save || notices.storage || notices.damaged || notices.run || '';
    state.notice = shown;
    if (!noticeLine) {
      if (!shown) return;
      noticeLine = document.createElement('div');
      noticeLine.id = 'notice';
      noticeLine.setAttribute('role', 'status');
      noticeLine.style.cssText = 'position:fixed;left:0;right:0;bottom:calc(var(--safe-bottom) + 6px);' +
        'margin:0 auto;width:max-content;max-width:92vw;padding:4px 10px;border-radius:6px;' +
        'background:rgba(16,19,28,0.8);color:#ffd7a8;font-size:13px;text-align:center;pointer-events:none;' +
        'white-space:nowrap;overflow:hidden;text-overflow:ellipsis;';
      document.body.appendChild(noticeLine);
    }
    noticeLine.textContent = shown;
    noticeLine.style.display = shown ? '' : 'none';
  }
  // The game's own line about the save it found damaged (it starts from the backup, or from nothing).
  function gameSaid(line) {
    if (!/^velmora: save file .*damaged/.test(line)) return;
    notice('damaged', /restored from backup/.test(line)
      ? 'The saved game was damaged; the save before it was restored.'
      : 'The saved game was damaged; starting afresh (a copy is kept).',
    20);
  }

  // --- what the browser must have -------------------------------------------------------------------
  // The browser decodes the game's pictures (WebP) itself.
  if (typeof createImageBitmap !== 'function') {
    fail('VELMORA cannot run in this browser: it cannot decode the game\'s pictures. Try a current Chrome, Firefox or Safari.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('VELMORA cannot run in this browser: it has no WebAssembly. Try a current Chrome, Firefox or Safari.');
    return;
  }
  // Whether WebGL really starts is known only when the game makes its context (a trial context here
  // would cost as much again on the page's first task): the game says so through velmoraNoGraphics.
  const noGraphics = 'VELMORA cannot run in this browser: WebGL (graphics) is off or missing. Turn on hardware acceleration or try another browser.';
  if (typeof WebGLRenderingContext === 'undefined') {
    fail(noGraphics);
    return;
  }

  // --- the game's command line from the address (only these parameters, only these forms) -----------
  // A scenario runs in a fresh folder of its own; play uses the saved game.
  const args = [];
  const seed = params.get('seed');
  if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push('--seed', seed);
  if (params.get('mute') === '1') args.push('--mute');
  // The daily road of a given date (UTC) instead of today's.
  const daily = params.get('daily');
  if (daily !== null && /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(daily)) args.push('--daily', daily);
  // A run's code in the fragment (#run=CODE, which no web host sees) is verified before the game starts
  // and shown in its menu; only base64url of at most a code's length is passed on (the game checks the rest).
  const maxCode = 600000;
  const openRun = (/(?:^#|&)run=([A-Za-z0-9_-]+)/.exec(location.hash) || [])[1];
  if (openRun && openRun.length <= maxCode) args.push('--open', openRun);
  // The share line's link opens this very page.
  if (/^https?:$/.test(location.protocol)) args.push('--set', 'share.page=' + location.origin + location.pathname);
  // A scenario from this site, played by the page's game (tests drive the real page this way). The page
  // cannot wait inside a call, so the script runs through in one go: the tally goes to the console and
  // the canvas keeps its last frame.
  const script = params.get('script');
  const scriptOk = script !== null && /^[A-Za-z0-9_][A-Za-z0-9_./-]*\.scn$/.test(script) && !script.includes('..');
  if (script !== null && !scriptOk) {
    fail('The script "' + script + '" is not a scenario file of this site (NAME.scn, a relative path).');
    return;
  }

  // --- saving: the save folder lives in IndexedDB ---------------------------------------------------
  // One write to IndexedDB at a time; a request during one is served right after it, so the last
  // flushed state always reaches the database. A write that fails (storage full, the database deleted
  // under the page) is tried again with the database opened afresh: at once, then every few seconds
  // with one line on the screen, until one works. A write the browser never answers counts as failed.
  let syncing = false, syncAgain = false, retryTimer = 0;
  // The running sync's answer, for what the database says outside the calls that sync makes (a
  // transaction the browser aborts at its commit).
  let answerSync = null;
  function sync() {
    state.syncRequests++;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    const upTo = state.syncRequests;
    let answered = false;
    const watchdog = setTimeout(function () { done(new Error('the browser storage did not answer')); }, 15000);
    answerSync = done;
    function done(err) {
      if (answered) return;
      answered = true;
      if (answerSync === done) answerSync = null;
      clearTimeout(watchdog);
      syncing = false;
      if (err) saveFailed(err);
      else saved(upTo);
      if (syncAgain) { syncAgain = false; state.syncRequests--; sync(); }
    }
    try { Module.FS.syncfs(false, done); } catch (e) { done(e); }
  }
  function saved(upTo) {
    state.syncs = upTo;
    state.lastSyncError = '';
    state.syncFailures = 0;
    notice('save', '');
    if (handOver && upTo >= handOverSync) {
      console.log('velmora: the save is written again to the browser storage');
      notice('storage', handOver + '; it is saved again.', 10);
      handOver = '';
    }
  }
  function saveFailed(err) {
    const name = (err && err.name) || 'Error';
    state.lastSyncError = name + ': ' + ((err && err.message) || String(err));
    state.syncFailures++;
    console.error('velmora: the save could not be written to the browser storage (' + state.lastSyncError + ')');
    // A handle to a database that was deleted or closed stays dead: the next write opens it again.
    const dbs = Module.IDBFS && Module.IDBFS.dbs;
    if (dbs) {
      for (const k of Object.keys(dbs)) { try { dbs[k].close(); } catch { /* gone already */ } delete dbs[k]; }
    }
    if (state.syncFailures > 1) {
      notice('save', name === 'QuotaExceededError'
        ? 'Progress not saved: this site\'s browser storage is full. Still trying…'
        : 'Progress not saved in this browser (' + name + '). Still trying…');
    }
    if (!retryTimer) {
      retryTimer = setTimeout(function () { retryTimer = 0; if (state.syncFailures) sync(); },
                              state.syncFailures > 1 ? 5000 : 0);
    }
  }
  // The save folder's database, opened by the page rather than by the runtime's file system (which
  // keeps the connection in IDBFS.dbs and otherwise never lets go of it):
  //  - another page of this site that deletes or upgrades the database is not kept waiting: the game
  //    closes its connection at once, opens the database again after that page is done and writes the
  //    whole save folder to it, and says so on the screen and in the console;
  //  - a transaction that the browser aborts (a full storage is reported so, at its commit) or one of
  //    whose requests fails answers the running sync with the browser's own reason.
  let handOver = '', handOverSync = 0;  // what happened, and the sync that writes everything again
  function openSaveDatabase(IDBFS, name, callback) {
    if (IDBFS.dbs[name]) { callback(null, IDBFS.dbs[name]); return; }
    // version 0: the database's version as it is (another page upgraded it past the game's).
    const open = function (version) {
      let req;
      try { req = version ? indexedDB.open(name, version) : indexedDB.open(name); } catch (e) { callback(e); return; }
      req.onupgradeneeded = function () {
        const db = req.result;
        const files = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
          ? req.transaction.objectStore(IDBFS.DB_STORE_NAME) : db.createObjectStore(IDBFS.DB_STORE_NAME);
        if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = function () {
        const db = req.result;
        if (!db.objectStoreNames.contains(IDBFS.DB_STORE_NAME) ||
            !db.transaction(IDBFS.DB_STORE_NAME).objectStore(IDBFS.DB_STORE_NAME).indexNames.contains('timestamp')) {
          // Upgraded by someone else into a database without the game's files: one version more makes them.
          const next = db.version + 1;
          db.close();
          open(next);
          return;
        }
        adopt(IDBFS, name, db);
        callback(null, db);
      };
      req.onerror = function (e) {
        e.preventDefault();
        if (version && req.error && req.error.name === 'VersionError') open(0);
        else callback(req.error || new Error('the browser storage cannot be opened'));
      };
    };
    open(IDBFS.DB_VERSION);
  }
  let opened = false;
  function adopt(IDBFS, name, db) {
    if (opened) state.reopened++;
    opened = true;
    IDBFS.dbs[name] = db;
    const forget = function () { if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name]; };
    db.onclose = forget;  // closed by the browser (the site's storage cleared)
    db.onversionchange = function (e) {
      db.close();
      forget();
      state.handedOver++;
      handOver = e.newVersion === null ? 'Another page of this site deleted the saved game'
        : 'Another page of this site changed the saved game\'s storage';
      console.warn('velmora: another page of this site ' + (e.newVersion === null ? 'deletes' : 'upgrades') +
        ' the save\'s browser storage; the game lets it and writes the whole save again');
      notice('storage', handOver + '; saving it again…');
      sync();  // its database opens in the browser's queue, after that page is done
      handOverSync = state.syncRequests;
    };
    const transaction = db.transaction;
    db.transaction = function () {
      const answer = answerSync;
      let tx;
      try {
        tx = transaction.apply(db, arguments);
      } catch (e) {
        if (answer) answer(e);
        throw e;
      }
      const failed = function (err) {
        if (answer) answer(err || new DOMException('The browser gave up writing the save.', 'AbortError'));
      };
      tx.addEventListener('abort', function () { failed(tx.error); });
      tx.addEventListener('error', function (e) { failed(e.target && e.target.error); });
      return tx;
    };
  }

  function background() {
    if (state.phase !== 'running') return;
    if (Module._velmora_web_background) Module._velmora_web_background();  // flushes; the game asks for the sync
    sync();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') background();
    else if (wakeWanted) takeWakeLock();
  });
  window.addEventListener('pagehide', background);

  // --- the safe area --------------------------------------------------------------------------------
  // CSS pixels of the screen edges covered by notches and bars; ?safe=top,right,bottom,left overrides
  // them (for trying a notched layout on a desktop browser).
  let forcedInsets = null;
  const safe = params.get('safe');
  if (safe && /^\d{1,3}(,\d{1,3}){3}$/.test(safe)) forcedInsets = safe.split(',').map(Number);
  function insets() {
    if (forcedInsets) return forcedInsets;
    const cs = getComputedStyle(document.documentElement);
    return ['--safe-top', '--safe-right', '--safe-bottom', '--safe-left'].map(function (n) {
      return parseFloat(cs.getPropertyValue(n)) || 0;
    });
  }

  // --- wake lock ------------------------------------------------------------------------------------
  let wakeWanted = false, wakeSentinel = null;
  function takeWakeLock() {
    if (!('wakeLock' in navigator) || wakeSentinel || document.visibilityState !== 'visible') return;
    navigator.wakeLock.request('screen').then(function (s) {
      wakeSentinel = s;
      state.wakeLock = true;
      s.addEventListener('release', function () { wakeSentinel = null; state.wakeLock = false; });
      if (!wakeWanted) s.release();
    }, function () { /* refused (no user gesture yet, or battery saver): the screen may dim */ });
  }
  function setWakeLock(on) {
    wakeWanted = state.wakeWanted = !!on;
    if (wakeWanted) takeWakeLock();
    else if (wakeSentinel) wakeSentinel.release();
  }

  // --- first tap: full screen, portrait, motion permission ------------------------------------------
  let firstTapDone = false;
  function firstTap() {
    if (firstTapDone) return;
    firstTapDone = true;
    const el = document.documentElement;
    const fs = el.requestFullscreen || el.webkitRequestFullscreen;
    if (fs && !document.fullscreenElement && params.get('fullscreen') !== '0') {
      try {
        const p = fs.call(el, { navigationUI: 'hide' });
        if (p && p.then) p.then(function () {
          if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
        }, function () {});
      } catch { /* not allowed here */ }
    }
    // iOS asks once, inside a gesture, before it sends any motion.
    if (typeof DeviceMotionEvent !== 'undefined' && typeof DeviceMotionEvent.requestPermission === 'function') {
      state.motionPermission = 'asked';
      DeviceMotionEvent.requestPermission().then(function (r) { state.motionPermission = r; },
                                                  function (e) { state.motionPermission = 'error: ' + e; });
    }
    if (wakeWanted) takeWakeLock();
  }
  window.addEventListener('touchend', firstTap, { passive: true });
  window.addEventListener('mouseup', firstTap);
  window.addEventListener('keyup', firstTap);
  // No page scrolling, pinch zoom, double-tap zoom or long-press menus on the game.
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, { passive: false });
  document.addEventListener('gesturestart', function (e) { e.preventDefault(); });
  document.addEventListener('dblclick', function (e) { e.preventDefault(); });

  // --- the browser's Back button is the game's back key ---------------------------------------------
  function armBack() { history.pushState({ velmora: true }, ''); }
  window.addEventListener('popstate', function () {
    if (state.phase !== 'running') return;
    armBack();
    if (Module._velmora_web_back) Module._velmora_web_back();
  });

  // --- sharing the daily road's line ----------------------------------------------------------------
  // A phone's share sheet where there is one (a touch screen), the clipboard otherwise or when the sheet
  // fails; the game is told how it went (1 shared, 2 copied, 0 failed). The game calls this right after
  // the player's tap, so the browser still counts it as the player's gesture.
  function share(text) {
    const settle = function (how) {
      state.lastShare = { text: text, how: how === 1 ? 'share sheet' : how === 2 ? 'clipboard' : 'failed' };
      if (Module._velmora_web_share_settled) Module._velmora_web_share_settled(how);
    };
    const copy = function () {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(text).then(function () { settle(2); }, function () { settle(0); });
      } else {
        settle(0);
      }
    };
    const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    if (touch && navigator.share) {
      navigator.share({ text: text }).then(function () { settle(1); }, function (e) {
        if (e && e.name === 'AbortError') settle(0);  // the player closed the sheet
        else copy();
      });
    } else {
      copy();
    }
    return true;
  }

  // --- opening a run's code anew (a run of the board, a paste) ----------------------------------------
  // The game verifies a code before its session opens, so the page starts again with the code in its
  // address once the save has reached the database. `text` null: the clipboard's text (the player's tap
  // lets the page read it), or what the player types when the browser will not tell.
  function whenSynced(next) {
    sync();
    const started = performance.now();
    const wait = function () {
      if ((!syncing && !syncAgain) || performance.now() - started > 5000) next();
      else setTimeout(wait, 30);
    };
    wait();
  }
  let reopening = false;
  function openCode(text) {
    if (reopening) return;
    const t = String(text || '').trim();
    const code = (/(?:^|[#&\s])run=([A-Za-z0-9_-]+)/.exec(t) || [])[1] || (/^[A-Za-z0-9_-]+$/.test(t) ? t : '');
    if (!code || code.length > maxCode) {
      notice('run', 'That is not a run\'s code or link.', 5);
      return;
    }
    reopening = true;
    whenSynced(function () {
      location.hash = 'run=' + code;
      location.reload();
    });
  }
  function openRunAnew(code) {
    if (code !== null) { openCode(code); return; }
    const ask = function () {
      const typed = window.prompt('Paste a run\'s link or code');
      if (typed) openCode(typed);
    };
    if (navigator.clipboard && navigator.clipboard.readText) {
      navigator.clipboard.readText().then(function (t) { if (t) openCode(t); else ask(); }, ask);
    } else {
      ask();
    }
  }
  // A run's link opened in this tab while the game runs (only the fragment changed): the same.
  window.addEventListener('hashchange', function () {
    const code = (/(?:^#|&)run=([A-Za-z0-9_-]+)/.exec(location.hash) || [])[1];
    if (state.phase === 'running' && code && code !== openRun) openCode(code);
  });

  // --- keeping the save -------------------------------------------------------------------------------
  // Once a run has been played the save is worth keeping: the browser is asked once not to clear the
  // game's storage by itself (Safari does after seven days without it). A refusal changes nothing.
  function keepStorage() {
    if (state.keepStorage !== 'not asked') return;
    if (!navigator.storage || !navigator.storage.persist) { state.keepStorage = 'unavailable'; return; }
    state.keepStorage = 'asked';
    navigator.storage.persisted().then(function (already) {
      return already || navigator.storage.persist();
    }).then(function (granted) {
      state.keepStorage = granted ? 'granted' : 'refused';
    }, function () { state.keepStorage = 'refused'; });
  }

  // --- what a screen reader reads -------------------------------------------------------------------
  // The game hands over the controls and texts of its screen whenever they change (velmoraMirror): the
  // page keeps them as real elements in #mirror, out of sight but not out of the reader's reach, in the
  // order they are drawn. Activating one of its buttons (a click, Enter or Space) presses the game's own
  // control. The elements are made again only when the screen's set of items changes; otherwise only
  // what changed in them is written.
  const mirrorList = document.getElementById('mirror-items');
  let mirrorShape = null;
  state.mirrorUpdates = 0;  // times the copy was written (the tests check it does not follow every frame)
  function fillMirrored(el, item) {
    if (el.textContent !== item.label) el.textContent = item.label;
    if (item.kind === 'text') return;
    if (item.enabled) el.removeAttribute('aria-disabled'); else el.setAttribute('aria-disabled', 'true');
    if (item.kind === 'switch') el.setAttribute('aria-pressed', item.on ? 'true' : 'false');
  }
  function showMirror(json) {
    let items;
    try { items = JSON.parse(json).items; } catch { return; }
    if (!Array.isArray(items)) return;
    state.mirrorUpdates++;
    const shape = items.map(function (i) { return i.kind + ' ' + i.id; }).join('\n');
    if (shape !== mirrorShape) {
      mirrorShape = shape;
      const had = mirrorList.contains(document.activeElement) ? document.activeElement.dataset.id : null;
      const made = items.map(function (item) {
        const el = document.createElement(item.kind === 'text' ? 'p' : 'button');
        if (item.kind !== 'text') el.type = 'button';
        el.dataset.id = item.id;
        return el;
      });
      mirrorList.replaceChildren.apply(mirrorList, made);
      // The reader stays where it was, or moves to the new screen's first control.
      if (had !== null) {
        const again = made.find(function (el) { return el.dataset.id === had; }) ||
          made.find(function (el) { return el.tagName === 'BUTTON'; });
        if (again) again.focus();
      }
    }
    items.forEach(function (item, k) { fillMirrored(mirrorList.children[k], item); });
  }
  mirrorList.addEventListener('click', function (e) {
    const b = e.target.closest('button');
    if (!b || b.getAttribute('aria-disabled') === 'true' || state.phase !== 'running') return;
    Module.ccall('velmora_web_press', 'number', ['string'], [b.dataset.id]);
  });
  // The game reads the keyboard on the whole window and keeps the browser from acting on Tab: the page's
  // own focus moves with Tab, and Enter and Space on the copy's buttons are theirs.
  const ownKeys = function (e) {
    if (e.key === 'Tab' || ((e.key === 'Enter' || e.key === ' ') && mirrorList.contains(e.target))) e.stopPropagation();
  };
  for (const type of ['keydown', 'keypress', 'keyup']) window.addEventListener(type, ownKeys, true);

  let lastProgress = 0;
  function progress(done, total) {
    const f = total > 0 ? Math.min(1, done / total) : 0;
    if (f < lastProgress) return;
    lastProgress = f;
    fill.style.width = (f * 100).toFixed(1) + '%';
  }

  var Module = (window.Module = {
    canvas: canvas,
    arguments: [],
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); gameSaid(t); },
    setStatus: function (t) {
      // The data packager reports "Downloading data... (done/total)".
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(t || '');
      if (m) progress(Number(m[1]), Number(m[2]));
    },
    onAbort: function (what) { fail('VELMORA stopped: ' + what + '. Reload the page to try again.'); },
    preRun: [function () {
      Module.FS.mkdir('/save');
      const IDBFS = Module.IDBFS;
      IDBFS.getDB = function (name, callback) { openSaveDatabase(IDBFS, name, callback); };
      Module.FS.mount(IDBFS, {}, '/save');
      Module.addRunDependency('velmora-save');
      let read = false;
      answerSync = function (err) {
        if (read) return;
        read = true;
        answerSync = null;
        if (err) console.error('velmora: the saved game could not be read from the browser storage (' + err + ')');
        Module.removeRunDependency('velmora-save');
      };
      Module.FS.syncfs(true, answerSync);
    }],
    onRuntimeInitialized: function () {
      // The game's hooks into the page.
      Module.velmoraSync = sync;
      Module.velmoraInsets = insets;
      Module.velmoraSetWakeLock = setWakeLock;
      Module.velmoraShare = share;
      Module.velmoraOpenRun = openRunAnew;
      // The replay of an opened run, before the game's session: its progress in the loading line.
      Module.velmoraVerifying = function (percent) {
        if (percent < 0) { state.verifiedAt = performance.now(); show('Loading…', false); return; }
        state.verifying.push(percent);
        show('VERIFYING A RUN\u2026 ' + percent + ' %', false);
        fill.style.width = percent + '%';
      };
      Module.velmoraKeepStorage = keepStorage;
      Module.velmoraMirror = showMirror;
      Module.velmoraFirstFrame = function () {
        if (state.firstFrameAt) return;
        state.firstFrameAt = performance.now();
        loadLate();
        // Shown two animation frames later: the page's frame that first shows the canvas waits for the
        // GPU to have the first picture's images in place (a browser drawing the page in software reads
        // the canvas back then), and two frames give it the time to put them there first.
        requestAnimationFrame(function () {
          requestAnimationFrame(function () {
            overlay.classList.add('hidden');
            canvas.style.visibility = '';
          });
        });
      };
      Module.velmoraNoGraphics = function () { fail(noGraphics); };
      // The game starts in steps, each meant to run in a task of its own (a slow phone takes long for
      // each): a step knows it does when the microtask queued by the step before has run, which happens
      // only once that step's task is over.
      let taskOver = true;
      Module.velmoraStartStep = function (name) {
        state.startSteps.push({ name: name, ownTask: taskOver, at: performance.now() });
        taskOver = false;
        queueMicrotask(function () { taskOver = true; });
      };
      Module.velmoraClosed = function () {
        const failed = state.phase === 'failed';  // its line stays
        if (!failed) state.phase = 'closed';
        setWakeLock(false);
        sync();
        if (!failed) show('VELMORA has closed. Reload the page to play again.', false);
      };
      // The game starts in a task of its own: the page stays responsive between setting up the
      // runtime and the game's own start, each a long piece of work on a slow phone.
      setTimeout(startGame, 0);
    },
  });

  // What the first screen does not need (the music, the crash's sounds and frames) comes in one pack
  // after the first frame: a line of JSON naming each file and its size, then their bytes. Each is
  // written into the game's asset folder, and the game is told; a failed download is tried again.
  let lateLoading = null;
  function loadLate() {
    if (!lateLoading) lateLoading = fetchLate();
    return lateLoading;
  }
  function fetchLate() {
    state.lateTries++;
    return fetch('velmora-late.data').then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buffer) {
      const bytes = new Uint8Array(buffer);
      const end = bytes.indexOf(10);
      if (end < 0) throw new Error('no index');
      const files = JSON.parse(new TextDecoder().decode(bytes.subarray(0, end)));
      let at = end + 1;
      for (const f of files) {
        if (!/^[a-z]+\/[A-Za-z0-9_.-]+$/.test(f.path) || !(f.size >= 0) || at + f.size > bytes.length) {
          throw new Error('damaged at ' + f.path);
        }
        at += f.size;
      }
      at = end + 1;
      for (const f of files) {
        Module.FS.writeFile('/assets/' + f.path, bytes.subarray(at, at + f.size));
        at += f.size;
        state.lateFiles.push(f.path);
      }
      state.lateAt = performance.now();
      if (Module._velmora_web_assets_arrived) Module._velmora_web_assets_arrived();
    }).catch(function (e) {
      console.warn('velmora: the music and the crash\'s pictures could not be downloaded (' + e.message + '); trying again');
      return new Promise(function (resolve) {
        setTimeout(function () { resolve(fetchLate()); }, Math.min(60000, 5000 * state.lateTries));
      });
    });
  }

  function startGame() {
    const run = function (scriptPath) {
      state.phase = 'running';
      armBack();
      const a = args.slice();
      if (scriptPath) a.push('--script', scriptPath);
      else a.push('--data-dir', '/save');
      Module.callMain(a);
    };
    if (!scriptOk) { run(null); return; }
    // A script plays through in one go, before the page could write anything into the game's folder:
    // what follows the first frame of a visit is there before it starts.
    Promise.all([fetch(script).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }), loadLate()]).then(function (got) {
      const text = got[0];
      Module.FS.writeFile('/play.scn', text);
      run('/play.scn');
    }, function (e) { fail('The script "' + script + '" could not be loaded (' + e.message + ').'); });
  }

  function load() {
    show('Loading…', false);
    const s = document.createElement('script');
    s.src = 'velmora.js';
    s.onerror = function () { fail('The game could not be downloaded. Check the connection and reload.'); };
    document.body.appendChild(s);
  }

  // Caches the game for offline play; the page waits briefly for it so the first download is cached.
  function withServiceWorker(next) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext || params.get('sw') === '0') { next(); return; }
    let started = false;
    const go = function () { if (!started) { started = true; next(); } };
    navigator.serviceWorker.register('sw.js').then(function () {
      if (navigator.serviceWorker.controller) { go(); return; }
      navigator.serviceWorker.addEventListener('controllerchange', go);
    }, go);
    setTimeout(go, 3000);
  }

  // One game per save: a second tab is refused, as a second copy of the desktop game is.
  function refuse() {
    state.phase = 'refused';
    show('VELMORA is already running in another tab or window of this browser; close it to play here.', true);
  }
  function withSaveLock(next) {
    if (!navigator.locks || !navigator.locks.request) { withPageLock(next); return; }
    navigator.locks.request('velmora-save', { ifAvailable: true }, function (lock) {
      if (!lock) { refuse(); return undefined; }
      state.saveLock = 'web locks';
      next();
      return new Promise(function () {});  // held for as long as this page lives
    });
  }
  // A browser without Web Locks: a lock of the page's own in localStorage, kept alive by a heartbeat. A
  // tab that closes gives it back; one that crashed leaves it until its heartbeat is old (a background
  // tab's timers may run only once a minute, so that takes a little longer than a minute).
  function withPageLock(next) {
    const key = 'velmora-save-lock';
    const me = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
    let ls = null;
    try { ls = window.localStorage; ls.getItem(key); } catch { ls = null; }
    if (!ls) { next(); return; }  // no storage to share a lock through (and none to save in either)
    const read = function () { try { return JSON.parse(ls.getItem(key) || 'null'); } catch { return null; } };
    const heldByAnother = function (l) { return !!l && l.id !== me && Date.now() - l.at < 75000; };
    const beat = function () { try { ls.setItem(key, JSON.stringify({ id: me, at: Date.now() })); } catch { /* full */ } };
    if (heldByAnother(read())) { refuse(); return; }
    beat();
    // Two tabs that started together both wrote: the one written last keeps the lock.
    setTimeout(function () {
      const l = read();
      if (l && l.id !== me) { refuse(); return; }
      state.saveLock = 'page lock';
      const timer = setInterval(beat, 1000);
      window.addEventListener('pagehide', function () {
        clearInterval(timer);
        const now = read();
        if (now && now.id === me) ls.removeItem(key);
      });
      next();
    }, 300);
  }

  withSaveLock(function () { withServiceWorker(load); });
})();
