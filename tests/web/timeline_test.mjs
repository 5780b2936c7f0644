// The show maker's timeline (the show engine's, through web/show/frames.js as
// built into the site) against times worked out by hand from how
// varcanza-render slideshow places holds and reveals: each boundary rounded
// once from the summed seconds, and reveals cut on the beats or on the bars
// of four. (A reveal's steps and holds fitted to the music are the engine's
// SlideTiming, tested natively.)
//
// Usage: node timeline_test.mjs SITE-FOLDER

import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const site = process.argv[2];
if (!site) {
    console.error('usage: node timeline_test.mjs SITE-FOLDER');
    process.exit(2);
}
const require = createRequire(import.meta.url);
const factory = require(path.resolve(site, 'varcanza.js'));
const wasmBinary = fs.readFileSync(path.join(site, 'varcanza.wasm'));
globalThis.Varcanza = (options) => factory({...options, wasmBinary});
globalThis.VarcanzaPlayer = require(path.resolve(site, 'player.js'));
const frames = await import(pathToFileURL(path.resolve(site, 'show/frames.js')).href);

// A show of `pictures` one-pixel pictures: its frames and each reveal's first frame.
async function shapeOf(hold, pictures, transition, fps, beats = {}) {
    const pixel = {width: 1, height: 1, data: new Uint8ClampedArray([10, 20, 30, 255])};
    const shape = await frames.prepare({width: 4, height: 3, fps, hold, transition, effects: ['sweep'],
                                        easing: 'linear', softness: 0, motion: 'none', fit: 'cover', ...beats},
                                       Array(pictures).fill(pixel));
    return {frames: shape.frames, reveals: shape.reveals};
}

test('boundaries are the summed seconds, each rounded once to a frame', async () => {
    const cases = [
        // hold, pictures, transition, fps, boundaries
        [3, 3, 1, 30, [0, 90, 120, 210, 240, 330]],
        [2, 1, 1, 25, [0, 50]],
        // A third of a second at 10 frames a second: 3.33 -> 3, 6.67 -> 7, ...; never piled up.
        [1 / 3, 3, 1 / 3, 10, [0, 3, 7, 10, 13, 17]],
        [0.51, 2, 0.49, 10, [0, 5, 10, 15]],
    ];
    for (const [hold, pictures, transition, fps, want] of cases) {
        const revealStarts = want.filter((_, i) => i % 2 === 1 && i + 1 < want.length);
        assert.deepEqual(await shapeOf(hold, pictures, transition, fps),
                         {frames: want[want.length - 1], reveals: revealStarts}, `${hold} x ${pictures} at ${fps}`);
    }
});

test('reveals start on the beats, or on the first beat of each bar', async () => {
    // Beats every half second from 0.5 s: the grid goes back to 0 s. At 100
    // frames a second, a second is 100 frames.
    const beats = Array.from({length: 20}, (_, i) => 0.5 * (i + 1));
    const cases = [
        // hold, pictures, transition, unit, want
        [1, 3, 0.5, 1, {reveals: [100, 250], frames: 400}],
        // Bars count from the first beat found (0.5 s): 0.5, 2.5, 4.5, ...
        [1, 3, 0.5, 4, {reveals: [50, 250], frames: 450}],
        // A turn is never shorter than its reveal.
        [0, 2, 1, 1, {reveals: [50], frames: 150}],
    ];
    for (const [hold, pictures, transition, unit, want] of cases) {
        assert.deepEqual(await shapeOf(hold, pictures, transition, 100, {beats, unit}), want,
                         `${hold} x ${pictures}, unit ${unit}`);
    }
    // A beat a hop later moves the reveal on it: 1.0116 s, frame 101.
    const later = beats.map((beat) => (beat === 1.0 ? 1.0 + 512 / 44100 : beat));
    assert.equal((await shapeOf(1, 3, 0.5, 100, {beats: later, unit: 1})).reveals[0], 101);
});
