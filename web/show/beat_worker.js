'use strict';
// Finds a song's beats away from the page, as varcanza-render beats does:
// aubio's tempo tracker (a 1024-sample window every 512) and its onsets (512
// every 128) over the sound at 44,100 samples a second, one channel, and the
// onset strength (the spectral flux of a 1024-sample Hann window every 256);
// then the show engine's beat fit (varcanza-beats.js, its own small
// WebAssembly module) fits them to one steady grid (vz_fit_beats).
//
// Takes {samples: Float32Array (mono, 44.1 kHz), bpm: beats a minute to lean
// to, or 0}; answers {beats: number[], bpm, steady} in seconds, or {error}.

importScripts('../varcanza-beats.js');

const RATE = 44100;
const TEMPO_WINDOW = 1024;
const TEMPO_HOP = 512;
const ONSET_WINDOW = 512;
const ONSET_HOP = 128;
const FLUX_WINDOW = 1024;
const FLUX_HOP = 256;

/** The spectral flux of a window's magnitudes against the last window's. */
class SpectralFlux {
    constructor(size) {
        this.size = size;
        // aubio's "hanningz" window: 0 at the first sample, not at the last.
        this.window = Float32Array.from({length: size}, (_, i) => 0.5 - 0.5 * Math.cos(2 * Math.PI * i / size));
        this.real = new Float64Array(size);
        this.imaginary = new Float64Array(size);
        this.last = new Float64Array(size / 2 + 1);
        // The FFT's twiddle factors, e^(-2 pi i k / size) for k below size / 2.
        this.cosines = Float64Array.from({length: size / 2}, (_, k) => Math.cos(-2 * Math.PI * k / size));
        this.sines = Float64Array.from({length: size / 2}, (_, k) => Math.sin(-2 * Math.PI * k / size));
        this.reversed = Uint32Array.from({length: size}, (_, i) => {
            let r = 0;
            for (let bit = 1, j = i; bit < size; bit <<= 1, j >>= 1)
                r = (r << 1) | (j & 1);
            return r;
        });
    }

    // An iterative radix-2 FFT of `real` (imaginary 0) in place.
    transform() {
        const {size, real, imaginary} = this;
        for (let i = 0; i < size; i++) {
            const j = this.reversed[i];
            if (j > i) {
                const swapped = real[i];
                real[i] = real[j];
                real[j] = swapped;
            }
        }
        imaginary.fill(0);
        for (let length = 2; length <= size; length <<= 1) {
            const stride = size / length;
            for (let start = 0; start < size; start += length) {
                for (let k = 0; k < length / 2; k++) {
                    const wr = this.cosines[k * stride], wi = this.sines[k * stride];
                    const a = start + k, b = a + length / 2;
                    const tr = real[b] * wr - imaginary[b] * wi;
                    const ti = real[b] * wi + imaginary[b] * wr;
                    real[b] = real[a] - tr;
                    imaginary[b] = imaginary[a] - ti;
                    real[a] += tr;
                    imaginary[a] += ti;
                }
            }
        }
    }

    /** The flux of the window `samples` (its size): the sum of the magnitudes' rises. */
    next(samples) {
        for (let i = 0; i < this.size; i++)
            this.real[i] = samples[i] * this.window[i];
        this.transform();
        let flux = 0;
        for (let j = 0; j <= this.size / 2; j++) {
            const magnitude = Math.sqrt(this.real[j] * this.real[j] + this.imaginary[j] * this.imaginary[j]);
            if (magnitude > this.last[j])
                flux += magnitude - this.last[j];
            this.last[j] = magnitude;
        }
        return flux;
    }
}

/** The tracker's beats, the onsets (seconds) and the onset strength of `samples`. */
async function evidenceOf(samples) {
    const {default: aubio} = await import('../encoders/aubio.esm.js');
    const {Tempo, Onset} = await aubio();
    const tempo = new Tempo(TEMPO_WINDOW, TEMPO_HOP, RATE);
    const onset = new Onset('default', ONSET_WINDOW, ONSET_HOP, RATE);
    const flux = new SpectralFlux(FLUX_WINDOW);
    const trackerBeats = [];
    const onsets = [];
    const strength = [];
    const block = new Float32Array(TEMPO_HOP);
    const recent = new Float32Array(FLUX_WINDOW); // the last FLUX_WINDOW samples
    let total = 0;
    for (let at = 0; at < samples.length; at += TEMPO_HOP) {
        const got = Math.min(TEMPO_HOP, samples.length - at);
        block.fill(0);
        block.set(samples.subarray(at, at + got));
        // The tracker answers a beat with its place within the hop, as a share.
        const share = tempo.do(block);
        if (share > 0)
            trackerBeats.push((total + Math.round(share * TEMPO_HOP) - TEMPO_HOP) / RATE);
        total += TEMPO_HOP;
        for (let part = 0; part < TEMPO_HOP; part += ONSET_HOP) {
            if (onset.do(block.subarray(part, part + ONSET_HOP)))
                onsets.push(onset.getLastS());
        }
        for (let part = 0; part < TEMPO_HOP; part += FLUX_HOP) {
            recent.copyWithin(0, FLUX_HOP);
            recent.set(block.subarray(part, part + FLUX_HOP), FLUX_WINDOW - FLUX_HOP);
            strength.push(Math.max(0, flux.next(recent)));
        }
        if (got < TEMPO_HOP)
            break;
    }
    return {
        strength: Float32Array.from(strength),
        // A flux value compares the window ending at its hop with the one
        // before: an onset shows most as it reaches the window's middle.
        hop: FLUX_HOP / RATE,
        start: (FLUX_HOP - FLUX_WINDOW / 2) / RATE,
        trackerBeats: Float64Array.from(trackerBeats),
        onsets: Float64Array.from(onsets),
    };
}

let engine = null;

// The beat fit, whose varcanza-beats.wasm lies beside varcanza-beats.js, a folder above.
async function loadEngine() {
    engine ??= await VarcanzaBeats({locateFile: (path) => new URL(`../${path}`, self.location.href).href});
    return engine;
}

/** The beats of `samples` on one steady grid, with the tempo and whether it is steady. */
async function findBeats(samples, bpmHint) {
    const evidence = await evidenceOf(samples);
    const m = await loadEngine();
    const arrays = [evidence.strength, evidence.trackerBeats, evidence.onsets];
    const places = arrays.map((array) => m._malloc(Math.max(array.byteLength, 1)));
    try {
        m.HEAPF32.set(evidence.strength, places[0] / 4);
        m.HEAPF64.set(evidence.trackerBeats, places[1] / 8);
        m.HEAPF64.set(evidence.onsets, places[2] / 8);
        const count = m._vz_fit_beats(places[0], evidence.strength.length, evidence.hop, evidence.start,
                                      places[1], evidence.trackerBeats.length, places[2], evidence.onsets.length,
                                      bpmHint);
        if (count < 0)
            throw new Error(m.UTF8ToString(m._vz_beats_error()));
        const at = m._vz_fit_beats_times() / 8;
        const seconds = samples.length / RATE;
        // Beats past the music's end (in the last window's padding) are left out.
        const beats = Array.from(m.HEAPF64.subarray(at, at + count)).filter((time) => time <= seconds);
        return {beats, bpm: m._vz_fit_beats_bpm(), steady: m._vz_fit_beats_steady() === 1};
    } finally {
        places.forEach((place) => m._free(place));
    }
}

onmessage = ({data}) => {
    findBeats(data.samples, data.bpm ?? 0).then((found) => postMessage(found),
                                               (error) => postMessage({error: String(error)}));
};
