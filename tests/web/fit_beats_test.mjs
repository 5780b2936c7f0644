// The show engine's beat fit as the page's beat worker calls it
// (vz_fit_beats, varcanza-beats.js as built into the site) under node: pulses every half second
// give every pulse, each on its onset; a tempo hint of 60 a minute keeps
// every other one; silence is not steady; a step of 0 is refused. (How the
// fit finds its grid is tested natively; the page's beats beside
// varcanza-render beats, in the browser by show_test.py.)
//
// Usage: node fit_beats_test.mjs SITE-FOLDER

import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {test} from 'node:test';

const site = process.argv[2];
if (!site) {
    console.error('usage: node fit_beats_test.mjs SITE-FOLDER');
    process.exit(2);
}
const require = createRequire(import.meta.url);
const m = await require(path.resolve(site, 'varcanza-beats.js'))({
    wasmBinary: fs.readFileSync(path.join(site, 'varcanza-beats.wasm')),
});

// As the beat worker's: a value every 256 samples at 44.1 kHz, centred half a window back.
const HOP = 256 / 44100;
const START = (256 - 512) / 44100;
const PERIOD = 86; // values: 0.499 s
const FIRST = 20;
const LENGTH = 3445; // 20 s

// Pulses of strength 1 every PERIOD values from FIRST; the tracker's beats
// on them; onsets 2 ms after each.
function pulses() {
    const strength = new Float32Array(LENGTH);
    const onsets = [];
    for (let i = FIRST; i < LENGTH; i += PERIOD) {
        strength[i] = 1;
        onsets.push(START + i * HOP + 0.002);
    }
    return {strength, trackerBeats: onsets.map((time) => time - 0.002), onsets};
}

// vz_fit_beats over the evidence: {count, beats, bpm, steady, error}.
function fit({strength, trackerBeats, onsets}, {hop = HOP, bpm = 0} = {}) {
    const places = [m._malloc(strength.byteLength + 8), m._malloc(8 * trackerBeats.length + 8), m._malloc(8 * onsets.length + 8)];
    try {
        m.HEAPF32.set(strength, places[0] / 4);
        m.HEAPF64.set(trackerBeats, places[1] / 8);
        m.HEAPF64.set(onsets, places[2] / 8);
        const count = m._vz_fit_beats(places[0], strength.length, hop, START, places[1], trackerBeats.length,
                                      places[2], onsets.length, bpm);
        if (count < 0)
            return {count, error: m.UTF8ToString(m._vz_beats_error())};
        const at = m._vz_fit_beats_times() / 8;
        return {count, beats: Array.from(m.HEAPF64.subarray(at, at + count)), bpm: m._vz_fit_beats_bpm(),
                steady: m._vz_fit_beats_steady()};
    } finally {
        places.forEach((place) => m._free(place));
    }
}

test('every pulse is a beat, placed exactly on its onset', () => {
    const evidence = pulses();
    const got = fit(evidence);
    assert.deepEqual(got.beats, evidence.onsets);
    assert.equal(got.steady, 1);
    const want = 60 * (evidence.onsets.length - 1) / (evidence.onsets.at(-1) - evidence.onsets[0]);
    assert.ok(Math.abs(got.bpm - want) < 1e-9, `${got.bpm} against ${want}`);
});

test('a hint of 60 a minute keeps every other pulse', () => {
    const evidence = pulses();
    const {beats, steady} = fit(evidence, {bpm: 60});
    assert.equal(steady, 1);
    const first = evidence.onsets.indexOf(beats[0]);
    assert.ok(first === 0 || first === 1, `starts on onset ${first}`);
    assert.deepEqual(beats, evidence.onsets.filter((_, i) => i >= first && (i - first) % 2 === 0).slice(0, beats.length));
    assert.ok(beats.length >= Math.floor((evidence.onsets.length - first) / 2) - 1, `${beats.length} beats`);
});

test('silence has no steady beat; a step of 0 is refused', () => {
    const silence = {strength: new Float32Array(LENGTH), trackerBeats: [], onsets: []};
    assert.deepEqual(fit(silence), {count: 0, beats: [], bpm: 0, steady: 0});
    const refused = fit(pulses(), {hop: 0});
    assert.equal(refused.count, -1);
    assert.match(refused.error, /step/);
});
