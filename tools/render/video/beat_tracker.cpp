#include "beat_tracker.h"

#include "beat_grid.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>
#include <new>

namespace varcanza::render {

namespace {

constexpr int Rate = 44100;
// aubio's own sizes for beat tracking (a 1024-sample window every 512), and a
// finer hop for onsets, which place each beat to 3 ms.
constexpr int TempoWindow = 1024;
constexpr int TempoHop = 512;
constexpr int OnsetWindow = 512;
constexpr int OnsetHop = 128;
// The onset strength the beats are fitted to: spectral flux every 5.8 ms,
// from the spectrum's magnitudes alone (its phases, which aubio's phase
// vocoder works out too, would cost as much again).
constexpr int FluxWindow = 1024;
constexpr int FluxHop = 256;
// The low band, where a kick drum marks the bars: the flux of the bins up to 170 Hz.
constexpr int LowBins = 4;
// The harmony, from a window long enough to tell semitones apart above
// 200 Hz, every 46 ms; pitches from 65 Hz to 4 kHz are counted.
constexpr int ChromaWindow = 4096;
constexpr int ChromaHop = 2048;
constexpr double LowestPitch = 65;
constexpr double HighestPitch = 4000;
// The music has ended where its level stays below -60 dB of its loudest block's, and -70 dB of full scale.
constexpr float DecayedShare = 0.001f;
constexpr float SilentLevel = 0.000316f;

struct AubioFree {
    void operator()(aubio_tempo_t* tempo) const { del_aubio_tempo(tempo); }
    void operator()(aubio_onset_t* onset) const { del_aubio_onset(onset); }
    void operator()(aubio_fft_t* fft) const { del_aubio_fft(fft); }
    void operator()(aubio_specdesc_t* descriptor) const { del_aubio_specdesc(descriptor); }
    void operator()(fvec_t* vector) const { del_fvec(vector); }
    void operator()(cvec_t* vector) const { del_cvec(vector); }
};
template <class T>
using Aubio = std::unique_ptr<T, AubioFree>;

template <class T>
Aubio<T> Made(T* made)
{
    if (made == nullptr)
        throw std::bad_alloc();
    return Aubio<T>(made);
}

} // namespace

BeatAnalysis FindBeats(const SoundPlan& plan, double until, double bpmHint)
{
    const std::int64_t most = until > 0 ? std::llround(until * Rate) : INT64_MAX;
    SoundPlan music = plan;
    music.loop = false;
    music.fadeIn = 0;
    music.fadeOut = 0;
    ShowSound sound(music, Rate, 1, ShowSound::OwnLength);

    const Aubio<aubio_tempo_t> tempo = Made(new_aubio_tempo("default", TempoWindow, TempoHop, Rate));
    const Aubio<aubio_onset_t> onset = Made(new_aubio_onset("default", OnsetWindow, OnsetHop, Rate));
    const Aubio<aubio_fft_t> fft = Made(new_aubio_fft(FluxWindow));
    char hann[] = "hanningz";
    const Aubio<fvec_t> window = Made(new_aubio_window(hann, FluxWindow));
    const Aubio<fvec_t> recent = Made(new_fvec(FluxWindow)); // the last FluxWindow samples
    const Aubio<fvec_t> windowed = Made(new_fvec(FluxWindow));
    const Aubio<fvec_t> complexSpectrum = Made(new_fvec(FluxWindow));
    const Aubio<aubio_specdesc_t> flux = Made(new_aubio_specdesc("specflux", FluxWindow));
    const Aubio<fvec_t> block = Made(new_fvec(TempoHop));
    const Aubio<fvec_t> part = Made(new_fvec(OnsetHop));
    const Aubio<cvec_t> grain = Made(new_cvec(FluxWindow));
    const Aubio<fvec_t> beatOut = Made(new_fvec(2));
    const Aubio<fvec_t> onsetOut = Made(new_fvec(1));
    const Aubio<fvec_t> fluxOut = Made(new_fvec(1));
    const Aubio<aubio_fft_t> chromaFft = Made(new_aubio_fft(ChromaWindow));
    const Aubio<fvec_t> chromaWindow = Made(new_aubio_window(hann, ChromaWindow));
    const Aubio<fvec_t> chromaRecent = Made(new_fvec(ChromaWindow));
    const Aubio<fvec_t> chromaWindowed = Made(new_fvec(ChromaWindow));
    const Aubio<cvec_t> chromaSpectrum = Made(new_cvec(ChromaWindow));
    // The pitch class of each bin of the harmony's spectrum, -1 outside the pitches counted.
    std::vector<int> pitchClass(ChromaWindow / 2 + 1, -1);
    for (std::size_t bin = 1; bin < pitchClass.size(); ++bin) {
        const double hz = static_cast<double>(bin) * Rate / ChromaWindow;
        if (hz >= LowestPitch && hz <= HighestPitch)
            pitchClass[bin] = static_cast<int>(((std::lround(12 * std::log2(hz / 440.0)) + 9) % 12 + 12) % 12);
    }
    std::array<float, LowBins> lastLow{};

    BeatEvidence evidence;
    evidence.hop = static_cast<double>(FluxHop) / Rate;
    // A flux value compares the window ending at its hop with the one
    // before: an onset shows most as it reaches the window's middle.
    evidence.start = static_cast<double>(FluxHop - FluxWindow / 2) / Rate;
    evidence.bpmHint = bpmHint;
    FormEvidence form;
    form.hop = evidence.hop;
    form.start = evidence.start;
    form.chromaHop = static_cast<double>(ChromaHop) / Rate;
    form.chromaStart = static_cast<double>(ChromaHop - ChromaWindow / 2) / Rate;
    std::int64_t sinceChroma = 0;
    std::vector<float> levels; // the level (RMS) of each block read
    // The tracker marks a beat by moving its last beat (its output value is
    // the beat's place within the hop, which may be 0).
    uint_t lastBeat = aubio_tempo_get_last(tempo.get());
    std::int64_t samples = 0;
    float* planes[] = {block->data};
    while (samples < most) {
        const int got = sound.Read(planes, TempoHop);
        if (got == 0)
            break;
        std::fill(block->data + got, block->data + TempoHop, 0.0f);
        samples += got;
        double energy = 0;
        for (int i = 0; i < got; ++i)
            energy += static_cast<double>(block->data[i]) * block->data[i];
        levels.push_back(static_cast<float>(std::sqrt(energy / got)));
        aubio_tempo_do(tempo.get(), block.get(), beatOut.get());
        if (const uint_t last = aubio_tempo_get_last(tempo.get()); last != lastBeat) {
            lastBeat = last;
            evidence.trackerBeats.push_back(static_cast<double>(aubio_tempo_get_last_s(tempo.get())));
        }
        for (int at = 0; at < TempoHop; at += OnsetHop) {
            std::copy_n(block->data + at, OnsetHop, part->data);
            aubio_onset_do(onset.get(), part.get(), onsetOut.get());
            if (onsetOut->data[0] != 0)
                evidence.onsets.push_back(static_cast<double>(aubio_onset_get_last_s(onset.get())));
        }
        for (int at = 0; at < TempoHop; at += FluxHop) {
            std::copy(recent->data + FluxHop, recent->data + FluxWindow, recent->data);
            std::copy_n(block->data + at, FluxHop, recent->data + FluxWindow - FluxHop);
            std::copy_n(recent->data, FluxWindow, windowed->data);
            fvec_weight(windowed.get(), window.get());
            aubio_fft_do_complex(fft.get(), windowed.get(), complexSpectrum.get());
            aubio_fft_get_norm(complexSpectrum.get(), grain.get());
            aubio_specdesc_do(flux.get(), grain.get(), fluxOut.get());
            evidence.strength.push_back(std::max(0.0f, fluxOut->data[0]));
            float lowFlux = 0;
            for (int bin = 0; bin < LowBins; ++bin) {
                const float magnitude = grain->norm[bin + 1];
                lowFlux += std::max(0.0f, magnitude - lastLow[static_cast<std::size_t>(bin)]);
                lastLow[static_cast<std::size_t>(bin)] = magnitude;
            }
            form.low.push_back(lowFlux);
        }
        std::copy(chromaRecent->data + got, chromaRecent->data + ChromaWindow, chromaRecent->data);
        std::copy_n(block->data, got, chromaRecent->data + ChromaWindow - got);
        sinceChroma += got;
        if (sinceChroma >= ChromaHop) {
            sinceChroma -= ChromaHop;
            std::copy_n(chromaRecent->data, ChromaWindow, chromaWindowed->data);
            fvec_weight(chromaWindowed.get(), chromaWindow.get());
            aubio_fft_do(chromaFft.get(), chromaWindowed.get(), chromaSpectrum.get());
            std::array<float, 12> classes{};
            for (std::size_t bin = 1; bin < pitchClass.size(); ++bin) {
                if (pitchClass[bin] >= 0)
                    classes[static_cast<std::size_t>(pitchClass[bin])] += chromaSpectrum->norm[bin] * chromaSpectrum->norm[bin];
            }
            form.chroma.push_back(classes);
        }
        if (got < TempoHop)
            break;
    }

    BeatAnalysis analysis;
    analysis.seconds = static_cast<double>(samples) / Rate;
    if (!levels.empty()) {
        const float heard = std::max(*std::max_element(levels.begin(), levels.end()) * DecayedShare, SilentLevel);
        const auto last = std::find_if(levels.rbegin(), levels.rend(), [heard](float level) { return level > heard; });
        analysis.end = std::min(analysis.seconds, static_cast<double>(levels.rend() - last) * TempoHop / Rate);
    }
    analysis.levelStep = static_cast<double>(TempoHop) / Rate;
    analysis.levels = std::move(levels);
    std::sort(evidence.trackerBeats.begin(), evidence.trackerBeats.end());
    std::sort(evidence.onsets.begin(), evidence.onsets.end());
    const FittedBeats fitted = FitBeatGrid(evidence);
    const double end = analysis.seconds;
    for (const double time : fitted.times) {
        if (time <= end)
            analysis.times.push_back(time);
    }
    analysis.bpm = fitted.bpm;
    analysis.steady = fitted.steady;
    if (fitted.steady) {
        form.strength = std::move(evidence.strength);
        analysis.form = FindMusicForm(form, analysis.times);
    }
    return analysis;
}

} // namespace varcanza::render
