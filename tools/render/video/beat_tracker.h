#pragma once

// The beats of a show's music, found by aubio's beat tracker, fitted to one
// steady grid and placed on the onsets aubio finds. Part of the video module.

#include "beat_grid.h"
#include "show_sound.h"

#include <vector>

namespace varcanza::render {

struct BeatAnalysis {
    std::vector<double> times; // seconds from the music's start, rising; none without a steady beat
    double bpm = 0;            // beats a minute from the first beat to the last; 0 without a steady beat
    double seconds = 0;        // the music's length, or as much of it as was read
    // Where its last sound has died away (below -60 dB of its loudest, and
    // of full scale below -70 dB): silence at the file's end left out.
    double end = 0;
    // Its level (root mean square) every `levelStep` seconds: its waveform.
    std::vector<float> levels;
    double levelStep = 0;
    bool steady = false;       // a beat steady enough to cut on (not speech, silence or noise)
    MusicForm form;            // its bars and phrases, with a steady beat
};

// Decodes the plan's music once (its own length, or its first `until`
// seconds when `until` is above 0; without fades), mono at 44.1 kHz, through
// aubio's tempo tracker, its onset detector (at a finer hop) and its
// spectral flux (the onset strength), and fits the beats to one steady grid
// (FitBeatGrid): the tracker's tempo, moved to the octave nearest `bpmHint`
// when that is above 0, its phase kept through the whole song, each beat on
// its onset. Its bars and phrases (FindMusicForm) are told from the low
// band's onsets, the harmony (the spectrum folded onto the pitch classes)
// and the rhythm. Music with no steady beat (speech, silence, noise) gives no
// times. Throws AudioError.
BeatAnalysis FindBeats(const SoundPlan& plan, double until = 0, double bpmHint = 0);

} // namespace varcanza::render
