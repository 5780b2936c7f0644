'use strict';
// A typed face over the player compiled from effects/ (varcanza.js and
// varcanza.wasm): effects by name, as the catalogue lists them, never by
// number. Used by the page, its download worker and the node tests.

/**
 * @typedef {object} EffectOption
 * @property {string} name       a count's name, or a switch's "on" setting ("by-rows")
 * @property {string} offName    a switch's "off" setting ("by-columns"); empty for a count
 * @property {'switch'|'count'} kind
 * @property {number} min        what the effect accepts
 * @property {number} max
 * @property {number} usualMin   what a control offers
 * @property {number} usualMax
 * @property {number} default
 * @property {string} help       one line, English
 *
 * @typedef {object} EffectInfo
 * @property {string} name       "sweep"
 * @property {string} help       one line, English
 * @property {number} fades      1 when every pixel fades in over the whole run, whatever the softness
 * @property {EffectOption[]} options
 *
 * @typedef {object} Effect      an effect with a value for each of its options
 * @property {string} name
 * @property {Object<string, number>} options   by option name; a switch is 1 (on) or 0 (off)
 *
 * @typedef {object} Catalogue
 * @property {EffectInfo[]} effects   in the order a menu lists them
 * @property {Effect[]} demonstration the runs Start plays, in order
 * @property {number} stepsPerSecond  the window's pace
 * @property {string[]} easings       how a run's steps may spread over its time: "linear" first
 */

class VarcanzaPlayer {
    /** @param {any} module the instance that Varcanza() resolves to */
    constructor(module) {
        this.module = module;
        /** @type {Catalogue} */
        this.catalogue = JSON.parse(module.UTF8ToString(module._vz_catalogue_json()));
    }

    /**
     * Loads the player; `options` go to the emscripten loader (node passes wasmBinary).
     * @param {Function} factory the global Varcanza of varcanza.js
     * @param {object} [options]
     * @returns {Promise<VarcanzaPlayer>}
     */
    static async load(factory, options = {}) {
        return new VarcanzaPlayer(await factory(options));
    }

    /** @returns {string} why the last call that failed did */
    error() {
        return this.module.UTF8ToString(this.module._vz_error());
    }

    // Calls `call` with `text` as a C string in the player's memory.
    withText(text, call) {
        const m = this.module;
        const size = m.lengthBytesUTF8(text) + 1;
        const at = m._malloc(size);
        try {
            m.stringToUTF8(text, at, size);
            return call(at);
        } finally {
            m._free(at);
        }
    }

    /**
     * Reads "NAME,OPTION[=VALUE],..." as the catalogue does.
     * @param {string} text
     * @returns {Effect|null} null when it names no effect (error() says why)
     */
    parse(text) {
        const at = this.withText(text, (p) => this.module._vz_parse(p));
        return at ? JSON.parse(this.module.UTF8ToString(at)) : null;
    }

    /**
     * The text that names an effect with all its options: "interlace,passes=5,by-rows=0".
     * @param {Effect} effect
     * @returns {string}
     */
    static text(effect) {
        return [effect.name, ...Object.entries(effect.options).map(([name, value]) => `${name}=${value}`)].join(',');
    }

    /**
     * The effect with its defaults.
     * @param {string} name
     * @returns {Effect|null}
     */
    defaults(name) {
        const info = this.catalogue.effects.find((effect) => effect.name === name);
        if (!info)
            return null;
        return {name, options: Object.fromEntries(info.options.map((option) => [option.name, option.default]))};
    }

    /** The steps of a run of `steps` made at share `t` (0 to 1) of its time along `easing`. */
    stepsMade(easing, t, steps) {
        return this.module._vz_steps_made(this.catalogue.easings.indexOf(easing), t, steps);
    }

    // --- The panes -------------------------------------------------------

    /** Both panes `width` x `height`, cleared. @returns {boolean} */
    setSize(width, height) {
        return this.module._vz_set_size(width, height) === 1;
    }

