// A show's frames, one at a time, for the preview and for the file: the one
// place the show maker asks for pixels. prepare() takes the show's settings,
// its pictures (upright ImageBitmaps, or RGBA pixels as ImageData) and its
// overlays (titles and captions as RGBA, one per picture at most); frame(n)
// gives frame n as RGBA.
//
// Every frame is drawn by the show engine compiled to WebAssembly
// (varcanza.js, show_glue.cpp): the timeline (holds, reveals, beats),
// placement, motion, the reveals' compositing and the overlays, exactly as
// varcanza-render slideshow draws them from the same pictures and options.

/**
 * @typedef {object} ShowSettings
 * @property {number} width
 * @property {number} height
 * @property {number} fps
 * @property {number} hold          seconds each picture is shown whole
 * @property {number} transition    seconds of each reveal
 * @property {string[]} effects     the reveals' effects as text ("curtain,from-sides"), used in turn
 * @property {number} [randomSeed]  instead: each reveal drawn from the demonstration, as --effects random --seed
 * @property {string} easing        one of the catalogue's easings
 * @property {number} softness      0 to 1
 * @property {'none'|'ken-burns'|'zoom-in'|'zoom-out'|'pan'} motion
 * @property {number} [zoom]        how far a moving picture zooms (default 1.15)
 * @property {number} [seed]        Ken Burns' directions, as --seed
 * @property {'auto'|'cover'|'blur'|'contain'} fit
 * @property {string} [background]  '#rrggbb' behind contained pictures (default black)
 * @property {number[]} [beats]     with sync: the music's beats, seconds
 * @property {number} [unit]        with sync: 1 (beats) or 4 (bars)
 * @property {number} [musicEnd]    with sync and fitted to the music: the show ends here
 *
 * @typedef {object} Overlay
 * @property {number} picture       the picture it lies over
 * @property {ImageData} image      the frame's size, transparent where nothing is drawn
 */

const DEFAULT_ZOOM = 1.15;
const DEFAULT_BACKGROUND = '#000000';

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

// The RGBA pixels of a picture: its own for ImageData, drawn for an ImageBitmap.
function pixelsOf(picture) {
    if (picture.data)
        return picture.data;
    const canvas = typeof OffscreenCanvas === 'function'
        ? new OffscreenCanvas(picture.width, picture.height)
        : Object.assign(document.createElement('canvas'), {width: picture.width, height: picture.height});
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(picture, 0, 0);
    return context.getImageData(0, 0, picture.width, picture.height).data;
}

// Calls `call` with `bytes` copied into the engine's memory.
function withBytes(module, bytes, call) {
    const at = module._malloc(Math.max(bytes.byteLength, 1));
    try {
        module.HEAPU8.set(bytes, at);
        return call(at);
    } finally {
        module._free(at);
    }
}

// '#rrggbb' as the engine's pixel word: red in the low byte.
function backgroundOf(colour) {
    const rgb = /^#([0-9a-f]{6})$/i.exec(colour);
    if (!rgb)
        throw new Error(`not a colour: ${colour}`);
    const value = parseInt(rgb[1], 16);
    return ((value >> 16) & 0xff) | (value & 0xff00) | ((value & 0xff) << 16);
}

// The frame rate as a fraction: whole, or in thousandths.
function rateOf(fps) {
    return Number.isInteger(fps) ? [fps, 1] : [Math.round(fps * 1000), 1000];
}

// The part of an overlay that shows (its pixels not wholly transparent), as
// RGBA and where it lies; null when nothing shows.
function shownPart(image) {
    const {width, height, data} = image;
    let [left, top, right, bottom] = [width, height, -1, -1];
    for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++)
            if (data[4 * (y * width + x) + 3] !== 0) {
                left = Math.min(left, x);
                right = Math.max(right, x);
                top = Math.min(top, y);
                bottom = Math.max(bottom, y);
            }
    if (right < 0)
        return null;
    const [w, h] = [right - left + 1, bottom - top + 1];
    const pixels = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++)
        pixels.set(data.subarray(4 * ((top + y) * width + left), 4 * ((top + y) * width + right + 1)), 4 * y * w);
    return {x: left, y: top, width: w, height: h, pixels};
}

