// The page's show frames (web/show/frames.js over the show engine in
// WebAssembly) against varcanza-render slideshow's PNG frames from the same
// pictures and options: every pixel of every frame equal. Five PNG pictures
// made here (wider, taller, square and larger than the frame, so that auto
// both covers and blurs and pictures both shrink and grow),
// shows still and moving (Ken Burns), hard and soft, effects in turn and at
// random from a seed. Titles and captions are left out: each front end lays
// out its words with its own fonts; an overlay the page gives is checked on
// its own, over the frames. The largest picture is at least twice
// what a still frame needs: both read it halved, as the command line's loader
// reads a PNG.
//
// Usage: node show_frames_test.cjs SITE-FOLDER VARCANZA-RENDER
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {pathToFileURL} = require('url');
const zlib = require('zlib');

// Each show: the command line's options, and the same as the page's settings.
const SHOWS = [
    {
        what: 'auto fit, Ken Burns, soft, effects at random',
        args: ['--background', 'black', '--fit', 'auto', '--motion', 'ken-burns', '--softness', '0.3', '--effects', 'random', '--seed', '7',
               '--easing', 'ease-in-out'],
        settings: {fit: 'auto', motion: 'ken-burns', softness: 0.3, randomSeed: 7, seed: 7, easing: 'ease-in-out',
                   background: '#000000'},
    },
    {
        what: 'blur and contain, still, hard, effects in turn',
        args: ['--background', 'black', '--fit', 'blur', '--motion', 'none', '--effects', 'curtain,from-top-bottom,sweep', '--easing', 'linear'],
        settings: {fit: 'blur', motion: 'none', softness: 0, effects: ['curtain,from-top-bottom', 'sweep'], easing: 'linear',
                   background: '#000000'},
    },
    {
        what: 'contain, zooming in, soft crossfade and dissolve',
        args: ['--fit', 'contain', '--motion', 'zoom-in', '--zoom', '1.5', '--softness', '0.6',
               '--effects', 'crossfade,dissolve,seed=3', '--background', '#204060'],
        settings: {fit: 'contain', motion: 'zoom-in', zoom: 1.5, softness: 0.6, effects: ['crossfade', 'dissolve,seed=3'],
                   easing: 'linear', background: '#204060'},
    },
];
const [WIDTH, HEIGHT, FPS, HOLD, TRANSITION] = [120, 68, 10, 0.5, 0.6];

// --- PNG, RGBA 8 bits, as much as the test needs ------------------------------

const CRC_TABLE = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++)
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes)
        c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, 'ascii');
    data.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
    return out;
}
function encodePng(width, height, rgba) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 6, 0, 0, 0], 8);
    const raw = Buffer.alloc(height * (1 + 4 * width));
    for (let y = 0; y < height; y++)
        Buffer.from(rgba.buffer, rgba.byteOffset + 4 * width * y, 4 * width).copy(raw, y * (1 + 4 * width) + 1);
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                          chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
// RGBA of an 8-bit RGB or RGBA PNG, not interlaced.
function decodePng(file) {
    const bytes = fs.readFileSync(file);
    let at = 8;
    let width = 0, height = 0, channels = 0;
    const data = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('ascii', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.strictEqual(body[8], 8, `${file}: 8 bits a channel`);
            assert.strictEqual(body[12], 0, `${file}: not interlaced`);
            channels = {2: 3, 6: 4}[body[9]];
            assert.ok(channels, `${file}: RGB or RGBA, not colour type ${body[9]}`);
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? rows[y * stride + x - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
            const p = a + b - c;
            const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
            const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
            rows[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 0xff;
        }
    }
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        for (let c = 0; c < 3; c++)
            rgba[4 * i + c] = rows[channels * i + c];
        rgba[4 * i + 3] = channels === 4 ? rows[channels * i + 3] : 255;
    }
    return {width, height, data: rgba};
}

// Distinct patterns, so that a pixel from the wrong place or picture shows:
// fine detail that any other filter or placement would blur differently.
function picture(width, height, pattern) {
    const data = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
            const i = 4 * (y * width + x);
            data.set([...pattern(x, y), 255], i);
        }
    return {width, height, data};
}
const PICTURES = [
    picture(96, 64, (x, y) => [(x * 8) & 255, (y * 4) & 255, ((x ^ y) & 1) * 200]),
    picture(64, 96, (x, y) => [((x >> 2) & 1) * 255, (y * 7 + x) & 255, 90]),
    picture(80, 80, (x, y) => [(x * y) & 255, 255 - ((x + y) & 255), ((x >> 3) + (y >> 3)) % 2 ? 240 : 10]),
    picture(150, 100, (x, y) => [(x * 3 + y) & 255, ((x >> 1) ^ (y >> 1)) & 1 ? 220 : 30, (y * 9) & 255]),
    picture(301, 200, (x, y) => [(x * 5) & 255, (x + y * 3) & 255, ((x >> 2) ^ y) & 1 ? 250 : 5]),
];

