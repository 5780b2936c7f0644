#pragma once

// Beats fitted to one steady grid: a tempo that may drift slowly and one
// phase kept from the music's start to its end. Part of the show engine:
// the video module and the page both fit their beats with it.

#include <vector>

namespace varcanza {

// What the fit reads of the music.
struct BeatEvidence {
    // The onset strength (0 or more), one value every `hop` seconds, value
    // i centred on start + i * hop.
    std::vector<float> strength;
    double hop = 0;
    double start = 0;
    // The beats of a tracker that follows the music as it plays (aubio's):
    // its tempo, though not always its phase.
    std::vector<double> trackerBeats;
    // The onsets found at a finer step, rising: where a beat is placed exactly.
    std::vector<double> onsets;
    // Beats a minute the tempo should be near (half or double the tempo
    // found are the same beat); 0 for no hint.
    double bpmHint = 0;
};

struct FittedBeats {
    std::vector<double> times; // seconds, rising; empty when not steady
    double bpm = 0;            // beats a minute from the first to the last; 0 when not steady
    bool steady = false;
};

// The tempo from the tracker's beats (else from the strength's periodicity),
// moved by whole octaves to the one nearest the hint; how it drifts, from
// the periodicity of a few seconds at a time; then the beats as the path
// through the strength that gathers the most onsets while keeping every
// interval within a tenth of the tempo there (dynamic programming), so that
// no stretch can slip half a beat out of step with the rest. Beats in the
// silence before the music and after it are left out, and each beat is
// placed on the onset found within 12 ms of it (one with none, as far from
// its step as the others are from theirs). The music is steady when it keeps
// a clear periodicity, at least eight beats are found, and most of them sit
// on onsets; otherwise nothing is returned.
FittedBeats FitBeatGrid(const BeatEvidence& evidence);

} // namespace varcanza