function check(ok, module) {
    if (!ok)
        throw new Error(module.UTF8ToString(module._vz_show_error()));
}

/**
 * Prepares a show: its timeline, its pictures and overlays.
 * @param {ShowSettings} settings
 * @param {(ImageBitmap|ImageData)[]} pictures   in the show's order, upright
 * @param {Overlay[]} overlays
 * @returns {Promise<{frames: number, seconds: number, reveals: number[]}>} the frames, and each reveal's first frame
 */
export async function prepare(settings, pictures, overlays = []) {
    await loadPlayer();
    release();
    if (pictures.length === 0)
        throw new Error('no pictures');
    const m = player.module;
    const {width, height} = settings;
    const [fpsNum, fpsDen] = rateOf(settings.fps);
    check(m._vz_show_new(width, height, fpsNum, fpsDen, settings.softness,
                         player.catalogue.easings.indexOf(settings.easing),
                         backgroundOf(settings.background ?? DEFAULT_BACKGROUND)), m);
    const zoom = settings.zoom ?? DEFAULT_ZOOM;
    // Each picture's pixels go to the engine only when a frame first shows it (see frame()).
    for (const picture of pictures) {
        const index = player.withText(settings.fit, (fit) => player.withText(settings.motion, (motion) =>
            m._vz_show_add_slide(0, picture.width, picture.height, fit, motion, zoom, settings.seed ?? 0, 0, 0, 0, 0)));
        check(index >= 0, m);
    }
    const random = settings.randomSeed !== undefined;
    check(player.withText(random ? '' : settings.effects.join(';'),
                          (effects) => m._vz_show_reveals(effects, random ? 1 : 0, settings.randomSeed ?? 0)), m);
    const holds = new Float64Array(pictures.map(() => settings.hold));
    const beats = new Float64Array(settings.beats && settings.beats.length >= 2 ? settings.beats : []);
    let timed = withBytes(m, new Uint8Array(holds.buffer), (h) => withBytes(m, new Uint8Array(beats.buffer), (b) =>
        m._vz_show_time(h, holds.length, settings.transition, b, beats.length, settings.unit ?? 1,
                        settings.musicEnd ?? -1)));
    // Music too short for the reveals on its beats: the pictures change as timed.
    if (!timed && beats.length)
        timed = withBytes(m, new Uint8Array(holds.buffer), (h) =>
            m._vz_show_time(h, holds.length, settings.transition, 0, 0, 1, -1));
    check(timed, m);
    // Only the part of each overlay that shows is drawn over the frames.
    for (const {picture, image} of overlays) {
        const part = shownPart(image);
        if (part)
            check(withBytes(m, part.pixels, (at) =>
                m._vz_show_add_overlay(at, part.width, part.height, part.x, part.y, picture, 0, 0)), m);
    }
    const frames = m._vz_show_prepare();
    check(frames >= 0, m);
    show = {width, height, pictures};
    const reveals = pictures.slice(1).map((_, i) => m._vz_show_reveal_start(i));
    return {frames, seconds: frames / settings.fps, reveals};
}

/**
 * Frame n (0 to frames - 1) of the prepared show.
 * @param {number} n
 * @returns {ImageData} (under node, where there is none, its width, height and data)
 */
export function frame(n) {
    const m = player.module;
    for (let slide; (slide = m._vz_show_needs(n)) >= 0;)
        check(withBytes(m, pixelsOf(show.pictures[slide]), (pixels) => m._vz_show_load_slide(slide, pixels)), m);
    const at = m._vz_show_draw(n);
    check(at, m);
    const {width, height} = show;
    const data = new Uint8ClampedArray(m.HEAPU8.buffer, at, width * height * 4).slice();
    return typeof ImageData === 'function' ? new ImageData(data, width, height) : {width, height, data};
}

/** Lets go of the prepared show's pictures and memory. */
export function release() {
    if (player)
        player.module._vz_show_release();
    show = null;
}