async function main() {
    const [site, render] = process.argv.slice(2);
    if (!site || !render) {
        console.error('usage: node show_frames_test.cjs SITE-FOLDER VARCANZA-RENDER');
        process.exit(2);
    }
    // The page's loader, told where the module's binary is, as a browser finds it beside the page.
    const factory = require(path.resolve(site, 'varcanza.js'));
    const wasmBinary = fs.readFileSync(path.join(site, 'varcanza.wasm'));
    globalThis.Varcanza = (options) => factory({...options, wasmBinary});
    globalThis.VarcanzaPlayer = require(path.resolve(site, 'player.js'));
    const frames = await import(pathToFileURL(path.resolve(site, 'show/frames.js')).href);

    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'varcanza-show-frames-'));
    let failed = 0;
    try {
        const files = PICTURES.map((p, i) => {
            const file = path.join(folder, `picture${i}.png`);
            fs.writeFileSync(file, encodePng(p.width, p.height, p.data));
            return file;
        });
        for (const [k, show] of SHOWS.entries()) {
            try {
                const out = path.join(folder, `show${k}`);
                execFileSync(render, ['slideshow', ...files, '--size', `${WIDTH}x${HEIGHT}`, '--fps', String(FPS),
                                      '--hold', String(HOLD), '--transition', String(TRANSITION), '--focus', 'none',
                                      ...show.args, '-q', '-o', path.join(out, '%04d.png')],
                             {stdio: ['ignore', 'ignore', 'inherit']});
                const written = fs.readdirSync(out).filter((name) => name.endsWith('.png')).sort();
                const shape = await frames.prepare({width: WIDTH, height: HEIGHT, fps: FPS, hold: HOLD,
                                                    transition: TRANSITION, effects: [], ...show.settings}, PICTURES);
                assert.strictEqual(shape.frames, written.length, 'frames');
                // 0.5 s holds and 0.6 s reveals at 10 frames a second.
                assert.deepStrictEqual(shape.reveals, [5, 16, 27, 38], 'each reveal\'s first frame');
                const wanted = written.map((name) => decodePng(path.join(out, name)));
                // In order, backwards, then jumping: any frame is drawn alone, its pictures asked for as it needs them.
                const order = [...wanted.keys()];
                // Jumps, as a time slider makes them: before each frame of a
                // reveal, the slide it brings in, then two others, so that the
                // slide it brings in is the one placed longest ago.
                const jumps = [];
                const holdFrame = (slide) => slide + 1 < PICTURES.length ? shape.reveals[slide] - 1 : shape.frames - 1;
                shape.reveals.forEach((first, k) => {
                    const others = [...PICTURES.keys()].filter((slide) => slide !== k && slide !== k + 1).slice(0, 2);
                    for (let n = first; n < first + Math.round(TRANSITION * FPS); n++)
                        jumps.push(holdFrame(k + 1), ...others.map(holdFrame), n);
                });
                for (const n of [...order, ...order.reverse(), ...jumps]) {
                    const want = wanted[n];
                    const got = frames.frame(n);
                    assert.deepStrictEqual([got.width, got.height], [want.width, want.height], `frame ${n}'s size`);
                    const at = got.data.findIndex((value, i) => value !== want.data[i]);
                    if (at >= 0) {
                        const pixel = at >> 2;
                        throw new Error(`frame ${n}, pixel (${pixel % WIDTH}, ${Math.floor(pixel / WIDTH)}): page `
                                        + `${got.data.slice(4 * pixel, 4 * pixel + 4)}, command line `
                                        + `${want.data.slice(4 * pixel, 4 * pixel + 4)}`);
                    }
                }
                frames.release();
                console.log(`ok ${show.what}: ${shape.frames} frames equal, in order, backwards and jumping`);

                // An overlay over the second picture (an opaque 6 x 4 square at (30, 20) of a frame
                // otherwise clear): whole over its hold (frames 11 to 15), nowhere while it is not
                // shown (before frame 5, from frame 22), and nothing else changed.
                const overlay = {width: WIDTH, height: HEIGHT, data: new Uint8ClampedArray(WIDTH * HEIGHT * 4)};
                const inSquare = (x, y) => x >= 30 && x < 36 && y >= 20 && y < 24;
                for (let y = 20; y < 24; y++)
                    for (let x = 30; x < 36; x++)
                        overlay.data.set([250, 240, 5, 255], 4 * (y * WIDTH + x));
                await frames.prepare({width: WIDTH, height: HEIGHT, fps: FPS, hold: HOLD, transition: TRANSITION,
                                      effects: [], ...show.settings}, PICTURES, [{picture: 1, image: overlay}]);
                for (const n of order) {
                    const got = frames.frame(n).data;
                    for (let i = 0; i < WIDTH * HEIGHT; i++) {
                        const [x, y] = [i % WIDTH, Math.floor(i / WIDTH)];
                        const under = !inSquare(x, y) || n < 5 || n >= 22;
                        const want = under ? wanted[n].data.slice(4 * i, 4 * i + 4)
                            : n >= 11 && n < 16 ? [250, 240, 5, 255] : null;
                        if (want && want.some((value, c) => got[4 * i + c] !== value))
                            throw new Error(`overlaid frame ${n}, pixel (${x}, ${y}): ${got.slice(4 * i, 4 * i + 4)}, `
                                            + `not ${want}`);
                    }
                }
                frames.release();
            } catch (error) {
                failed++;
                console.log(`FAIL ${show.what}: ${error.message}`);
            }
        }
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
