#pragma once

// A show's subtitles kept to the show: the cues cut at its end, and cues
// that overlap turned into spans that do not, each holding every line then
// running. The burned-in drawing and a video's subtitle track both follow
// these spans, so what a player shows is what is drawn on the frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varcanza {

// A cue as read from a subtitle file: its times and its words.
struct SubtitleCue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0; // after startMs
    std::string text;       // UTF-8, its lines joined by "\n", without markup
    int line = 0;           // the line of its times in its file, from 1

    bool operator==(const SubtitleCue&) const = default;
};

// A stretch of the show in which the same cues run: their texts, in the
// order of their start, one below the other ("\n" between).
struct SubtitleSpan {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0; // after startMs
    std::string text;
    int line = 0; // the line of the first of its cues

    bool operator==(const SubtitleSpan&) const = default;
};

struct ShowSubtitleSpans {
    std::vector<SubtitleSpan> spans; // rising, none overlapping
    int cut = 0;       // cues that ran past the show's end, cut there
    int dropped = 0;   // cues that start at or after the end, left out
    int firstLate = 0; // the line of the first of those (0: none)
};

// The spans of `cues` within a show of `showMs` milliseconds: from every time
// at which a cue starts or ends to the next, the cues then running; nothing
// where none runs, and nothing at or after the show's end.
ShowSubtitleSpans SubtitleSpans(std::span<const SubtitleCue> cues, std::int64_t showMs);

// What a note says of cues past the show's end ("" when none were):
// "2 cues run past the show's end at 2.500 s (the first at line 9): cut there".
std::string LateCuesNote(const ShowSubtitleSpans& spans, std::int64_t showMs);

} // namespace varcanza
