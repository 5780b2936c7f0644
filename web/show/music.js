// A show's music in the page: the songs decoded by the browser (WebAudio),
// played in turn from a start point into the first, faded in at the show's
// start and out at its end (or at the music's own end, when that comes
// first); and the same songs, unfaded, at 44,100 samples a second in one
// channel for the beat tracker, whose beats come from beat_worker.js.

// The tracker's rate, as varcanza-render's beat tracker runs it.
export const ANALYSIS_RATE = 44100;
// The file's sound: Opus takes 48 kHz.
export const OUTPUT_RATE = 48000;

/**
 * Decodes songs with the browser's own decoders.
 * @param {File[]} files
 * @returns {Promise<AudioBuffer[]>} rejects with the name of a file it cannot read
 */
export async function decodeSongs(files) {
    const context = new OfflineAudioContext(1, 1, ANALYSIS_RATE);
    return Promise.all(files.map(async (file) => {
        try {
            return await context.decodeAudioData(await file.arrayBuffer());
        } catch {
            throw new Error(file.name);
        }
    }));
}

/** The seconds of music the songs give from `start` into the first. */
export function musicSeconds(songs, start) {
    return Math.max(0, songs.reduce((sum, song) => sum + song.duration, 0) - Math.min(start, songs[0]?.duration ?? 0));
}

/**
 * The songs in turn from `start`, rendered at `rate` in `channels` channels
 * over `seconds` (with fades when asked).
 * @returns {Promise<AudioBuffer>}
 */
export async function renderMusic(songs, {start = 0, fadeIn = 0, fadeOut = 0, seconds, rate, channels}) {
    const length = Math.max(1, Math.ceil(seconds * rate));
    const context = new OfflineAudioContext(channels, length, rate);
    const gain = context.createGain();
    gain.connect(context.destination);
    let at = 0;
    let offset = Math.min(Math.max(start, 0), songs[0]?.duration ?? 0);
    for (const song of songs) {
        if (at >= seconds)
            break;
        const source = context.createBufferSource();
        source.buffer = song;
        source.connect(gain);
        source.start(at, offset);
        at += song.duration - offset;
        offset = 0;
    }
    const end = Math.min(at, seconds);
    gain.gain.setValueAtTime(fadeIn > 0 ? 0 : 1, 0);
    if (fadeIn > 0)
        gain.gain.linearRampToValueAtTime(1, Math.min(fadeIn, end));
    if (fadeOut > 0 && end > 0) {
        gain.gain.setValueAtTime(1, Math.max(Math.min(fadeIn, end), end - fadeOut));
        gain.gain.linearRampToValueAtTime(0, end);
    }
    return context.startRendering();
}

let tracker = null;

/**
 * The music's beats, as `varcanza-render beats` finds them.
 * @returns {Promise<{beats: number[], bpm: number, steady: boolean}>}
 */
export async function findBeats(songs, start) {
    const sound = await renderMusic(songs, {start, seconds: musicSeconds(songs, start), rate: ANALYSIS_RATE, channels: 1});
    // A classic worker: it loads the show engine's varcanza.js with importScripts.
    tracker ??= new Worker(new URL('./beat_worker.js', import.meta.url));
    const samples = sound.getChannelData(0).slice();
    return new Promise((resolve, reject) => {
        tracker.onmessage = ({data}) => (data.error ? reject(new Error(data.error)) : resolve(data));
        tracker.onerror = (event) => {
            event.preventDefault();
            reject(new Error(event.message));
        };
        tracker.postMessage({samples}, [samples.buffer]);
    });
}
