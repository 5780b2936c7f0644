// The page's player under node, through player.js: a download's frame after
// k steps (the reveal map thresholded) is the lower picture with the first k
// recorded steps copied from the upper one, for every k, on effects and sizes
// where steps revisit pixels or leave the grid; a crossfade's frame half-way
// is the even mix whatever the softness; the gallery's soft pane is the
// download's soft frame; and effects read from a link come back as the same text.
//
// Usage: node frames_test.cjs SITE-FOLDER
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');

const CASES = [
    ['sweep,by-columns', 5, 4],
    ['interlace,passes=3,by-rows', 7, 6],
    ['interlace,passes=1,by-columns', 4, 5],
    ['quadrant', 6, 5],
    ['curtain,from-top-bottom', 5, 7],
    ['split', 9, 3],
    ['dissolve,seed=5', 6, 4],
];

// Distinct pixels in each picture, so that any pixel from the wrong picture or place shows.
function pictures(pixels) {
    return [new Uint32Array(pixels).map((_, i) => 0xff000000 | i), new Uint32Array(pixels).map((_, i) => 0xff800000 | i)];
}

async function main() {
    const site = process.argv[2];
    if (!site) {
        console.error('usage: node frames_test.cjs SITE-FOLDER');
        process.exit(2);
    }
    const VarcanzaPlayer = require(path.resolve(site, 'player.js'));
    const player = await VarcanzaPlayer.load(require(path.resolve(site, 'varcanza.js')),
                                             {wasmBinary: fs.readFileSync(path.join(site, 'varcanza.wasm'))});
    let passed = 0;
    let failed = 0;
    const check = (name, body) => {
        try {
            body();
            passed++;
        } catch (error) {
            failed++;
            console.log(`FAIL ${name}: ${error.message}`);
        }
    };

    for (const [effect, width, height] of CASES) {
        check(`${effect} ${width}x${height}`, () => {
            const steps = player.record(effect, width, height);
            assert.ok(steps > 0, player.error());
            const positions = Array.from(player.positions(steps));
            assert.strictEqual(player.prepareFrames(effect, width, height), steps, 'steps of the reveal map');
            const pixels = width * height;
            const [lower, upper] = pictures(pixels);
            player.frameBytes(0, pixels).set(new Uint8Array(lower.buffer));
            player.frameBytes(1, pixels).set(new Uint8Array(upper.buffer));
            const expected = lower.slice();
            for (let k = 0; k <= steps; k++) {
                if (k > 0) {
                    const [x, y] = [positions[2 * k - 2], positions[2 * k - 1]];
                    if (x >= 0 && y >= 0 && x < width && y < height)
                        expected[y * width + x] = upper[y * width + x];
                }
                player.frame(k);
                const frame = new Uint32Array(player.frameBytes(2, pixels).slice().buffer);
                assert.deepStrictEqual(Array.from(frame), Array.from(expected), `frame after ${k} steps`);
            }
        });
    }

    check('a crossfade half-way is the even mix, whatever the softness', () => {
        const [width, height] = [8, 5];
        const pixels = width * height;
        const steps = player.prepareFrames('crossfade', width, height);
        assert.strictEqual(steps, pixels);
        assert.ok(player.framesFade());
        const lower = new Uint8Array(4 * pixels).map((_, i) => (i * 37) % 256);
        const upper = new Uint8Array(4 * pixels).map((_, i) => 255 - (i * 11) % 256);
        player.frameBytes(0, pixels).set(lower);
        player.frameBytes(1, pixels).set(upper);
        for (const softness of [0, 0.4, 1]) {
            player.frame(steps / 2, softness);
            const frame = player.frameBytes(2, pixels);
            for (let i = 0; i < 4 * pixels; i++)
                assert.ok(Math.abs(frame[i] - (lower[i] + upper[i]) / 2) <= 1, `byte ${i} at softness ${softness}`);
            player.frame(0, softness);
            assert.deepStrictEqual(Array.from(player.frameBytes(2, pixels)), Array.from(lower), 'at the start');
            player.frame(steps, softness);
            assert.deepStrictEqual(Array.from(player.frameBytes(2, pixels)), Array.from(upper), 'at the end');
        }
        player.releaseFrames();
    });

    check('the gallery\'s soft pane is the download\'s soft frame', () => {
        const [width, height] = [23, 14];
        const pixels = width * height;
        assert.ok(player.setSize(width, height));
        const [lower, upper] = pictures(pixels);
        player.paneBytes(2, width, height).set(new Uint8Array(upper.buffer));
        player.paneBytes(3, width, height).set(new Uint8Array(lower.buffer));
        for (const [effect, softness] of [['sweep,by-columns', 0.3], ['curtain', 0.8], ['crossfade', 0], ['quadrant', 0]]) {
            player.setSoftness(softness);
            const steps = player.record(effect, width, height);
            assert.strictEqual(player.prepareFrames(effect, width, height), steps, effect);
            player.frameBytes(0, pixels).set(new Uint8Array(lower.buffer));
            player.frameBytes(1, pixels).set(new Uint8Array(upper.buffer));
            player.reload();
            // Forward, back, and forward again: a soft pane is drawn whole each time.
            for (const k of [0, Math.floor(steps / 3), steps - 1, 5, steps]) {
                assert.strictEqual(player.show(k), k);
                player.frame(k, softness);
                assert.deepStrictEqual(Array.from(player.paneBytes(1, width, height)),
                                       Array.from(player.frameBytes(2, pixels)), `${effect} after ${k} steps`);
            }
        }
        // Hard again after soft: the pane is the played steps.
        player.setSoftness(0);
        const steps = player.record('sweep', width, height);
        player.setSoftness(0.5);
        player.show(steps / 2);
        player.setSoftness(0);
        player.show(10);
        const expected = lower.slice();
        const positions = player.positions(steps);
        for (let k = 0; k < 10; k++)
            expected[positions[2 * k + 1] * width + positions[2 * k]] = upper[positions[2 * k + 1] * width + positions[2 * k]];
        assert.deepStrictEqual(Array.from(new Uint32Array(player.paneBytes(1, width, height).slice().buffer)),
                               Array.from(expected), 'hard after soft');
        player.releaseFrames();
    });

    check('effects from a link', () => {
        const table = [
            ['interlace,passes=3,by-columns', 'interlace,passes=3,by-rows=0'],
            ['curtain', 'curtain,from-sides=1'],
            ['sweep,by-rows=0', 'sweep,by-rows=0'],
            ['quadrant', 'quadrant'],
            ['dissolve', 'dissolve,seed=0'],
            ['crossfade', 'crossfade'],
        ];
        for (const [link, text] of table)
            assert.strictEqual(VarcanzaPlayer.text(player.parse(link)), text, link);
        for (const bad of ['', 'nope', 'sweep,passes=3', 'interlace,passes=99999', 'interlace,passes'])
            assert.strictEqual(player.parse(bad), null, `"${bad}" was read`);
        assert.match((player.parse('nope'), player.error()), /unknown effect/);
    });

    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
