'use strict';
// Opens the page offline once loaded: each of its files fetched, from the
// network while there is one, is kept and served when the network fails.

const CACHE = 'varcanza-page';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

function own(url) {
    return new URL(url, location.href).origin === location.origin;
}

self.addEventListener('message', (event) => {
    const files = (event.data?.keep ?? []).filter((url) => typeof url === 'string' && own(url));
    event.waitUntil(caches.open(CACHE).then(async (cache) => {
        for (const url of files) {
            if (!(await cache.match(url)))
                await cache.add(url).catch(() => {});
        }
        event.source?.postMessage({kept: files.length});
    }));
});

self.addEventListener('fetch', (event) => {
    const {request} = event;
    if (request.method !== 'GET' || !own(request.url))
        return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        try {
            const response = await fetch(request);
            if (response.ok && response.type === 'basic')
                await cache.put(request, response.clone());
            return response;
        } catch (error) {
            const kept = await cache.match(request, {ignoreSearch: request.mode === 'navigate'});
            if (kept)
                return kept;
            throw error;
        }
    })());
});
