#pragma once

// A slideshow's beats from a file (--beats FILE): one time in seconds a
// line, as `varcanza-render beats` prints them, edited by hand if need be.

#include <string>
#include <string_view>
#include <vector>

namespace varcanza::render {

struct BeatList {
    std::vector<double> times; // rising, at least two; empty with an error
    std::string error;         // "line N: CAUSE", or a cause of the whole text; empty: none
};

// Reads the text of a beat file: each line a time in seconds from 0 to
// 86400 (such as "12.345"), after the one before; a line whose first
// character (after spaces) is '#' is a comment, and blank lines are skipped.
BeatList ParseBeatList(std::string_view text);

// Reads the file at `path` (local 8-bit encoding) as ParseBeatList does; the
// error then starts "--beats 'FILE': ".
BeatList ReadBeatList(const std::string& path);

} // namespace varcanza::render
