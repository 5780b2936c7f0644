// The panes: the player's pixels drawn where they changed, the progress
// line, and the pictures each pane holds (the window's, or the user's
// placed by the fit), read here in the page.

import {W, H, DEFAULT_PICTURES, $, canvases, contexts, scratchContext, slider, state, images, pictures, message, t, number} from './page_state.js';
import {prepareGallery} from './page_gallery.js';
import {updateOwnSize} from './page_downloads.js';

// The panes' pixels seen as image data, made again whenever the player's
// memory has grown (which replaces its buffer).
export function paneImage(which) {
    const buffer = state.player.module.HEAPU8.buffer;
    if (buffer !== state.imagesBuffer) {
        state.imagesBuffer = buffer;
        images.fill(null);
    }
    if (!images[which])
        images[which] = new ImageData(state.player.paneBytes(which, W, H), W, H);
    return images[which];
}

// Draws the rectangles of the lower pane that changed since the last call.
export function drawChanged() {
    for (const [x, y, width, height] of state.player.takeChanged())
        contexts[1].putImageData(paneImage(1), 0, 0, x, y, width, height);
}

// Both panes show their pictures as loaded: the start of a run.
export function reload() {
    state.player.reload();
    state.shown = 0;
    contexts[0].putImageData(paneImage(0), 0, 0);
    drawChanged();
}

export function showStep(step) {
    const before = state.shown;
    state.shown = state.player.show(step);
    drawChanged();
    if (state.shown !== before || step === 0)
        updateProgress();
}

export function updateProgress() {
    const values = {shown: number.format(state.shown), total: number.format(state.total)};
    slider.value = String(state.shown);
    slider.setAttribute('aria-valuetext', t('progress.value', values));
    let text = state.demonstration
        ? t('progress.demonstration', {...values, run: state.demonstration.run + 1, runs: state.demonstration.runs})
        : t('progress', values);
    if (state.shown > 0) {
        const positions = state.player.positions(state.shown);
        const x = positions[2 * (state.shown - 1)];
        const y = positions[2 * (state.shown - 1) + 1];
        text += t('progress.last', {x, y}) + (x < 0 || y < 0 || x >= W || y >= H ? t('progress.off') : '');
    }
    $('progress').textContent = text;
}

// The window's own pictures show as in the window, at their own size from
// the pane's top-left corner; one's own are placed by the chosen fit.
export function fitOf(which) {
    return pictures[which].own ? $('fit').value : 'none';
}

export function placePicture(which) {
    const picture = pictures[which];
    VarcanzaPlacement.draw(scratchContext, picture.bitmap, fitOf(which));
    const pixels = scratchContext.getImageData(0, 0, W, H).data;
    state.player.module.HEAPU8.set(pixels, state.player.module._vz_pixels(2 + which));
    canvases[which].setAttribute('aria-label', `${t(which === 0 ? 'pane.upper' : 'pane.lower')}: ${picture.name}`);
    $(`file${which + 1}-name`).textContent = picture.name;
}

export function setPicture(which, blob, bitmap, name, own) {
    pictures[which]?.bitmap.close();
    pictures[which] = {blob, bitmap, name, own};
    placePicture(which);
    if (which === 0)
        updateOwnSize();
}

export async function loadDefaultPictures() {
    const blobs = await Promise.all(DEFAULT_PICTURES.map(async (name) => {
        const response = await fetch(name);
        if (!response.ok)
            throw new Error(`${name}: ${response.status} ${response.statusText}`);
        return response.blob();
    }));
    const bitmaps = await Promise.all(blobs.map((blob) => createImageBitmap(blob)));
    blobs.forEach((blob, which) => setPicture(which, blob, bitmaps[which], DEFAULT_PICTURES[which], false));
}

// A picture of the user's, read here in the page; nothing is sent anywhere.
export async function loadFile(which, file) {
    if (state.busy || !file)
        return;
    let bitmap;
    try {
        bitmap = await createImageBitmap(file);
    } catch {
        message(t('error.picture', {name: file.name}));
        return;
    }
    if (state.busy) {
        bitmap.close();
        return;
    }
    setPicture(which, file, bitmap, file.name, true);
    message('');
    prepareGallery();
}
