// The show maker's timeline (web/show/timeline.js, as built into the site)
// against times worked out by hand from how varcanza-render slideshow places
// holds and reveals: each boundary rounded once from the summed seconds, a
// reveal's frames never showing either picture whole, and reveals cut on the
// beats or on the bars of four.
//
// Usage: node timeline_test.mjs SITE-FOLDER

import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {pathToFileURL} from 'node:url';

const site = process.argv[2];
if (!site) {
    console.error('usage: node timeline_test.mjs SITE-FOLDER');
    process.exit(2);
}
const timeline = await import(pathToFileURL(path.resolve(site, 'show/timeline.js')).href);

test('boundaries are the summed seconds, each rounded once to a frame', () => {
    const cases = [
        // holds, transition, fps, boundaries
        [[3, 3, 3], 1, 30, [0, 90, 120, 210, 240, 330]],
        [[2], 1, 25, [0, 50]],
        // A third of a second at 10 frames a second: 3.33 -> 3, 6.67 -> 7, ...; never piled up.
        [[1 / 3, 1 / 3, 1 / 3], 1 / 3, 10, [0, 3, 7, 10, 13, 17]],
        [[0.51, 0.51], 0.49, 10, [0, 5, 10, 15]],
    ];
    for (const [holds, transition, fps, want] of cases)
        assert.deepEqual(timeline.boundariesOf(holds, transition, fps), want, `${holds} / ${transition} at ${fps}`);
});

test('a reveal\'s frames show steps at their middles, never either picture whole', () => {
    const linear = (t) => t;
    assert.deepEqual([0, 1, 2, 3].map((j) => timeline.stepsAt(j, 4, 100, linear)), [12, 37, 62, 87]);
    assert.deepEqual([0, 1, 2].map((j) => timeline.stepsAt(j, 3, 3, linear)), [0, 1, 2]);
    assert.equal(timeline.stepsAt(0, 0, 100, linear), 100);
    // Ease in (t squared): slower at first.
    assert.deepEqual([0, 1].map((j) => timeline.stepsAt(j, 2, 100, (t) => t * t)), [6, 56]);
});

test('reveals start on the beats, or on the first beat of each bar', () => {
    // Beats every half second from 0.5 s: the grid goes back to 0 s.
    const beats = Array.from({length: 20}, (_, i) => 0.5 * (i + 1));
    const cases = [
        // holds, transition, unit, want
        [[1, 1, 1], 0.5, 1, {reveals: [1.0, 2.5], end: 4.0}],
        // Bars count from the first beat found (0.5 s): 0.5, 2.5, 4.5, ...
        [[1, 1, 1], 0.5, 4, {reveals: [0.5, 2.5], end: 4.5}],
        // A turn is never shorter than its reveal.
        [[0, 0], 1, 1, {reveals: [0.5], end: 1.5}],
    ];
    for (const [holds, transition, unit, want] of cases)
        assert.deepEqual(timeline.onBeats(holds, transition, beats, unit), want, `${holds}, unit ${unit}`);
    // A beat a hop later moves the reveal on it.
    const later = beats.map((beat) => (beat === 1.0 ? 1.0 + 512 / 44100 : beat));
    assert.equal(timeline.onBeats([1, 1, 1], 0.5, later, 1).reveals[0], 1.0 + 512 / 44100);
});

test('holds stretch by one factor to the music\'s length', () => {
    assert.deepEqual(timeline.fittedHolds([1, 3], 1, 9), [2, 6]);
    assert.deepEqual(timeline.fittedHolds([0, 0], 1, 5), [2, 2]);
    assert.equal(timeline.fittedHolds([1, 1], 2, 2), null);
});
