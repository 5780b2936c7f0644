// Runs the page's WebAssembly player under node, through the page's own typed
// interface (player.js), and compares, for each effect with its options on a
// table of sizes, the positions each run hands the destination pane with those
// that `varcanza-render trace` prints. A size at which a run's 16-bit counters
// overflow is refused by trace before it prints anything; the page's run at
// that size must end in an overflow. The page names effects as the catalogue does; so does this table.
//
// Usage: node trace_order_test.cjs SITE-FOLDER VARCANZA-RENDER
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');

// The effects by name, with the options each takes.
const EFFECTS = [
    ...[true, false].map((byRows) => ({name: 'sweep', byRows})),
    ...[0, 1, 3, 5].flatMap((passes) => [true, false].map((byRows) => ({name: 'interlace', passes, byRows}))),
    {name: 'quadrant'},
    ...[true, false].map((fromSides) => ({name: 'curtain', fromSides})),
    {name: 'split'},
    ...[0, 7].map((seed) => ({name: 'dissolve', seed})),
    {name: 'crossfade'},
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
    if (effect.seed !== undefined)
        args.push(`--seed=${effect.seed}`);
    args.push('--size', `${width}x${height}`);
    return args;
}

// What the tool prints, as bytes, and whether it refused the size because the
// run would overflow (exit status 2, saying so).
function desktopTrace(render, args) {
    try {
        return {text: execFileSync(render, args, {maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'pipe']}), overflow: false};
    } catch (error) {
        if (error.status !== 2 || !String(error.stderr).includes('overflows its 16-bit counters'))
            throw new Error(`varcanza-render ${args.join(' ')}: exit ${error.status}: ${error.stderr}`);
        return {text: null, overflow: true};
    }
}

// The effect as the page names it: "interlace,passes=3,by-columns".
function pageEffect(effect) {
    const text = [effect.name];
    if (effect.passes !== undefined)
        text.push(`passes=${effect.passes}`);
    if (effect.byRows !== undefined)
        text.push(effect.byRows ? 'by-rows' : 'by-columns');
    if (effect.fromSides !== undefined)
        text.push(effect.fromSides ? 'from-sides' : 'from-top-bottom');
    if (effect.seed !== undefined)
        text.push(`seed=${effect.seed}`);
    return text.join(',');
}

// The positions the player's run hands the lower pane: x and y of each step.
function pageTrace(player, effect, width, height) {
    const steps = player.record(pageEffect(effect), width, height);
    if (steps < 0)
        throw new Error(`the player refused ${pageEffect(effect)}: ${player.error()}`);
    return {positions: player.positions(steps), overflow: player.overflowed()};
}

// Reads the "x y" lines of a trace one number at a time, beside the page's
// positions, without making a string of either (some runs have millions of
// steps). Returns where they first differ, or null.
function firstDifference(text, positions) {
    let at = 0;
    const number = () => {
        const negative = text[at] === 0x2d;
        if (negative)
            at++;
        const start = at;
        let value = 0;
        while (at < text.length && text[at] >= 0x30 && text[at] <= 0x39)
            value = value * 10 + text[at++] - 0x30;
        if (at === start)
            return NaN;
        at++; // the space or the line feed after it
        return negative ? -value : value;
    };
    for (let step = 0; ; step++) {
        if (at >= text.length)
            return step * 2 === positions.length ? null : `step ${step + 1}: trace has ended, the page has more`;
        const x = number();
        const y = number();
        if (step * 2 >= positions.length)
            return `step ${step + 1}: trace has "${x} ${y}", the page has ended`;
        if (x !== positions[2 * step] || y !== positions[2 * step + 1])
            return `step ${step + 1}: trace has "${x} ${y}", the page "${positions[2 * step]} ${positions[2 * step + 1]}"`;
    }
}

async function main() {
    const [site, render] = process.argv.slice(2);
    if (!site || !render) {
        console.error('usage: node trace_order_test.cjs SITE-FOLDER VARCANZA-RENDER');
        process.exit(2);
    }
    const factory = require(path.resolve(site, 'varcanza.js'));
    const VarcanzaPlayer = require(path.resolve(site, 'player.js'));
    const player = await VarcanzaPlayer.load(factory, {wasmBinary: fs.readFileSync(path.join(site, 'varcanza.wasm'))});

    // Every effect of the catalogue is in the table, and no other.
    const named = [...new Set(EFFECTS.map((effect) => effect.name))].sort();
    const listed = player.catalogue.effects.map((effect) => effect.name).sort();
    if (JSON.stringify(named) !== JSON.stringify(listed)) {
        console.log(`FAIL the table has ${named}, the catalogue ${listed}`);
        process.exit(1);
    }

    let failed = 0;
    let passed = 0;
    let overflows = 0;
    for (const effect of EFFECTS) {
        for (const [width, height] of SIZES) {
            const args = traceArguments(effect, width, height);
            const name = args.slice(1).join(' ');
            const expected = desktopTrace(render, args);
            const actual = pageTrace(player, effect, width, height);
            const difference = expected.text === null ? null : firstDifference(expected.text, actual.positions);
            if (difference === null && expected.overflow === actual.overflow) {
                passed++;
                overflows += expected.overflow ? 1 : 0;
                continue;
            }
            failed++;
            console.log(`FAIL ${name}: overflow ${expected.overflow} by trace, ${actual.overflow} in the page; `
                        + `first difference: ${difference ?? 'none'}`);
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
