// The service worker: keeps one build's files in a cache named after the build, so that after one visit the game
// starts with the network gone. web/make-site writes the build's name and its files in below.
//
// A new build is a new worker (this file's text changes with it). It caches the new files beside the old ones and
// then waits: the open page keeps running on the build it started with, and is told a new one is ready. Only when
// the page asks (its reload button) does the new worker take over; it then drops the old builds' caches.
'use strict';

const BUILD = '';
const FILES = [];
const PREFIX = 'arena-';
const CACHE = PREFIX + BUILD;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Past the browser's HTTP cache: the files must be this build's, straight from the server.
    const responses = await Promise.all(FILES.map((file) => fetch(new Request(file, {cache: 'reload'}))));
    for (let i = 0; i < FILES.length; i++) {
      if (!responses[i].ok) throw new Error(FILES[i] + ': ' + responses[i].status);
    }
    // The page itself names its build: a server that already holds a newer build than this worker would hand over
    // a page that does not belong with these files, and caching it would mix the two.
    const page = await responses[FILES.indexOf('./')].clone().text();
    if (!page.includes('<meta name="build" content="' + BUILD + '">')) {
      throw new Error('the server holds another build than ' + BUILD);
    }
    await Promise.all(FILES.map((file, i) => cache.put(file, responses[i])));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    // The first visit's page is this build: it may use the cache at once.
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
  if (event.data === 'build' && event.ports[0]) event.ports[0].postMessage(BUILD);
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // Every address of the page (its parameters are the game's flags) is the one cached page.
  const scope = new URL(self.registration.scope);
  const page = request.mode === 'navigate' &&
      (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const cached = await cache.match(page ? './' : request, {ignoreSearch: page});
    return cached || fetch(request);
  })());
});
