'use strict';
// Makes a download's file away from the page, so that the page goes on
// playing: the player's reveal map at the file's size, composited at each
// frame (softened as asked), over the two pictures placed at that size; then encoded as GIF
// (gifenc) or as video through the browser's WebCodecs (mediabunny), each
// encoder loaded only now. Nothing leaves the browser.
//
// Takes one job: {effect, format: 'gif'|'webm'|'mp4', width, height, fps,
// seconds, easing, softness, codec, pictures: [{blob, fit}, {blob, fit}] (lower, upper)}.
// Answers {frame, frames} as it goes, then {file: ArrayBuffer, type} or {error}.

importScripts('varcanza.js', 'player.js', 'placement.js');

const TYPES = {gif: 'image/gif', webm: 'video/webm', mp4: 'video/mp4'};

// Which steps each frame shows: the run spread over its time along the
// easing, none in the first frame and all in the last (at least two frames),
// timed by the same code as varcanza-render export.
function frameSteps(player, steps, seconds, fps, easing) {
    const m = player.module;
    const at = m._vz_download_steps(steps, seconds, fps, 1, player.catalogue.easings.indexOf(easing)) >> 3;
    return Array.from(m.HEAPF64.subarray(at + 1, at + 1 + m.HEAPF64[at]));
}

// Frame k starts at round(k * 1000 / fps) milliseconds; GIF counts in hundredths.
function gifDelayMs(k, fps) {
    return 10 * (Math.round((k + 1) * 100 / fps) - Math.round(k * 100 / fps));
}

async function placed(picture, width, height) {
    const bitmap = await createImageBitmap(picture.blob);
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    VarcanzaPlacement.draw(context, bitmap, picture.fit);
    bitmap.close();
    return context.getImageData(0, 0, width, height).data;
}

async function encodeGif(player, job, steps) {
    const {GIFEncoder, quantize, applyPalette} = await import('./encoders/gifenc.esm.js');
    const pixels = job.width * job.height;
    const lower = player.frameBytes(0, pixels);
    const upper = player.frameBytes(1, pixels);
    // A hard frame is made of the two pictures' pixels, a soft one of their
    // mixes too: one palette, from a sample of each picture (and of their even
    // mix when soft), keeps a slot free for "unchanged".
    const soft = player.module._vz_frames_soft(job.softness) === 1;
    const stride = Math.max(1, Math.floor(pixels / (1 << 18)));
    const sampled = Math.ceil(pixels / stride);
    const sample = new Uint8Array((soft ? 3 : 2) * 4 * sampled);
    let at = 0;
    for (const picture of [lower, upper]) {
        for (let i = 0; i < pixels; i += stride, at += 4)
            sample.set(picture.subarray(4 * i, 4 * i + 4), at);
    }
    if (soft) {
        for (let i = 0; i < 4 * sampled; i++)
            sample[at + i] = (sample[i] + sample[4 * sampled + i] + 1) >> 1;
    }
    // gifenc reads a pixel array's whole buffer: each goes in a buffer of its own.
    const palette = quantize(sample, 255);
    const unchanged = palette.length;
    if (soft)
        return encodeSoftGif(player, job, steps, palette, GIFEncoder, applyPalette);
    if (!player.prepareIndices())
        throw new Error(player.error());
    // The palette's indices of both pictures, read after prepareIndices, which may move the memory.
    const lowerIndices = applyPalette(player.frameBytes(0, pixels).slice(), palette);
    const upperIndices = applyPalette(player.frameBytes(1, pixels).slice(), palette);
    player.frameIndices(0, pixels).set(lowerIndices);
    player.frameIndices(1, pixels).set(upperIndices);

    const gif = GIFEncoder();
    const frame = new Uint8Array(pixels);
    let before = 0;
    for (let k = 0; k < steps.length; k++) {
        // The first frame whole; each later one only the pixels it changes,
        // over the frames before.
        player.frameChange(k === 0 ? 0 : before, steps[k], unchanged);
        const options = {delay: gifDelayMs(k, job.fps), dispose: 1};
        if (k === 0)
            Object.assign(options, {palette: [...palette, [0, 0, 0]], repeat: 0});
        else
            Object.assign(options, {transparent: true, transparentIndex: unchanged});
        frame.set(player.frameIndices(2, pixels));
        gif.writeFrame(frame, job.width, job.height, options);
        before = steps[k];
        postMessage({frame: k + 1, frames: steps.length});
    }
    gif.finish();
    return gif.bytes().buffer;
}

