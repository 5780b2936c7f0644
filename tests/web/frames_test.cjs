// The page's player under node, through player.js: a download's frame after
// k steps (the reveal map thresholded) is the lower picture with the first k
// recorded steps copied from the upper one, for every k, on effects and sizes
// where steps revisit pixels or leave the grid; and effects read from a link
// come back as the same text.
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
];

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
            // Distinct pixels in each picture, so that any pixel from the wrong picture or place shows.
            const lower = new Uint32Array(pixels).map((_, i) => 0xff000000 | i);
            const upper = new Uint32Array(pixels).map((_, i) => 0xff800000 | i);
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

    check('effects from a link', () => {
        const table = [
            ['interlace,passes=3,by-columns', 'interlace,passes=3,by-rows=0'],
            ['curtain', 'curtain,from-sides=1'],
            ['sweep,by-rows=0', 'sweep,by-rows=0'],
            ['quadrant', 'quadrant'],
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
