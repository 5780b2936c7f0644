// The page's start: every control wired to what it does, the player loaded
// (varcanza.js and varcanza.wasm, through player.js), then the menus from its
// catalogue, the settings from the address and the window's two pictures.
// Loaded by page.js once it knows the page can run.

import {W, H, $, canvases, slider, softnessControl, state, pictures, message, t} from './page_state.js';
import {loadDefaultPictures, loadFile, placePicture} from './page_panes.js';
import {galleryClock, playOrPause, seek} from './page_playing.js';
import {setBusy, startDemonstration} from './page_window.js';
import {buildOptionControls, fillEasingMenu, fillEffectMenu, fillShowMenus, onSoftnessChanged, prepareGallery}
    from './page_gallery.js';
import {restoreSettings, updateLink} from './page_link.js';
import {endDownload, offerFormats, startDownload} from './page_downloads.js';
import {wireShowMaker} from './page_show.js';

$('start').addEventListener('click', startDemonstration);
$('info').addEventListener('click', () => {
    if (!state.busy)
        $('info-dialog').showModal();
});
$('info-ok').addEventListener('click', () => $('info-dialog').close());

$('effect').addEventListener('change', () => {
    state.effect = state.player.defaults($('effect').value);
    buildOptionControls();
    prepareGallery();
});
for (const id of ['speed', 'easing']) {
    $(id).addEventListener('change', () => {
        if (state.clock && !state.demonstration)
            state.clock = galleryClock();
        updateLink();
    });
}
$('fit').addEventListener('change', () => {
    if (pictures.some((picture) => picture?.own)) {
        pictures.forEach((picture, which) => placePicture(which));
        prepareGallery();
    } else {
        updateLink();
    }
});
softnessControl.addEventListener('input', onSoftnessChanged);
$('format').addEventListener('change', updateLink);
$('size').addEventListener('change', updateLink);
$('play').addEventListener('click', playOrPause);
$('step').addEventListener('click', () => seek(state.shown + 1));
$('rewind').addEventListener('click', () => seek(0));
slider.addEventListener('input', () => seek(Number(slider.value)));
$('download').addEventListener('click', startDownload);
$('cancel').addEventListener('click', () => endDownload(t('download.cancelled')));

['file1', 'file2'].forEach((id, which) => {
    const input = $(id);
    input.addEventListener('change', async () => {
        await loadFile(which, input.files[0]);
        input.value = '';
    });
});
$('original').addEventListener('click', async () => {
    if (state.busy)
        return;
    try {
        await loadDefaultPictures();
        message('');
    } catch (error) {
        message(t('error.originals', {error: error.message}));
    }
    if (!state.busy)
        prepareGallery();
});

canvases.forEach((canvas, which) => {
    canvas.addEventListener('dragover', (event) => {
        event.preventDefault();
        event.dataTransfer.dropEffect = state.busy ? 'none' : 'copy';
        if (!state.busy)
            canvas.classList.add('drop-target');
    });
    canvas.addEventListener('dragleave', () => canvas.classList.remove('drop-target'));
    canvas.addEventListener('drop', (event) => {
        event.preventDefault();
        canvas.classList.remove('drop-target');
        loadFile(which, event.dataTransfer.files[0]);
    });
});
// A file dropped beside the panes must not replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());

// sw.js keeps the page for offline use, handed the files loaded before it.
function keepOffline() {
    if (!navigator.serviceWorker)
        return;
    navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then((registration) => {
        navigator.serviceWorker.addEventListener('message', ({data}) => {
            if (data?.kept !== undefined)
                document.body.dataset.offline = 'true';
        });
        registration.active.postMessage({
            keep: [location.href, ...performance.getEntriesByType('resource').map((entry) => entry.name)],
        });
    }).catch((error) => console.warn('not kept for offline use:', error));
}

setBusy(true);
if (typeof Varcanza !== 'function') {
    message(t('error.missing'));
} else {
    VarcanzaPlayer.load(Varcanza).then(async (loaded) => {
        state.player = loaded;
        state.catalogue = state.player.catalogue;
        if (!state.player.setSize(W, H))
            throw new Error('panes');
        fillEffectMenu();
        fillEasingMenu();
        fillShowMenus();
        await offerFormats();
        restoreSettings();
        buildOptionControls();
        await loadDefaultPictures();
        setBusy(false);
        prepareGallery();
        wireShowMaker();
        keepOffline();
        document.body.dataset.ready = 'true';
    }).catch((error) => {
        message(t('error.start', {error: error.message || error}));
        console.error(error);
    });
}
