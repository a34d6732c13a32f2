// The game offline: every file of the page is kept in a cache named after the build, so a
// build's files are only ever served together. The build fills in the version (a hash of the
// built files) and the list of files.
"use strict";

const VERSION = "@TB_CACHE_VERSION@";
const FILES = [@TB_CACHE_FILES@];
const PREFIX = "traceblade-";
const CACHE = PREFIX + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      // Past the browser's own cache: a new build is fetched whole.
      await cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

// Cache first, so the game starts at once and offline. The update comes over the network
// beside it: opening the page asks for this worker anew, and a new build's worker caches the
// whole new build before it takes over (single files are never swapped, which could pair a
// new module with an old script).
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      // The page's address carries its parameters (?level=...); the page is the same.
      const hit = await cache.match(request, { ignoreSearch: true });
      if (request.mode === "navigate") event.waitUntil(self.registration.update().catch(() => {}));
      return hit || fetch(request);
    })(),
  );
});
