// The page's beats fitted by the show engine's beat_grid, compiled to a small
// WebAssembly module of its own that only the show maker's beat worker loads
// (the page's first load stays as it was): the same fit as varcanza-render
// beats, over the evidence the worker gathers with aubio.

#include "beat_grid.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

namespace {

using namespace varcanza;

// The beats of the last vz_fit_beats.
FittedBeats fitted;
std::string lastError;

// Fails the call with `error`: `failed` is what it then returns.
int Fail(std::string error, int failed)
{
    lastError = std::move(error);
    return failed;
}

} // namespace

extern "C" {

// Why the last vz_fit_beats that failed did: a line of English.
EMSCRIPTEN_KEEPALIVE const char* vz_beats_error()
{
    return lastError.c_str();
}

// Fits a song's beats to one steady grid, as varcanza-render beats does:
// `count` onset strengths (0 or more) every `hop` seconds, value i centred
// on `start` + i * `hop`; the tracker's `trackerCount` beats and the
// `onsetCount` onsets, in seconds; beats a minute to lean to (0 for none).
// Returns how many beats were fitted (vz_fit_beats_times has them, 0 when
// the music is not steady), or -1 (vz_beats_error says why).
EMSCRIPTEN_KEEPALIVE int vz_fit_beats(const float* strength, int count, double hop, double start,
                                      const double* trackerBeats, int trackerCount, const double* onsets,
                                      int onsetCount, double bpmHint)
{
    fitted = FittedBeats{};
    if (count < 0 || trackerCount < 0 || onsetCount < 0 || (count > 0 && !strength)
        || (trackerCount > 0 && !trackerBeats) || (onsetCount > 0 && !onsets))
        return Fail("the beats' evidence is out of range", -1);
    if (!(hop > 0) || !std::isfinite(hop) || !std::isfinite(start) || !(bpmHint >= 0) || !std::isfinite(bpmHint))
        return Fail("the beats' step, start or tempo is out of range", -1);
    BeatEvidence evidence;
    evidence.strength.assign(strength, strength + count);
    for (float& value : evidence.strength)
        value = std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
    evidence.hop = hop;
    evidence.start = start;
    evidence.trackerBeats.assign(trackerBeats, trackerBeats + trackerCount);
    evidence.onsets.assign(onsets, onsets + onsetCount);
    std::sort(evidence.trackerBeats.begin(), evidence.trackerBeats.end());
    std::sort(evidence.onsets.begin(), evidence.onsets.end());
    evidence.bpmHint = bpmHint;
    try {
        fitted = FitBeatGrid(evidence);
    } catch (const std::bad_alloc&) {
        return Fail("the beats do not fit in memory", -1);
    }
    return static_cast<int>(fitted.times.size());
}

// The last fit's beats, in seconds, rising: valid until the next vz_fit_beats.
EMSCRIPTEN_KEEPALIVE const double* vz_fit_beats_times()
{
    return fitted.times.data();
}

// The last fit's beats a minute, 0 when the music is not steady.
EMSCRIPTEN_KEEPALIVE double vz_fit_beats_bpm()
{
    return fitted.bpm;
}

// Whether the last fit found a steady beat: 1 or 0.
EMSCRIPTEN_KEEPALIVE int vz_fit_beats_steady()
{
    return fitted.steady ? 1 : 0;
}

} // extern "C"