// Soft frames are whole composited frames, each mapped to the palette; a
// later frame carries only the pixels whose colour changed.
function encodeSoftGif(player, job, steps, palette, GIFEncoder, applyPalette) {
    const pixels = job.width * job.height;
    const unchanged = palette.length;
    const gif = GIFEncoder();
    let previous = null;
    for (let k = 0; k < steps.length; k++) {
        player.frame(steps[k], job.softness);
        const indices = applyPalette(player.frameBytes(2, pixels).slice(), palette);
        const options = {delay: gifDelayMs(k, job.fps), dispose: 1};
        let frame = indices;
        if (k === 0) {
            Object.assign(options, {palette: [...palette, [0, 0, 0]], repeat: 0});
        } else {
            frame = new Uint8Array(pixels);
            for (let i = 0; i < pixels; i++)
                frame[i] = indices[i] === previous[i] ? unchanged : indices[i];
            Object.assign(options, {transparent: true, transparentIndex: unchanged});
        }
        gif.writeFrame(frame, job.width, job.height, options);
        previous = indices;
        postMessage({frame: k + 1, frames: steps.length});
    }
    gif.finish();
    return gif.bytes().buffer;
}

async function encodeVideo(player, job, steps) {
    const media = await import('./encoders/mediabunny.min.mjs');
    const output = new media.Output({
        format: job.format === 'webm' ? new media.WebMOutputFormat() : new media.Mp4OutputFormat(),
        target: new media.BufferTarget(),
    });
    const source = new media.VideoSampleSource({
        codec: job.format === 'webm' ? 'vp9' : 'avc',
        bitrate: media.QUALITY_HIGH,
        fullCodecString: job.codec,
    });
    output.addVideoTrack(source, {frameRate: job.fps});
    await output.start();
    const pixels = job.width * job.height;
    for (let k = 0; k < steps.length; k++) {
        player.frame(steps[k], job.softness);
        // A copy: the frame's memory is written again for the next one.
        const sample = new media.VideoSample(player.frameBytes(2, pixels).slice(), {
            format: 'RGBA',
            codedWidth: job.width,
            codedHeight: job.height,
            timestamp: k / job.fps,
            duration: 1 / job.fps,
        });
        await source.add(sample);
        sample.close();
        postMessage({frame: k + 1, frames: steps.length});
    }
    await output.finalize();
    return output.target.buffer;
}

async function make(job) {
    const player = await VarcanzaPlayer.load(Varcanza);
    const steps = player.prepareFrames(job.effect, job.width, job.height);
    if (steps < 0)
        throw new Error(player.error());
    const [lower, upper] = await Promise.all(job.pictures.map((picture) => placed(picture, job.width, job.height)));
    const pixels = job.width * job.height;
    player.frameBytes(0, pixels).set(lower);
    player.frameBytes(1, pixels).set(upper);
    const frames = frameSteps(player, steps, job.seconds, job.fps, job.easing);
    postMessage({frame: 0, frames: frames.length});
    const file = job.format === 'gif' ? await encodeGif(player, job, frames) : await encodeVideo(player, job, frames);
    player.releaseFrames();
    return file;
}

onmessage = ({data: job}) => {
    make(job).then(
        (file) => postMessage({file, type: TYPES[job.format]}, [file]),
        (error) => postMessage({error: String(error?.stack ?? error)}));
};
