// The service worker of one version of the page: it keeps every file of
// that version in a cache of its own and answers from it, so the page starts
// and computes without a network. The build writes VERSION and FILES.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'veltrane-' + VERSION;

self.addEventListener('install', (event) => {
    // All or nothing: a version with a file missing never installs.
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith('veltrane-') && name !== CACHE)
                await caches.delete(name);
        await self.clients.claim();
    })());
});

// A new version waits until the page asks, which it does when it is left
// (hidden or closed): the update takes effect at the next start, never
// under a page that is open.
self.addEventListener('message', (event) => {
    if (event.data === 'activate-update')
        self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
        return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        const hit = request.mode === 'navigate'
            ? await cache.match('./index.html')
            : await cache.match(request, { ignoreSearch: true });
        return hit || fetch(request);
    })());
});
