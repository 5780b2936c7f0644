#pragma once

// varcanza-render beats: the beats of a sound file, as the slideshow cuts on them.

#include <string>

namespace varcanza::render {

// The tempi a hint may name, in beats a minute: those the beats are searched at.
inline constexpr double MinBpm = 30;
inline constexpr double MaxBpm = 300;

// The beats of a sound file (beats_command.cpp).
struct BeatsOptions {
    std::string audio;
    double start = 0; // seconds into it where the music is taken to begin
    double bpm = 0;   // the tempo's octave is the one nearest this; 0: as found
    bool json = false;
};

// Prints the beat times on stdout, one "%.3f" a line, and the tempo on
// stderr; or with `json` one JSON object on stdout, {"bpm": N, "beats":
// [S, ...], "downbeats": [{"time": S, "strength": X}, ...], "phrases": [...]}
// (the first beat of each bar, and the downbeats phrases start on, each with
// how clearly, 0 to 1). Returns the exit status: 0, or after one line on stderr 1 for
// music with no steady beat and for a file that is not sound this program
// reads. Needs a QCoreApplication (the video module is found beside the
// program).
int RunBeats(const BeatsOptions& options);

} // namespace varcanza::render
