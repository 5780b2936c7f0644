'use strict';
// Makes a show's file away from the page: each frame from the show's frame
// source (frames.js), encoded through the browser's WebCodecs by mediabunny,
// as WebM (VP9 and Opus) or MP4 (H.264, with AAC or Opus), the music beside
// it; or a GIF (gifenc). Nothing leaves the browser.
//
// Takes one job: {settings, pictures: ImageBitmap[], overlays, format:
// 'webm'|'mp4'|'gif', videoCodec, audioCodec, audio: {sampleRate, planes:
// Float32Array[]} or null}. Answers {frame, frames} as it goes, then
// {file: ArrayBuffer, type} or {error}.

importScripts('../varcanza.js', '../player.js');

const TYPES = {gif: 'image/gif', webm: 'video/webm', mp4: 'video/mp4'};
// Music goes to the encoder a second at a time.
const AUDIO_CHUNK_SECONDS = 1;

async function addMusic(media, source, audio, seconds) {
    const {sampleRate, planes} = audio;
    const length = Math.min(planes[0].length, Math.round(seconds * sampleRate));
    const chunk = Math.round(AUDIO_CHUNK_SECONDS * sampleRate);
    for (let at = 0; at < length; at += chunk) {
        const count = Math.min(chunk, length - at);
        const data = new Float32Array(count * planes.length);
        planes.forEach((plane, c) => data.set(plane.subarray(at, at + count), c * count));
        const sample = new media.AudioSample({
            data, format: 'f32-planar', numberOfChannels: planes.length, sampleRate, timestamp: at / sampleRate,
        });
        await source.add(sample);
        sample.close();
    }
}

async function encodeVideo(frames, job, shape) {
    const media = await import('../encoders/mediabunny.min.mjs');
    const output = new media.Output({
        format: job.format === 'webm' ? new media.WebMOutputFormat() : new media.Mp4OutputFormat(),
        target: new media.BufferTarget(),
    });
    const video = new media.VideoSampleSource({
        codec: job.format === 'webm' ? 'vp9' : 'avc',
        bitrate: media.QUALITY_HIGH,
        fullCodecString: job.videoCodec,
    });
    output.addVideoTrack(video, {frameRate: job.settings.fps});
    let music = null;
    if (job.audio) {
        music = new media.AudioSampleSource({codec: job.audioCodec, bitrate: media.QUALITY_HIGH});
        output.addAudioTrack(music);
    }
    await output.start();
    const {width, height, fps} = job.settings;
    // The music first: the muxer holds it until the frames beside it come.
    const sound = music ? addMusic(media, music, job.audio, shape.seconds) : Promise.resolve();
    for (let n = 0; n < shape.frames; n++) {
        const image = frames.frame(n);
        const sample = new media.VideoSample(image.data, {
            format: 'RGBA', codedWidth: width, codedHeight: height, timestamp: n / fps, duration: 1 / fps,
        });
        await video.add(sample);
        sample.close();
        postMessage({frame: n + 1, frames: shape.frames});
    }
    await sound;
    await output.finalize();
    return output.target.buffer;
}

// Frame k starts at round(k * 100 / fps) hundredths: GIF counts in them.
function gifDelayMs(k, fps) {
    return 10 * (Math.round((k + 1) * 100 / fps) - Math.round(k * 100 / fps));
}

async function encodeGif(frames, job, shape) {
    const {GIFEncoder, quantize, applyPalette} = await import('../encoders/gifenc.esm.js');
    const gif = GIFEncoder();
    const {width, height, fps} = job.settings;
    for (let n = 0; n < shape.frames; n++) {
        const rgba = frames.frame(n).data;
        // gifenc reads a pixel array's whole buffer.
        const palette = quantize(rgba, 256);
        gif.writeFrame(applyPalette(rgba, palette), width, height,
                       {palette, delay: gifDelayMs(n, fps), ...(n === 0 ? {repeat: 0} : {})});
        postMessage({frame: n + 1, frames: shape.frames});
    }
    gif.finish();
    return gif.bytes().buffer;
}

async function make(job) {
    const frames = await import('./frames.js');
    const shape = await frames.prepare(job.settings, job.pictures, job.overlays);
    postMessage({frame: 0, frames: shape.frames});
    const file = job.format === 'gif' ? await encodeGif(frames, job, shape) : await encodeVideo(frames, job, shape);
    frames.release();
    return file;
}

onmessage = ({data: job}) => {
    make(job).then(
        (file) => postMessage({file, type: TYPES[job.format]}, [file]),
        (error) => postMessage({error: String(error?.message ?? error)}));
};
