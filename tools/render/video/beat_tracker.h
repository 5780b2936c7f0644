#pragma once

// The beats of a show's music, found by aubio's beat tracker and placed on
// the onsets aubio finds. Part of the video module.

#include "show_sound.h"

#include <vector>

namespace varcanza::render {

struct BeatAnalysis {
    std::vector<double> times; // seconds from the music's start, rising
    double bpm = 0;            // 60 over the median interval between beats; 0 with fewer than two
    double seconds = 0;        // the music's length, or as much of it as was read
    bool steady = false;       // a beat steady enough to cut on (not speech, silence or noise)
};

// Decodes the plan's music once (its own length, or its first `until`
// seconds when `until` is above 0; without fades), mono at
// 44.1 kHz, through aubio's tempo tracker (beats) and onset detector
// (onsets, at a finer hop). Each beat moves onto the nearest onset within an
// eighth of the beat; a beat the tracker passed over between two others (a
// gap of a whole number of beats) is put back. The beat is steady when there
// are at least eight beats, most of them fall on an onset, and most
// intervals are within 15% of the one before. Throws AudioError.
BeatAnalysis FindBeats(const SoundPlan& plan, double until = 0);

} // namespace varcanza::render
