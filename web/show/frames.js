// A show's frames, one at a time, for the preview and for the file: the one
// place the show maker asks for pixels. prepare() takes the show's settings,
// its pictures (upright ImageBitmaps) and its overlays (titles and captions
// as RGBA, one per picture at most); frame(n) gives frame n as RGBA.
//
// The frames are drawn here with the browser's canvas (placement, motion,
// overlays) and each reveal's frame is composited by the effects' own
// compositing step through the player (varcanza.js, player.js), from the
// reveal map of that reveal's effect at the frame's size.

import {boundariesAt, boundariesOf, onBeats, stepsAt} from './timeline.js';

/**
 * @typedef {object} ShowSettings
 * @property {number} width
 * @property {number} height
 * @property {number} fps
 * @property {number} hold          seconds each picture is shown whole
 * @property {number} transition    seconds of each reveal
 * @property {string[]} effects     the reveals' effects as text ("curtain,from-sides"), used in turn
 * @property {string} easing        one of the catalogue's easings
 * @property {number} softness      0 to 1
 * @property {'none'|'ken-burns'|'zoom-in'|'zoom-out'|'pan'} motion
 * @property {number} [zoom]        how far a moving picture zooms (default 1.15)
 * @property {'auto'|'cover'|'blur'|'contain'} fit
 * @property {number[]} [beats]     with sync: the music's beats, seconds
 * @property {number} [unit]        with sync: 1 (beats) or 4 (bars)
 * @property {number} [musicEnd]    with sync and fitted to the music: the show ends here
 *
 * @typedef {object} Overlay
 * @property {number} picture       the picture it lies over
 * @property {ImageData} image      the frame's size, transparent where nothing is drawn
 */

const BACKGROUND = '#000000';
const DEFAULT_ZOOM = 1.15;
// A cover may cut at most this share of a side for auto to keep it.
const AUTO_MOST_CUT = 0.25;
// Staged pictures kept at once: the two of a reveal and the next.
const STAGES_KEPT = 3;

let player = null;
let show = null;

async function loadPlayer() {
    // varcanza.wasm lies beside varcanza.js, a folder above this file,
    // wherever the page or a worker loads it from.
    player ??= await globalThis.VarcanzaPlayer.load(globalThis.Varcanza, {
        locateFile: (path) => new URL(`../${path}`, import.meta.url).href,
    });
    return player;
}

function canvas(width, height) {
    return typeof OffscreenCanvas === 'function'
        ? new OffscreenCanvas(width, height)
        : Object.assign(document.createElement('canvas'), {width, height});
}

/** Auto's choice for a picture on a canvas: cover when it cuts at most a quarter of a side, blur otherwise. */
export function chosenFit(fit, width, height, canvasWidth, canvasHeight) {
    if (fit !== 'auto')
        return fit;
    const scale = Math.max(canvasWidth / width, canvasHeight / height);
    const cut = Math.max(1 - canvasWidth / (width * scale), 1 - canvasHeight / (height * scale));
    return cut <= AUTO_MOST_CUT + 1e-9 ? 'cover' : 'blur';
}

// The picture placed for its time on screen: on a canvas `zoom` times the
// frame (a cover keeps its overflow, for a pan to reach).
function stage(bitmap, settings, zoom) {
    const width = Math.ceil(settings.width * zoom);
    const height = Math.ceil(settings.height * zoom);
    const fit = chosenFit(settings.fit, bitmap.width, bitmap.height, width, height);
    if (fit === 'cover') {
        const scale = Math.max(width / bitmap.width, height / bitmap.height);
        const staged = canvas(Math.max(width, Math.round(bitmap.width * scale)),
                              Math.max(height, Math.round(bitmap.height * scale)));
        const context = staged.getContext('2d');
        context.imageSmoothingQuality = 'high';
        context.drawImage(bitmap, 0, 0, staged.width, staged.height);
        return staged;
    }
    const staged = canvas(width, height);
    const context = staged.getContext('2d');
    context.imageSmoothingQuality = 'high';
    context.fillStyle = BACKGROUND;
    context.fillRect(0, 0, width, height);
    if (fit === 'blur') {
        // A cover of itself, blurred and darkened, under the whole picture.
        const scale = Math.max(width / bitmap.width, height / bitmap.height);
        context.filter = `blur(${Math.max(2, Math.round(Math.min(width, height) / 40))}px) brightness(0.6)`;
        context.drawImage(bitmap, (width - bitmap.width * scale) / 2, (height - bitmap.height * scale) / 2,
                          bitmap.width * scale, bitmap.height * scale);
        context.filter = 'none';
    }
    const scale = Math.min(width / bitmap.width, height / bitmap.height);
    const [w, h] = [Math.max(1, Math.round(bitmap.width * scale)), Math.max(1, Math.round(bitmap.height * scale))];
    context.drawImage(bitmap, Math.trunc((width - w) / 2), Math.trunc((height - h) / 2), w, h);
    return staged;
}

