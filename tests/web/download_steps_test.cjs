// A page download and varcanza-render export of the same eased reveal show
// the same steps frame for frame: the download worker's frame steps (from the
// WebAssembly module's FrameTiming) composited over the export's own first
// and last frames give every one of the export's PNG frames exactly.
//
// Usage: node download_steps_test.cjs SITE-FOLDER VARCANZA-RENDER
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');

// An 8-bit RGB or RGBA PNG, not interlaced, as RGBA bytes.
function decodePng(file) {
    const data = fs.readFileSync(file);
    let at = 8;
    let width = 0, height = 0, channels = 0;
    const compressed = [];
    while (at < data.length) {
        const length = data.readUInt32BE(at);
        const type = data.toString('latin1', at + 4, at + 8);
        const body = data.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.strictEqual(body[8], 8, 'bit depth');
            assert.strictEqual(body[12], 0, 'not interlaced');
            channels = {2: 3, 6: 4}[body[9]];
            assert.ok(channels, `colour type ${body[9]}`);
        } else if (type === 'IDAT') {
            compressed.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(compressed));
    const stride = width * channels;
    const rows = new Uint8Array(height * stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; i++) {
            const a = i >= channels ? rows[y * stride + i - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            rows[y * stride + i] = (line[i] + predicted) & 255;
        }
    }
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        for (let c = 0; c < 3; c++)
            rgba[4 * i + c] = rows[i * channels + c];
        rgba[4 * i + 3] = channels === 4 ? rows[i * channels + 3] : 255;
    }
    return {width, height, rgba};
}

// The download worker's own frameSteps, read from its file as the page serves it.
function workerFrameSteps(site) {
    const context = {importScripts() {}, postMessage() {}};
    vm.createContext(context);
    vm.runInContext(fs.readFileSync(path.join(site, 'download_worker.js'), 'utf8'), context);
    return context.frameSteps;
}

async function main() {
    const [site, render] = process.argv.slice(2);
    if (!site || !render) {
        console.error('usage: node download_steps_test.cjs SITE-FOLDER VARCANZA-RENDER');
        process.exit(2);
    }
    const VarcanzaPlayer = require(path.resolve(site, 'player.js'));
    const player = await VarcanzaPlayer.load(require(path.resolve(site, 'varcanza.js')),
                                             {wasmBinary: fs.readFileSync(path.join(site, 'varcanza.wasm'))});
    const frameSteps = workerFrameSteps(site);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'download-steps-'));
    let passed = 0;
    let failed = 0;
    // Each eased run rounds some frames' steps up where rounding down would
    // differ, and a sweep changes a pixel every step, so any step moved shows.
    const cases = [
        ['sweep', 'ease-in', 1.3, 30],
        ['sweep,by-columns', 'ease-in-out', 2, 25],
        ['curtain', 'ease-out', 1, 12],
        ['dissolve,seed=3', 'linear', 0.7, 30],
    ];
    for (const [effect, easing, seconds, fps] of cases) {
        const name = `${effect} ${easing} ${seconds} s at ${fps} fps`;
        try {
            const [width, height] = [16, 9];
            const folder = path.join(work, `${passed + failed}`);
            execFileSync(render, ['export', effect.split(',')[0], ...effectOptions(effect), '--size', `${width}x${height}`,
                                  '--duration', String(seconds), '--fps', String(fps), '--easing', easing, '-q',
                                  '-o', folder + '/']);
            const frames = fs.readdirSync(folder).sort().map((file) => decodePng(path.join(folder, file)).rgba);
            const steps = player.prepareFrames(effect, width, height);
            assert.ok(steps > 0, player.error());
            const download = frameSteps(player, steps, seconds, fps, easing);
            assert.strictEqual(download.length, frames.length, 'frames');
            assert.strictEqual(download[0], 0);
            assert.strictEqual(download[download.length - 1], steps);
            const pixels = width * height;
            player.frameBytes(0, pixels).set(frames[0]);
            player.frameBytes(1, pixels).set(frames[frames.length - 1]);
            for (let k = 0; k < frames.length; k++) {
                player.frame(download[k], 0);
                assert.deepStrictEqual(Array.from(player.frameBytes(2, pixels)), Array.from(frames[k]),
                                       `frame ${k} (${download[k]} steps)`);
            }
            player.releaseFrames();
            passed++;
        } catch (error) {
            failed++;
            console.log(`FAIL ${name}: ${error.message}`);
        }
    }
    fs.rmSync(work, {recursive: true, force: true});
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
}

// "dissolve,seed=3" as the command line takes it: --seed 3.
function effectOptions(effect) {
    return effect.split(',').slice(1).flatMap((option) => {
        const [key, value] = option.split('=');
        return value === undefined ? [`--${key}`] : [`--${key}`, value];
    });
}

main();
