#pragma once

// varcanza-render beats: the beats of a sound file, as the slideshow cuts on them.

#include <string>

namespace varcanza::render {

// The beats of a sound file (beats_command.cpp).
struct BeatsOptions {
    std::string audio;
    double start = 0; // seconds into it where the music is taken to begin
};

// Prints the beat times on stdout, one "%.3f" a line, and the tempo on
// stderr; with no steady beat, a note and no times. Returns the exit
// status: 0, or 1 for a file that is not sound this program reads (one line
// on stderr). Needs a QCoreApplication (the video module is found beside
// the program).
int RunBeats(const BeatsOptions& options);

} // namespace varcanza::render