    /**
     * Records an effect on panes of the given size; -1 when refused (error() says why).
     * @param {string|Effect} effect
     * @returns {number} its steps
     */
    record(effect, width, height) {
        const text = typeof effect === 'string' ? effect : VarcanzaPlayer.text(effect);
        return this.withText(text, (p) => this.module._vz_record(p, width, height));
    }

    /** Records run `run` of the demonstration on the panes. @returns {number} its steps */
    recordDemonstrationRun(run) {
        return this.module._vz_record_demonstration_run(run);
    }

    /** @returns {boolean} whether the recorded run ended in a 16-bit overflow */
    overflowed() {
        return this.module._vz_overflowed() === 1;
    }

    /** x and y of each step of the recorded run, over the player's memory. @returns {Int32Array} */
    positions(steps) {
        const at = this.module._vz_positions() >> 2;
        return this.module.HEAP32.subarray(at, at + 2 * steps);
    }

    /** RGBA bytes of a pane: 0 upper, 1 lower as shown; 2 upper, 3 lower as loaded. */
    paneBytes(which, width, height) {
        return new Uint8ClampedArray(this.module.HEAPU8.buffer, this.module._vz_pixels(which), width * height * 4);
    }

    reload() {
        this.module._vz_reload();
    }

    /**
     * The softness (0 to 1) of the gallery's runs: the share of the run over
     * which each pixel fades in; the demonstration is always hard.
     * @param {number} softness
     */
    setSoftness(softness) {
        this.module._vz_set_softness(softness);
    }

    /** The lower pane at `step` of the recorded run. @returns {number} the step it shows */
    show(step) {
        return this.module._vz_show(step);
    }

    /** The rectangles of the lower pane changed since the last call. @returns {number[][]} [x, y, w, h] each */
    takeChanged() {
        const at = this.module._vz_take_changed() >> 2;
        const heap = this.module.HEAP32;
        const rects = [];
        for (let i = 0; i < heap[at]; i++)
            rects.push(Array.from(heap.subarray(at + 1 + 4 * i, at + 5 + 4 * i)));
        return rects;
    }

    // --- A download's frames -------------------------------------------------

    /**
     * Prepares the frames of an effect at a size: its reveal map, and room for both pictures.
     * @param {string|Effect} effect
     * @returns {number} the run's steps, or -1 (error() says why)
     */
    prepareFrames(effect, width, height) {
        const text = typeof effect === 'string' ? effect : VarcanzaPlayer.text(effect);
        return this.withText(text, (p) => this.module._vz_frames_prepare(p, width, height));
    }

    /** RGBA bytes of the frames' canvases: 0 lower picture, 1 upper, 2 the frame. */
    frameBytes(which, pixels) {
        return new Uint8Array(this.module.HEAPU8.buffer, this.module._vz_frame_pixels(which), pixels * 4);
    }

    /** The frame after `steps` steps at `softness` (0 to 1), in frameBytes(2). */
    frame(steps, softness = 0) {
        this.module._vz_frame(steps, softness);
    }

    /** @returns {boolean} whether the prepared frames fade (a crossfade): soft at any softness */
    framesFade() {
        return this.module._vz_frames_fade() === 1;
    }

    /** Room for both pictures as palette indices. @returns {boolean} */
    prepareIndices() {
        return this.module._vz_frames_prepare_indices() === 1;
    }

    /** Palette indices: 0 lower picture, 1 upper, 2 the frame's change. */
    frameIndices(which, pixels) {
        return new Uint8Array(this.module.HEAPU8.buffer, this.module._vz_frame_indices(which), pixels);
    }

    /** Of a hard run, the pixels first reached between `from` and `to` steps, `unchanged` elsewhere; from 0, the whole frame. */
    frameChange(from, to, unchanged) {
        this.module._vz_frame_change(from, to, unchanged);
    }

    releaseFrames() {
        this.module._vz_frames_release();
    }
}

globalThis.VarcanzaPlayer = VarcanzaPlayer;
if (typeof module === 'object' && module.exports)
    module.exports = VarcanzaPlayer;
