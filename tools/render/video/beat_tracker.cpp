#include "beat_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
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

struct AubioFree {
    void operator()(aubio_tempo_t* tempo) const { del_aubio_tempo(tempo); }
    void operator()(aubio_onset_t* onset) const { del_aubio_onset(onset); }
    void operator()(fvec_t* vector) const { del_fvec(vector); }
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

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::vector<double> Intervals(const std::vector<double>& times)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i)
        intervals.push_back(times[i] - times[i - 1]);
    return intervals;
}

// The onset nearest `time`, if one lies within `reach`.
const double* NearestOnset(const std::vector<double>& onsets, double time, double reach)
{
    const auto after = std::lower_bound(onsets.begin(), onsets.end(), time);
    const double* best = nullptr;
    for (auto it : {after, after == onsets.begin() ? onsets.end() : after - 1}) {
        if (it != onsets.end() && std::abs(*it - time) <= reach && (best == nullptr || std::abs(*it - time) < std::abs(*best - time)))
            best = &*it;
    }
    return best;
}

} // namespace

BeatAnalysis FindBeats(const SoundPlan& plan, double until)
{
    const std::int64_t most = until > 0 ? std::llround(until * Rate) : INT64_MAX;
    SoundPlan music = plan;
    music.loop = false;
    music.fadeIn = 0;
    music.fadeOut = 0;
    ShowSound sound(music, Rate, 1, ShowSound::OwnLength);

    const Aubio<aubio_tempo_t> tempo = Made(new_aubio_tempo("default", TempoWindow, TempoHop, Rate));
    const Aubio<aubio_onset_t> onset = Made(new_aubio_onset("default", OnsetWindow, OnsetHop, Rate));
    const Aubio<fvec_t> block = Made(new_fvec(TempoHop));
    const Aubio<fvec_t> part = Made(new_fvec(OnsetHop));
    const Aubio<fvec_t> beatOut = Made(new_fvec(2));
    const Aubio<fvec_t> onsetOut = Made(new_fvec(1));

    std::vector<double> beats, onsets;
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
        aubio_tempo_do(tempo.get(), block.get(), beatOut.get());
        if (const uint_t last = aubio_tempo_get_last(tempo.get()); last != lastBeat) {
            lastBeat = last;
            beats.push_back(static_cast<double>(aubio_tempo_get_last_s(tempo.get())));
        }
        for (int at = 0; at < TempoHop; at += OnsetHop) {
            std::copy_n(block->data + at, OnsetHop, part->data);
            aubio_onset_do(onset.get(), part.get(), onsetOut.get());
            if (onsetOut->data[0] != 0)
                onsets.push_back(static_cast<double>(aubio_onset_get_last_s(onset.get())));
        }
        if (got < TempoHop)
            break;
    }

    BeatAnalysis analysis;
    analysis.seconds = static_cast<double>(samples) / Rate;
    const double end = analysis.seconds;
    beats.erase(std::remove_if(beats.begin(), beats.end(), [end](double t) { return t < 0 || t > end; }), beats.end());
    std::sort(beats.begin(), beats.end());
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    const double period = Median(Intervals(beats));
    if (beats.size() < 2 || period <= 0) {
        analysis.times = beats;
        return analysis;
    }

    // Beats the tracker passed over: a gap of k whole beats gets k - 1 back.
    std::vector<double> filled{beats.front()};
    for (std::size_t i = 1; i < beats.size(); ++i) {
        const double gap = beats[i] - beats[i - 1];
        const double whole = std::round(gap / period);
        if (whole >= 2 && std::abs(gap - whole * period) <= 0.1 * period) {
            for (int k = 1; k < static_cast<int>(whole); ++k)
                filled.push_back(beats[i - 1] + gap * k / whole);
        }
        filled.push_back(beats[i]);
    }

    // Each beat onto its onset.
    struct Beat {
        double time;
        bool onOnset;
    };
    std::vector<Beat> placed;
    for (const double beat : filled) {
        const double* nearest = NearestOnset(onsets, beat, period / 8);
        if (placed.empty() || (nearest != nullptr ? *nearest : beat) > placed.back().time)
            placed.push_back({nearest != nullptr ? *nearest : beat, nearest != nullptr});
    }
    // The music's first and last moments, where the tracker is least sure:
    // a beat on no onset, or out of step with the one beside it, goes.
    const auto doubtful = [](const Beat& edge, const Beat& next, const Beat& after) {
        const double inner = std::abs(after.time - next.time);
        return !edge.onOnset || std::abs(std::abs(next.time - edge.time) - inner) > 0.1 * inner;
    };
    std::size_t n = placed.size();
    while (placed.size() > 3 && doubtful(placed[n - 1], placed[n - 2], placed[n - 3]))
        placed.pop_back(), --n;
    while (placed.size() > 3 && doubtful(placed[0], placed[1], placed[2]))
        placed.erase(placed.begin());
    filled.clear();
    std::size_t onOnsets = 0;
    for (const Beat& beat : placed) {
        filled.push_back(beat.time);
        onOnsets += beat.onOnset;
    }
    analysis.times = filled;

    const std::vector<double> intervals = Intervals(filled);
    analysis.bpm = 60.0 / Median(intervals);
    std::size_t even = 0;
    for (std::size_t i = 1; i < intervals.size(); ++i)
        even += std::abs(intervals[i] / intervals[i - 1] - 1.0) < 0.15;
    analysis.steady = filled.size() >= 8 && onOnsets * 3 >= filled.size() * 2 && even * 4 >= (intervals.size() - 1) * 3;
    return analysis;
}

} // namespace varcanza::render
