// Runs the page's WebAssembly player under node and compares, for each effect
// with its options on a table of sizes, the positions each run hands the
// destination pane with those that `varcanza-render trace` prints, and that
// both end in an overflow, or neither.
//
// Usage: node trace_order_test.cjs SITE-FOLDER VARCANZA-RENDER
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');

// The effects by their number in the player, with the options each takes.
const EFFECTS = [
    ...[true, false].map((byRows) => ({name: 'sweep', id: 0, byRows})),
    ...[0, 1, 3, 5].flatMap((passes) => [true, false].map((byRows) => ({name: 'interlace', id: 1, passes, byRows}))),
    {name: 'quadrant', id: 2},
    ...[true, false].map((fromSides) => ({name: 'curtain', id: 3, fromSides})),
    {name: 'split', id: 4},
];

// Empty, one pixel, odd and even sides, the panes' own size, and sides
// beyond the 16-bit counters (some runs end at once, others part way).
const SIZES = [[0, 0], [1, 1], [2, 2], [7, 5], [8, 6], [6, 9], [1, 4], [5, 1], [397, 263], [32768, 2], [2, 32768]];

function traceArguments(effect, width, height) {
    const args = ['trace', effect.name];
    if (effect.byRows !== undefined)
        args.push(`--by-rows=${effect.byRows}`);
    if (effect.passes !== undefined)
        args.push(`--passes=${effect.passes}`);
    if (effect.fromSides !== undefined)
        args.push(`--from-sides=${effect.fromSides}`);
    args.push('--size', `${width}x${height}`);
    return args;
}

// What the tool prints and whether it ended in an overflow (exit status 1).
function desktopTrace(render, args) {
    try {
        return {text: execFileSync(render, args, {maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'pipe']}).toString(), overflow: false};
    } catch (error) {
        if (error.status !== 1)
            throw new Error(`varcanza-render ${args.join(' ')}: exit ${error.status}: ${error.stderr}`);
        return {text: error.stdout.toString(), overflow: true};
    }
}

function pageTrace(player, effect, width, height) {
    const steps = player._vz_record_effect(effect.id, effect.passes ?? 0, effect.byRows ? 1 : 0,
                                           effect.fromSides ? 1 : 0, width, height);
    if (steps < 0)
        throw new Error('the player refused the run');
    const at = player._vz_positions() >> 2;
    const positions = player.HEAP32.subarray(at, at + 2 * steps);
    const lines = new Array(steps);
    for (let i = 0; i < steps; i++)
        lines[i] = `${positions[2 * i]} ${positions[2 * i + 1]}\n`;
    return {text: lines.join(''), overflow: player._vz_overflowed() === 1};
}

function firstDifference(a, b) {
    const linesA = a.split('\n');
    const linesB = b.split('\n');
    for (let i = 0; i < Math.max(linesA.length, linesB.length); i++) {
        if (linesA[i] !== linesB[i])
            return `line ${i + 1}: trace has "${linesA[i] ?? '(end)'}", the page "${linesB[i] ?? '(end)'}"`;
    }
    return 'none';
}

async function main() {
    const [site, render] = process.argv.slice(2);
    if (!site || !render) {
        console.error('usage: node trace_order_test.cjs SITE-FOLDER VARCANZA-RENDER');
        process.exit(2);
    }
    const factory = require(path.resolve(site, 'varcanza.js'));
    const player = await factory({wasmBinary: fs.readFileSync(path.join(site, 'varcanza.wasm'))});

    let failed = 0;
    let passed = 0;
    let overflows = 0;
    for (const effect of EFFECTS) {
        for (const [width, height] of SIZES) {
            const args = traceArguments(effect, width, height);
            const name = args.slice(1).join(' ');
            const expected = desktopTrace(render, args);
            const actual = pageTrace(player, effect, width, height);
            if (expected.text === actual.text && expected.overflow === actual.overflow) {
                passed++;
                overflows += expected.overflow ? 1 : 0;
                continue;
            }
            failed++;
            console.log(`FAIL ${name}: ${expected.text.split('\n').length - 1} positions and overflow ${expected.overflow} `
                        + `by trace, ${actual.text.split('\n').length - 1} and ${actual.overflow} in the page; `
                        + `first difference at ${firstDifference(expected.text, actual.text)}`);
        }
    }
    // The table must reach the overflow path, or it proves nothing about it.
    if (overflows === 0) {
        console.log('FAIL no case ended in an overflow');
        failed++;
    }
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