// The path of the rectangle a picture shows of its stage over its time on
// screen: of the frame's shape, its side shrinking geometrically with the
// zoom, and moving at an even speed.
function motionPath(kind, zoom, stageWidth, stageHeight, frameWidth, frameHeight, index) {
    const wholeScale = Math.min(stageWidth / frameWidth, stageHeight / frameHeight);
    const whole = [frameWidth * wholeScale, frameHeight * wholeScale];
    let from = {zoom: 1, anchor: [0.5, 0.5]};
    let to = {zoom: 1, anchor: [0.5, 0.5]};
    const alongX = stageWidth - whole[0] >= stageHeight - whole[1];
    if (kind === 'zoom-in' || (kind === 'ken-burns' && index % 2 === 0))
        to = {zoom, anchor: [0.5, 0.5]};
    else if (kind === 'zoom-out' || kind === 'ken-burns')
        from = {zoom, anchor: [0.5, 0.5]};
    if (kind === 'pan') {
        from = {zoom, anchor: alongX ? [0, 0.5] : [0.5, 0]};
        to = {zoom, anchor: alongX ? [1, 0.5] : [0.5, 1]};
    } else if (kind === 'ken-burns') {
        // Along a cropped picture's long side, one way then the other.
        const [a, b] = index % 4 < 2 ? [0.3, 0.7] : [0.7, 0.3];
        from.anchor = alongX ? [a, 0.5] : [0.5, a];
        to.anchor = alongX ? [b, 0.5] : [0.5, b];
    }
    return (share) => {
        const s = Math.min(Math.max(share, 0), 1);
        const z = from.zoom * Math.pow(to.zoom / from.zoom, s);
        const [w, h] = [whole[0] / z, whole[1] / z];
        const ax = from.anchor[0] + (to.anchor[0] - from.anchor[0]) * s;
        const ay = from.anchor[1] + (to.anchor[1] - from.anchor[1]) * s;
        return [(stageWidth - w) * ax, (stageHeight - h) * ay, w, h];
    };
}

/**
 * Prepares a show: its timeline, its pictures and overlays.
 * @param {ShowSettings} settings
 * @param {ImageBitmap[]} pictures   in the show's order, upright
 * @param {Overlay[]} overlays
 * @returns {Promise<{frames: number, seconds: number, reveals: number[]}>} the frames, and each reveal's first frame
 */
export async function prepare(settings, pictures, overlays = []) {
    await loadPlayer();
    if (pictures.length === 0)
        throw new Error('no pictures');
    const holds = pictures.map(() => settings.hold);
    let boundaries = null;
    if (settings.beats && settings.beats.length >= 2) {
        const times = onBeats(holds, settings.transition, settings.beats, settings.unit ?? 1, settings.musicEnd ?? null);
        if (times)
            boundaries = boundariesAt(times, settings.transition, settings.fps);
    }
    boundaries ??= boundariesOf(holds, settings.transition, settings.fps);
    const {width, height} = settings;
    const frame = canvas(width, height);
    const moving = settings.motion !== 'none';
    const zoom = moving ? Math.min(Math.max(settings.zoom ?? DEFAULT_ZOOM, 1), 4) : 1;
    const overlayCanvases = overlays.map(({picture, image}) => {
        const drawn = canvas(width, height);
        drawn.getContext('2d').putImageData(image, 0, 0);
        return {picture, canvas: drawn};
    });
    show = {
        settings, pictures, boundaries, zoom, overlays: overlayCanvases,
        context: frame.getContext('2d', {willReadFrequently: true, alpha: false}),
        stages: new Map(), // picture -> {canvas, path}
        reveal: -1, // the reveal whose map the player holds
        steps: 0,
    };
    const frames = boundaries[boundaries.length - 1];
    return {frames, seconds: frames / settings.fps, reveals: pictures.slice(1).map((_, i) => boundaries[2 * i + 1])};
}

