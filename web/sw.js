// Keeps the game playable offline: every file of this build is kept in one cache named after the
// build, filled as the page first loads them; older builds' caches go when this one takes over.
'use strict';
const BUILD = '@BUILD@';
const CACHE = 'velmora-' + BUILD;
// The small files are fetched at install time (the page was loaded before this worker ran); the big
// ones are cached as the page downloads them, so the first visit downloads each file once.
const SHELL = @SHELL@;

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) { return c.addAll(SHELL); }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.startsWith('velmora-') && n !== CACHE; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (e) {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  e.respondWith(caches.open(CACHE).then(function (c) {
    // The address's parameters (seed, script...) do not make another file.
    // A visit is the page at the scope ('./', fetched once at install: the same address the first
    // visit loaded, so the browser revalidates it instead of downloading it again).
    const key = req.mode === 'navigate' ? self.registration.scope : req.url.split('?')[0];
    return c.match(key).then(function (hit) {
      if (hit) return hit;
      return fetch(req).then(function (res) {
        if (res.ok && res.type === 'basic' && !req.url.endsWith('.scn')) c.put(key, res.clone());
        return res;
      });
    });
  }));
});
