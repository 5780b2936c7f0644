// A show's subtitles kept to the show: cues cut at its end, overlapping cues
// split into spans that show every line then running.

#include "subtitle_cues.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace varcanza {

void PrintTo(const SubtitleSpan& span, std::ostream* out)
{
    *out << span.startMs << "-" << span.endMs << " line " << span.line << " '" << span.text << "'";
}

} // namespace varcanza

namespace {

using namespace varcanza;

TEST(SubtitleSpans, Table)
{
    struct Case {
        const char* name;
        std::vector<SubtitleCue> cues;
        std::int64_t showMs;
        std::vector<SubtitleSpan> spans;
        // The late-cue counts: cut is the number of cues shortened to end at showMs, dropped the
        // number left out for starting at or after it, and firstLate the line of the first such
        // cue, or 0 when there is none.
        int cut, dropped, firstLate;
    };
    // In the expected spans, overlapping text is joined by newlines in start order, and a span
    // takes the line of its earliest cue. A cue ending exactly at showMs is kept whole, while one
    // starting there is dropped.
    const Case cases[] = {
        {"apart, with a gap", {{0, 1000, "a", 2}, {2000, 3000, "b", 6}}, 10'000,
         {{0, 1000, "a", 2}, {2000, 3000, "b", 6}}, 0, 0, 0},
        {"overlapping: three spans, the middle one both lines",
         {{1000, 5000, "a", 2}, {4000, 6000, "b", 6}}, 10'000,
         {{1000, 4000, "a", 2}, {4000, 5000, "a\nb", 2}, {5000, 6000, "b", 6}}, 0, 0, 0},
        {"one within another", {{1000, 9000, "long", 2}, {4000, 6000, "short", 6}}, 10'000,
         {{1000, 4000, "long", 2}, {4000, 6000, "long\nshort", 2}, {6000, 9000, "long", 2}}, 0, 0, 0},
        {"the same start: the file's order", {{1000, 2000, "a", 2}, {1000, 3000, "b", 6}}, 10'000,
         {{1000, 2000, "a\nb", 2}, {2000, 3000, "b", 6}}, 0, 0, 0},
        {"not in order of their start", {{4000, 6000, "b", 6}, {1000, 5000, "a", 2}}, 10'000,
         {{1000, 4000, "a", 2}, {4000, 5000, "a\nb", 2}, {5000, 6000, "b", 6}}, 0, 0, 0},
        {"the same words on: one span", {{0, 1000, "x", 2}, {1000, 2000, "x", 6}}, 10'000,
         {{0, 2000, "x", 2}}, 0, 0, 0},
        {"ending with the show: kept whole", {{2000, 2500, "a", 2}}, 2500, {{2000, 2500, "a", 2}}, 0, 0, 0},
        {"past the end: cut there", {{0, 1000, "a", 2}, {2000, 45'000, "b", 6}}, 2500,
         {{0, 1000, "a", 2}, {2000, 2500, "b", 6}}, 1, 0, 6},
        {"one ms past", {{2000, 2501, "b", 6}}, 2500, {{2000, 2500, "b", 6}}, 1, 0, 6},
        {"starting at or after the end: left out", {{0, 1000, "a", 2}, {2500, 3000, "b", 6}, {4000, 5000, "c", 10}},
         2500, {{0, 1000, "a", 2}}, 0, 2, 6},
    };
    for (const Case& c : cases) {
        // Each case runs SubtitleSpans once and checks the spans and all three counts.
        const ShowSubtitleSpans kept = SubtitleSpans(c.cues, c.showMs);
        EXPECT_EQ(kept.spans, c.spans) << c.name;
        EXPECT_EQ(kept.cut, c.cut) << c.name;
        EXPECT_EQ(kept.dropped, c.dropped) << c.name;
        EXPECT_EQ(kept.firstLate, c.firstLate) << c.name;
    }
}

// The expected notes are empty when no cue is late, and otherwise use singular or plural wording.
// They give showMs in seconds to three decimals and end by naming the cut, the drop, or both.
TEST(SubtitleSpans, NoteOfLateCues)
{
    const std::vector<SubtitleCue> cues{{0, 1000, "a", 2}, {2000, 45'000, "b", 6}, {2100, 3000, "c", 10},
                                        {3000, 4000, "d", 14}};
    EXPECT_EQ(LateCuesNote(SubtitleSpans(cues, 45'000), 45'000), "");
    EXPECT_EQ(LateCuesNote(SubtitleSpans(std::vector(cues.begin(), cues.begin() + 2), 2500), 2500),
              "1 cue runs past the show's end at 2.500 s (at line 6): cut there");
    EXPECT_EQ(LateCuesNote(SubtitleSpans(std::vector(cues.begin(), cues.begin() + 3), 2500), 2500),
              "2 cues run past the show's end at 2.500 s (the first at line 6): cut there");
    // At 2050 ms, b (2000-45000) is cut, while c and d start after the end and are dropped, so
    // three cues are late and both endings appear.
    EXPECT_EQ(LateCuesNote(SubtitleSpans(cues, 2050), 2050),
              "3 cues run past the show's end at 2.050 s (the first at line 6): cut there, or left out when they "
              "start after it");
    EXPECT_EQ(LateCuesNote(SubtitleSpans(std::vector(cues.begin() + 3, cues.end()), 1000), 1000),
              "1 cue runs past the show's end at 1.000 s (at line 14): left out");
}

} // namespace