function staged(index) {
    let entry = show.stages.get(index);
    if (!entry) {
        const picture = stage(show.pictures[index], show.settings, show.zoom);
        const {width, height} = show.settings;
        const path = motionPath(show.settings.motion, show.zoom, picture.width, picture.height, width, height, index);
        entry = {canvas: picture, path};
        show.stages.set(index, entry);
        if (show.stages.size > STAGES_KEPT)
            show.stages.delete(show.stages.keys().next().value);
    }
    return entry;
}

// Picture `index` as frame n shows it, drawn on the frame's canvas.
function drawPicture(index, n) {
    const b = show.boundaries;
    const start = index === 0 ? 0 : b[2 * index - 1];
    const end = index + 1 < show.pictures.length ? b[2 * index + 2] : b[b.length - 1];
    const {canvas: picture, path} = staged(index);
    const [x, y, w, h] = path(end > start ? (n - start) / (end - start) : 0);
    const {width, height} = show.settings;
    show.context.drawImage(picture, x, y, w, h, 0, 0, width, height);
}

// Where frame n lies: a hold of picture i, or reveal i (from picture i to i + 1) at frame j of `frames`.
function placeOf(n) {
    const b = show.boundaries;
    for (let i = 0; i < show.pictures.length; i++) {
        if (i + 1 < show.pictures.length && n >= b[2 * i + 1] && n < b[2 * i + 2])
            return {reveal: i, frame: n - b[2 * i + 1], frames: b[2 * i + 2] - b[2 * i + 1]};
        if (n < b[2 * i + 1] || i + 1 === show.pictures.length)
            return {hold: i};
    }
    return {hold: show.pictures.length - 1};
}

function prepareReveal(i) {
    if (show.reveal === i)
        return;
    const effects = show.settings.effects;
    const {width, height} = show.settings;
    const steps = player.prepareFrames(effects[i % effects.length], width, height);
    if (steps < 0)
        throw new Error(player.error());
    show.reveal = i;
    show.steps = steps;
}

function ease(t) {
    return show.settings.easing === 'linear' ? t : player.ease(show.settings.easing, t);
}

/**
 * Frame n (0 to frames - 1) of the prepared show.
 * @param {number} n
 * @returns {ImageData}
 */
export function frame(n) {
    const {width, height} = show.settings;
    const context = show.context;
    const place = placeOf(n);
    let visible; // each overlay's picture's share of the frame
    if (place.hold !== undefined) {
        drawPicture(place.hold, n);
        visible = (picture) => (picture === place.hold ? 1 : 0);
    } else {
        const i = place.reveal;
        prepareReveal(i);
        const pixels = width * height;
        drawPicture(i, n);
        player.frameBytes(0, pixels).set(context.getImageData(0, 0, width, height).data);
        drawPicture(i + 1, n);
        player.frameBytes(1, pixels).set(context.getImageData(0, 0, width, height).data);
        player.frame(stepsAt(place.frame, place.frames, show.steps, ease), show.settings.softness);
        const data = new Uint8ClampedArray(player.frameBytes(2, pixels));
        if (show.overlays.length === 0)
            return new ImageData(data, width, height);
        context.putImageData(new ImageData(data, width, height), 0, 0);
        const share = (place.frame + 0.5) / place.frames;
        visible = (picture) => (picture === i ? 1 - share : picture === i + 1 ? share : 0);
    }
    for (const overlay of show.overlays) {
        const alpha = visible(overlay.picture);
        if (alpha > 0) {
            context.globalAlpha = alpha;
            context.drawImage(overlay.canvas, 0, 0);
            context.globalAlpha = 1;
        }
    }
    return context.getImageData(0, 0, width, height);
}

/** Lets go of the prepared show's pictures and memory. */
export function release() {
    if (player && show)
        player.releaseFrames();
    show = null;
}
