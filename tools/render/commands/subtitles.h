#pragma once

// Subtitles read from SubRip (.srt) or WebVTT (.vtt) text: each cue's times
// and its words. Plain C++, no Qt.

#include "subtitle_cues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varcanza::render {

// A cue: its times, its words and the line of its times (the show engine's).
using varcanza::SubtitleCue;

// The cues in order of their start, or (with none) what is wrong: "line N: ...".
struct Subtitles {
    std::vector<SubtitleCue> cues;
    std::string error;
};

// The longest a show's subtitles may run to, and the most bytes a file of them holds.
inline constexpr std::int64_t MaxSubtitleMs = 86'400'000;
inline constexpr std::size_t MaxSubtitleBytes = 16 << 20;

// Reads SubRip, or WebVTT when the text starts with "WEBVTT". A SubRip cue
// is a number, a line "00:00:01,500 --> 00:00:04,000" and its lines of text
// up to a blank line; WebVTT's cues are "[ID]", "00:01.500 --> 00:04.000
// [SETTINGS]" and text, and its NOTE, STYLE and REGION blocks are passed
// over. Tags (<i>, </b>, <font ...>, <v Name>, {\an8}) are left out, and
// WebVTT's character references (&amp; &lt; &gt; &nbsp;...) read. A leading
// byte-order mark and "\r\n" line ends are taken; text that is not UTF-8, a
// NUL, a time that is not one, a cue that ends before it starts or has no
// text is an error naming its line.
Subtitles ParseSubtitles(std::string_view text);

} // namespace varcanza::render
