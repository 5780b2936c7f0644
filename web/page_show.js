// The show maker (show/show.js), loaded with import() when first used, so
// that the page's first load does without it.

import {$, state, message, t, phrase, number, language} from './page_state.js';
import {updateLink} from './page_link.js';

let showMaker = null;

// Loads the show maker's code (show/show.js) once; what the user did
// before it came (files chosen, a folder dropped) is handed to it.
export function loadShowMaker() {
    showMaker ??= import('./show/show.js').then((module) => module.start({
        t, phrase, number, language, catalogue: state.catalogue, player: state.player,
        busy: () => state.busy,
        updateLink,
    })).catch((error) => {
        showMaker = null;
        message(t('error.start', {error: error.message || error}));
        throw error;
    });
    return showMaker;
}

// The show maker's controls: opening it, or a file given to it, loads it.
export function wireShowMaker() {
    $('show').addEventListener('toggle', () => {
        if ($('show').open && state.player)
            loadShowMaker();
    });
    for (const id of ['show-pictures', 'show-music']) {
        $(id).addEventListener('change', async () => {
            const maker = await loadShowMaker();
            const files = [...$(id).files];
            $(id).value = '';
            if (id === 'show-pictures')
                maker.addFiles(files);
            else
                maker.addSongs(files);
        });
    }
    for (const control of document.querySelectorAll('[data-setting]'))
        control.addEventListener('change', () => updateLink());
    $('show-drop').addEventListener('dragover', (event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = state.busy ? 'none' : 'copy';
    });
    $('show-drop').addEventListener('drop', (event) => {
        event.preventDefault();
        if (state.busy)
            return;
        // A drop's entries can only be had while it is handled.
        const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
        const entries = items.map((item) => item.webkitGetAsEntry?.() ?? null);
        const files = items.map((item) => item.getAsFile());
        loadShowMaker().then((maker) => maker.addDropped(entries, files));
    });
    // The link at the top of the page opens it; so does an address ending in #show.
    $('to-show').addEventListener('click', (event) => {
        event.preventDefault();
        $('show').open = true;
        $('show').scrollIntoView({block: 'start'});
        $('show').querySelector('summary').focus({preventScroll: true});
    });
    if (location.hash === '#show')
        $('show').open = true;
    if ($('show').open)
        loadShowMaker();
    // A show kept from before (show/keep.js) opens as it was left.
    indexedDB.databases?.().then((databases) => {
        if (!databases.some((database) => database.name === 'varcanza-show'))
            return;
        const opening = indexedDB.open('varcanza-show');
        opening.onsuccess = () => {
            const db = opening.result;
            const reading = db.objectStoreNames.contains('show') && db.transaction('show').objectStore('show').get('current');
            if (reading)
                reading.onsuccess = () => ($('show').open ||= reading.result?.slides?.length > 0);
        };
    }).catch(() => {});
}
