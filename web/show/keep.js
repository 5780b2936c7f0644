// The show being made, kept in the browser's own storage (IndexedDB) so
// that a reload, or coming back another day, finds it as it was left: the
// show's document (see docs/web.md) and its files by name. Nothing leaves
// the browser.

const DATABASE = 'varcanza-show';
const SHOW = 'show';
const FILES = 'files';
const CURRENT = 'current';

let opened = null;

function request(call) {
    return new Promise((resolve, reject) => {
        call.onsuccess = () => resolve(call.result);
        call.onerror = () => reject(call.error);
    });
}

function database() {
    opened ??= new Promise((resolve, reject) => {
        const opening = indexedDB.open(DATABASE, 1);
        opening.onupgradeneeded = () => {
            opening.result.createObjectStore(SHOW);
            opening.result.createObjectStore(FILES);
        };
        opening.onsuccess = () => resolve(opening.result);
        opening.onerror = () => reject(opening.error);
    }).catch((error) => {
        opened = null;
        throw error;
    });
    return opened;
}

function done(transaction) {
    return new Promise((resolve, reject) => {
        transaction.oncomplete = () => resolve();
        transaction.onerror = () => reject(transaction.error);
        transaction.onabort = () => reject(transaction.error ?? new Error('not kept'));
    });
}

/**
 * Keeps the show: its document, and its files (name: Blob), adding those not
 * kept yet and letting go of those it no longer uses.
 */
export async function keep(document, files) {
    const db = await database();
    const kept = new Set(await request(db.transaction(FILES).objectStore(FILES).getAllKeys()));
    const transaction = db.transaction([SHOW, FILES], 'readwrite');
    const store = transaction.objectStore(FILES);
    for (const [name, blob] of files) {
        if (!kept.has(name))
            store.put(blob, name);
    }
    for (const name of kept) {
        if (!files.has(name))
            store.delete(name);
    }
    transaction.objectStore(SHOW).put(document, CURRENT);
    await done(transaction);
}

/** The kept show: {document, files: Map of name to Blob}, or null. */
export async function kept() {
    const db = await database();
    const transaction = db.transaction([SHOW, FILES]);
    const document = await request(transaction.objectStore(SHOW).get(CURRENT));
    if (!document)
        return null;
    const names = await request(transaction.objectStore(FILES).getAllKeys());
    const blobs = await request(transaction.objectStore(FILES).getAll());
    return {document, files: new Map(names.map((name, i) => [name, blobs[i]]))};
}
