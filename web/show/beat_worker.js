// Finds a song's beats away from the page, as varcanza-render beats does:
// aubio's tempo tracker (a 1024-sample window every 512) and its onsets (512
// every 128) over the sound at 44,100 samples a second, one channel; then
// the beats it passed over filled in, each beat moved onto its onset, and the
// doubtful first and last ones left out.
//
// Takes {samples: Float32Array} (mono, 44.1 kHz); answers {beats: number[],
// bpm, steady} in seconds, or {error}.

import aubio from '../encoders/aubio.esm.js';

const RATE = 44100;
const TEMPO_WINDOW = 1024;
const TEMPO_HOP = 512;
const ONSET_WINDOW = 512;
const ONSET_HOP = 128;

function median(values) {
    if (values.length === 0)
        return 0;
    return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

function intervals(times) {
    return times.slice(1).map((time, i) => time - times[i]);
}

function nearestOnset(onsets, time, reach) {
    let best = null;
    for (const onset of onsets) {
        if (Math.abs(onset - time) <= reach && (best === null || Math.abs(onset - time) < Math.abs(best - time)))
            best = onset;
    }
    return best;
}

/** The tracker's raw beats and the onsets, in seconds. */
async function track(samples) {
    const {Tempo, Onset} = await aubio();
    const tempo = new Tempo(TEMPO_WINDOW, TEMPO_HOP, RATE);
    const onset = new Onset('default', ONSET_WINDOW, ONSET_HOP, RATE);
    const beats = [];
    const onsets = [];
    const block = new Float32Array(TEMPO_HOP);
    let total = 0;
    for (let at = 0; at < samples.length; at += TEMPO_HOP) {
        const got = Math.min(TEMPO_HOP, samples.length - at);
        block.fill(0);
        block.set(samples.subarray(at, at + got));
        // The tracker answers a beat with its place within the hop, as a share.
        const share = tempo.do(block);
        if (share > 0)
            beats.push((total + Math.round(share * TEMPO_HOP) - TEMPO_HOP) / RATE);
        total += TEMPO_HOP;
        for (let part = 0; part < TEMPO_HOP; part += ONSET_HOP) {
            if (onset.do(block.subarray(part, part + ONSET_HOP)))
                onsets.push(onset.getLastS());
        }
        if (got < TEMPO_HOP)
            break;
    }
    return {beats, onsets, seconds: samples.length / RATE};
}

/** The beats of `samples`, placed on onsets, with the tempo and whether it is steady. */
export async function findBeats(samples) {
    const {beats: raw, onsets, seconds} = await track(samples);
    let beats = [...new Set(raw.filter((t) => t >= 0 && t <= seconds))].sort((a, b) => a - b);
    const period = median(intervals(beats));
    if (beats.length < 2 || period <= 0)
        return {beats, bpm: 0, steady: false};
    // Beats the tracker passed over: a gap of k whole beats gets k - 1 back.
    const filled = [beats[0]];
    for (let i = 1; i < beats.length; i++) {
        const gap = beats[i] - beats[i - 1];
        const whole = Math.round(gap / period);
        if (whole >= 2 && Math.abs(gap - whole * period) <= 0.1 * period) {
            for (let k = 1; k < whole; k++)
                filled.push(beats[i - 1] + gap * k / whole);
        }
        filled.push(beats[i]);
    }
    const placed = [];
    for (const beat of filled) {
        const nearest = nearestOnset(onsets, beat, period / 8);
        const time = nearest ?? beat;
        if (placed.length === 0 || time > placed[placed.length - 1].time)
            placed.push({time, onOnset: nearest !== null});
    }
    const doubtful = (edge, next, after) => {
        const inner = Math.abs(after.time - next.time);
        return !edge.onOnset || Math.abs(Math.abs(next.time - edge.time) - inner) > 0.1 * inner;
    };
    while (placed.length > 3 && doubtful(placed.at(-1), placed.at(-2), placed.at(-3)))
        placed.pop();
    while (placed.length > 3 && doubtful(placed[0], placed[1], placed[2]))
        placed.shift();
    beats = placed.map((beat) => beat.time);
    const gaps = intervals(beats);
    let even = 0;
    for (let i = 1; i < gaps.length; i++)
        even += Math.abs(gaps[i] / gaps[i - 1] - 1) < 0.15;
    const onOnsets = placed.filter((beat) => beat.onOnset).length;
    return {
        beats,
        bpm: 60 / median(gaps),
        steady: beats.length >= 8 && onOnsets * 3 >= beats.length * 2 && even * 4 >= (gaps.length - 1) * 3,
    };
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
    onmessage = ({data}) => {
        findBeats(data.samples).then((found) => postMessage(found), (error) => postMessage({error: String(error)}));
    };
}
