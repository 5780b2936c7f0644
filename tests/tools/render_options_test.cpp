// varcanza-render's arguments and the export's frame timing, without Qt.

#include "command_line.h"
#include "int16.h"
#include "render_error.h"
#include "render_job.h"
#include "slide_list.h"
#include "stop_signals.h"
#include "progress_bar.h"
#include "pacing.h"
#include "timing.h"
#include "slide_timing.h"
#include "steps_made.h"

#include "varcanza_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <new>
#include <system_error>

#include <string>
#include <vector>

namespace varcanza::render {
namespace {

ParseResult Parse(std::vector<std::string_view> args) { return ParseArguments(args); }

// The command parsed, as the kind it must be (std::bad_variant_access if it is another).
const ExportOptions& Exporting(const ParseResult& parsed) { return std::get<ExportOptions>(*parsed.command); }
const TraceOptions& Tracing(const ParseResult& parsed) { return std::get<TraceOptions>(*parsed.command); }
const SlideshowOptions& Showing(const ParseResult& parsed) { return std::get<SlideshowOptions>(*parsed.command); }
const std::string& Printed(const ParseResult& parsed) { return std::get<PrintText>(*parsed.command).text; }

// PacedStepsPerSecond is 52,000 steps a second (the floor(52000 / 30) below), so 104,808 steps
// take about 2.016 s; frame 61, at 2.033 s, is the first frame at or after that, which gives 62
// frames.
TEST(FrameTiming, PacedAsTheWindow)
{
    // A row sweep over the panes: 397 x 264 steps (the last row is off the grid).
    const std::int64_t steps = 397 * 264;
    // An empty duration asks for the window's pace rather than a spread over a fixed time.
    const FrameTiming timing(steps, 30, std::nullopt);
    // The last frame, (N - 1) / 30 s, is the first at or after S / 52000 s.
    EXPECT_EQ(timing.Frames(), 62);
    // Both bounds are checked in whole numbers by multiplying by 30: frame 60 sits at 60 × 52,000
    // = 3,120,000, short of 104,808 × 30 = 3,144,240, while frame 61, at 3,172,000, reaches it.
    EXPECT_LT((timing.Frames() - 2) * PacedStepsPerSecond, steps * 30);
    EXPECT_GE((timing.Frames() - 1) * PacedStepsPerSecond, steps * 30);
    EXPECT_EQ(timing.StepsAt(0), 0);
    EXPECT_EQ(timing.StepsAt(1), 1733); // floor(52000 / 30)
    EXPECT_EQ(timing.StepsAt(2), 3466);
    // Frame k shows floor(k × 52,000 / 30) steps, so frame 60 shows exactly 104,000.
    EXPECT_EQ(timing.StepsAt(60), 104000);
    // By the pace, frame 61 would reach 105,733, more than there are, so it is held at the step
    // count and shows the whole reveal.
    EXPECT_EQ(timing.StepsAt(61), steps);
    // StartMs rounds k × 1000 / 30 to the nearest millisecond: 33.3 gives 33 and 66.7 gives 67, so
    // frames last 33 or 34 ms.
    EXPECT_EQ(timing.StartMs(0), 0);
    EXPECT_EQ(timing.StartMs(1), 33);
    EXPECT_EQ(timing.StartMs(2), 67);
    EXPECT_EQ(timing.StartMs(3), 100);
    // StartMs of the frame count is when the last frame ends: 2066.7 rounded to 2067, the same
    // length the photo export expects for the window's own pictures.
    EXPECT_EQ(timing.StartMs(62), 2067);
}

// At the pace, 52,000 steps take exactly one second, and frame 10 at 10 fps starts at exactly one
// second, so frame 10 already shows every step and no frame 11 is added.
TEST(FrameTiming, PacedRunThatEndsOnAFrameNeedsNoExtraFrame)
{
    const FrameTiming timing(52'000, 10, std::nullopt);
    EXPECT_EQ(timing.Frames(), 11);
    EXPECT_EQ(timing.StepsAt(10), 52'000);
    // Frame 9 shows 9 × 52,000 / 10 = 46,800 steps, one frame's worth short of the end.
    EXPECT_EQ(timing.StepsAt(9), 46'800);
}

// A run keeps at least the frame at its start, whatever the step count.
TEST(FrameTiming, NoStepsIsOneFrame)
{
    EXPECT_EQ(FrameTiming(0, 30, std::nullopt).Frames(), 1);
    // One step needs a second frame: frame 1, at 1/30 s, is the first whose pace (1733 steps)
    // reaches it.
    EXPECT_EQ(FrameTiming(1, 30, std::nullopt).Frames(), 2);
}

// With a duration, FramesFor sets the frame count and the steps are spread evenly over the gaps
// between frames instead of following the pace.
TEST(FrameTiming, SpreadOverADuration)
{
    const std::int64_t steps = 397 * 264;
    // Two seconds at 30 frames a second gives 60 frames, so there are 59 gaps from the first
    // frame's 0 steps to the last frame's 104,808.
    const FrameTiming timing(steps, 30, 2.0);
    EXPECT_EQ(timing.Frames(), 60);
    EXPECT_EQ(timing.StepsAt(0), 0);
    // Frame k shows floor(k × steps / 59): 104,808 / 59 = 1776.4, which gives 1776 for frame 1.
    EXPECT_EQ(timing.StepsAt(1), steps / 59);
    // The product comes before the division: 30 × 104,808 / 59 = 53,292, where 30 × 1776 would
    // give 53,280.
    EXPECT_EQ(timing.StepsAt(30), 30 * steps / 59);
    EXPECT_EQ(timing.StepsAt(59), steps);
    // The frames end at exactly 2000 ms, the duration asked for, even though the last step is
    // reached at frame 59, which starts at 1967 ms.
    EXPECT_EQ(timing.StartMs(60), 2000);
    // The steps never fall from one frame to the next, and each frame's length (its start to the
    // next frame's start) is one of the two roundings of 1000 / 30.
    for (std::int64_t k = 1; k < timing.Frames(); ++k) {
        EXPECT_LE(timing.StepsAt(k - 1), timing.StepsAt(k));
        const auto duration = timing.StartMs(k + 1) - timing.StartMs(k);
        EXPECT_TRUE(duration == 33 || duration == 34) << duration;
    }
}

TEST(FrameTiming, DurationRoundsToWholeFrames)
{
    // The frame count is the duration times the rate, rounded to the nearest whole frame.
    EXPECT_EQ(FrameTiming::FramesFor(2.0, 30), 60);
    EXPECT_EQ(FrameTiming::FramesFor(0.5, 25), 13); // 12.5 rounds away from zero
    // 0.01 s at 30 fps is 0.3 of a frame, which rounds to 0; the parser refuses such a --duration,
    // as BadArgumentsNameWhatIsWrong shows.
    EXPECT_EQ(FrameTiming::FramesFor(0.01, 30), 0);
    // More frames than steps: steps repeat, none is skipped or made twice.
    const FrameTiming timing(3, 10, 1.0);
    // Ten frames over 9 gaps give floor(3k / 9), that is 0, 0, 0, 1, 1, 1, 2, 2, 2, 3: each
    // earlier step is shown three times and the last one once.
    EXPECT_EQ(timing.Frames(), 10);
    EXPECT_EQ(timing.StepsAt(0), 0);
    EXPECT_EQ(timing.StepsAt(3), 1);
    EXPECT_EQ(timing.StepsAt(9), 3);
}

// ParseFrameRate takes a whole number, a decimal or a fraction N/D, reduces it to lowest terms,
// and refuses rates below 1 or above 1000 frames a second, as well as anything with a sign, an
// exponent, a bare dot or a trailing space.
TEST(FrameTiming, FrameRates)
{
    struct Case {
        const char* text;
        std::int64_t num, den; // 0: refused
    };
    // Decimals become exact fractions, so 24.5 is 49/2 and 12.125 is 97/8, and trailing zeros
    // change nothing. A decimal that matches 1000/1001 of a whole rate to the places given maps to
    // that fraction: 30000/1001 = 29.97003 is read both from 29.97 and from 29.970.
    const Case cases[] = {
        {"30", 30, 1},
        {"1", 1, 1},
        {"1000", 1000, 1},
        {"24.5", 49, 2},
        {"25.0", 25, 1},
        {"30.00", 30, 1},
        {"12.125", 97, 8},
        {"29.97", 30000, 1001}, // video's rates, as 1000/1001 of a whole rate
        {"29.970", 30000, 1001},
        {"23.976", 24000, 1001},
        {"59.94", 60000, 1001},
        {"119.88", 120000, 1001},
        {"29.98", 1499, 50}, // not 30000/1001 in two places
        {"30000/1001", 30000, 1001},
        {"60/2", 30, 1},
        {"2000/2", 1000, 1},
        {"1/1", 1, 1},
        {"0", 0, 0},
        {"0.5", 0, 0},
        {"1001", 0, 0},
        {"1000.001", 0, 0},
        {"29.9701", 0, 0}, // more than three places
        {"-30", 0, 0},
        {"30/0", 0, 0},
        {"30/-1", 0, 0},
        {"1/2", 0, 0},
        {"3000001/3000000", 0, 0}, // terms too large to time exactly
        {"30/1/1", 0, 0},
        {"30.", 0, 0},
        {".5", 0, 0},
        {"1e2", 0, 0},
        {"30 ", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const auto rate = ParseFrameRate(c.text);
        if (c.num == 0) {
            // gtest streams the message only when the check fails, that is only when rate holds a
            // value, so rate-> is reached only in that case.
            EXPECT_FALSE(rate) << c.text << " gave " << rate->Text();
            continue;
        }
        // ASSERT ends this test here on failure, so the dereference below runs only when a rate
        // was parsed.
        ASSERT_TRUE(rate) << c.text;
        // Fractions are compared after reduction: 60/2 equals 30/1, and 2000/2 equals 1000/1.
        EXPECT_EQ(*rate, FrameRate(c.num, c.den)) << c.text << " gave " << rate->Text();
    }
    // --fps goes through the same parser, so 29.97 on the command line becomes the exact
    // 30000/1001.
    const auto parsed = Parse({"export", "demo", "--fps", "29.97", "-o", "x.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(Exporting(parsed).output.fps, FrameRate(30000, 1001));
}

// Frame k starts at round(k * 1000 * den / num) ms; frames follow the rate,
// paced or spread over a duration.
TEST(FrameTiming, FractionalRates)
{
    // Each case checks one frame's start and steps and the run's end; the first frame's 0 steps
    // and the last frame's full count are checked for every case.
    struct Case {
        FrameRate fps;
        std::int64_t steps;
        std::optional<double> duration;
        std::int64_t frames;
        std::int64_t frame; // a frame, when it starts and the steps it shows
        std::int64_t startMs, stepsAt;
        std::int64_t endMs; // when frame Frames() would start
    };
    // At 30000/1001 and the pace, 52,000 steps take one second; frame 30, at 1001 ms, is the first
    // at or after that, so there are 31 frames ending at round(31 × 1001 / 30) = 1034 ms. Frame 1
    // shows floor(52,000 × 1001 / 30,000) = 1735 steps. Spread over 2 s, FramesFor gives
    // round(59.94) = 60 frames, and frame 3 starts at 100.1 ms with floor(3 × 1000 / 59) = 50
    // steps. At 49/2, frame 24 starts at 979.6 ms, rounded to 980, and shows 24 × 1000 / 48 = 500.
    const Case cases[] = {
        // 30000/1001: a frame every 33.367 ms; 30 frames take 1001 ms.
        {{30000, 1001}, 52'000, std::nullopt, 31, 1, 33, 1735, 1034},
        {{30000, 1001}, 52'000, std::nullopt, 31, 30, 1001, 52'000, 1034},
        {{30000, 1001}, 1000, 2.0, 60, 3, 100, 50, 2002},
        {{49, 2}, 1000, 2.0, 49, 1, 41, 20, 2000},
        {{49, 2}, 1000, 2.0, 49, 24, 980, 500, 2000},
        {{49, 2}, 52'000, std::nullopt, 26, 25, 1020, 52'000, 1061},
        {{30}, 52'000, std::nullopt, 31, 1, 33, 1733, 1033},
    };
    // Paced at 49/2, frame k sits at 2k / 49 s, so frame 25 (1020.4 ms) is the first at or after
    // one second: that gives 26 frames, ending at 1061.2 ms, rounded to 1061.
    for (const Case& c : cases) {
        const FrameTiming timing(c.steps, c.fps, c.duration);
        const std::string name = c.fps.Text() + " frame " + std::to_string(c.frame);
        EXPECT_EQ(timing.Frames(), c.frames) << name;
        EXPECT_EQ(timing.StartMs(c.frame), c.startMs) << name;
        EXPECT_EQ(timing.StepsAt(c.frame), c.stepsAt) << name;
        EXPECT_EQ(timing.StartMs(timing.Frames()), c.endMs) << name;
        EXPECT_EQ(timing.StepsAt(0), 0) << name;
        // The last frame shows exactly the steps given, both when paced (frame 30 of 30000/1001
        // would reach 52,052 by the pace) and when spread.
        EXPECT_EQ(timing.StepsAt(timing.Frames() - 1), c.steps) << name;
    }
    // FramesFor also takes a FrameRate: 2 s at 29.97 is 59.94 frames, rounded to 60.
    EXPECT_EQ(FrameTiming::FramesFor(2.0, {30000, 1001}), 60);
    EXPECT_EQ(FrameTiming::FramesFor(10.0, {30000, 1001}), 300); // 299.7
}

// Easing spreads the steps over the duration: the share of the steps made at
// each share of the time; it never takes a step back.
// One rule for the steps a moment shows: an export's frame k of 11 and a
// slideshow reveal's frame j of 5 at the same share of the run ((2j + 1) / 10)
// show the same steps, as the frei0r transitions and the page do: whole steps
// made by then, a tenth squared (0.09, not exact in binary) not lost.
TEST(FrameTiming, OneRuleForExportAndSlideshow)
{
    // The tabled values equal t² for ease-in, 1 − (1 − t)² for ease-out, and 2t² then 1 − 2(1 −
    // t)² for ease-in-out, each times 1000. For example, at t = 0.7 ease-in-out gives 1 − 2 × 0.09
    // = 0.82, so 820.
    struct Case {
        Easing easing;
        std::int64_t steps[5]; // of 1000, at 0.1, 0.3, 0.5, 0.7 and 0.9 of the run
    };
    const Case cases[] = {
        {Easing::Linear, {100, 300, 500, 700, 900}},
        {Easing::EaseIn, {10, 90, 250, 490, 810}},
        {Easing::EaseOut, {190, 510, 750, 910, 990}},
        {Easing::EaseInOut, {20, 180, 500, 820, 980}},
    };
    // The steps are floored, not rounded: just before half the run (0.4999), linear gives 499.9,
    // so 499, and ease-in gives 0.4999² × 1000 = 249.9, so 249; each is one step below the tabled
    // middle value.
    for (const Case& c : cases) {
        // Eleven frames over one second put frame k at share k / 10, so export frames 1, 3, 5, 7
        // and 9 meet slideshow frames 0 to 4 of 5 at their middles.
        const FrameTiming exported(1000, 11, 1.0, c.easing);
        ASSERT_EQ(exported.Frames(), 11);
        for (int j = 0; j < 5; ++j) {
            const std::string name = std::string(NameOf(c.easing)) + " at " + std::to_string(2 * j + 1) + "/10";
            EXPECT_EQ(exported.StepsAt(2 * j + 1), c.steps[j]) << name;
            // SlideTiming is given the frame and the frame count, StepsMade the share itself; all
            // three routes have to give the same number.
            EXPECT_EQ(SlideTiming::StepsAt(j, 5, 1000, c.easing), c.steps[j]) << name;
            EXPECT_EQ(StepsMade(c.easing, (2.0 * j + 1) / 10, 1000), c.steps[j]) << name;
        }
        // A step less at a share just before each of those moments.
        EXPECT_EQ(StepsMade(c.easing, 0.5 - 1e-4, 1000), c.steps[2] - 1) << NameOf(c.easing);
    }
}

TEST(FrameTiming, Easing)
{
    struct Case {
        Easing easing;
        std::int64_t atTenth, atHalf, atNineTenths; // steps of 1000 at frames 1, 5 and 9 of 11
    };
    const Case cases[] = {
        {Easing::Linear, 100, 500, 900},
        {Easing::EaseIn, 10, 250, 810},
        {Easing::EaseOut, 190, 750, 990},
        {Easing::EaseInOut, 20, 500, 980},
    };
    for (const Case& c : cases) {
        // With 11 frames over one second, frames 1, 5 and 9 fall at shares 0.1, 0.5 and 0.9.
        const FrameTiming timing(1000, 11, 1.0, c.easing);
        const std::string_view name = NameOf(c.easing);
        ASSERT_EQ(timing.Frames(), 11) << name;
        EXPECT_EQ(timing.StepsAt(0), 0) << name;
        EXPECT_EQ(timing.StepsAt(1), c.atTenth) << name;
        EXPECT_EQ(timing.StepsAt(5), c.atHalf) << name;
        EXPECT_EQ(timing.StepsAt(9), c.atNineTenths) << name;
        EXPECT_EQ(timing.StepsAt(10), 1000) << name;
        // Over many frames and a step count that does not divide evenly.
        const FrameTiming fine(397 * 264, 30, 7.0, c.easing);
        // Seven seconds at 30 fps gives 210 frames over 104,808 steps. No easing may take a step
        // back, and each must end on the full count.
        for (std::int64_t k = 1; k < fine.Frames(); ++k)
            ASSERT_LE(fine.StepsAt(k - 1), fine.StepsAt(k)) << name << " frame " << k;
        EXPECT_EQ(fine.StepsAt(fine.Frames() - 1), 397 * 264) << name;
    }
    // --easing is accepted here because a --duration is given; without one, the parser refuses it
    // with "--easing needs a --duration".
    const auto parsed = Parse({"export", "sweep", "--duration", "2", "--easing", "ease-in-out", "-o", "x.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(Exporting(parsed).reveal.easing, Easing::EaseInOut);
}

// The progress line fits the terminal, whatever its width, and gives up
// the least needed parts first.
TEST(ProgressLine, FitsTheTerminal)
{
    struct Case {
        std::int64_t done, total;
        double elapsed;
        int columns;
        const char* line;
    };
    // At 80 columns the line holds "export [", a bar, "]", the percent, the count, the elapsed
    // time and the time left, and the bar takes the room that remains: 33 cells in the first row,
    // 16 filled (half of 33, floored), for 79 characters in all. The time left scales the elapsed
    // time by what remains: 15 of 60 done in 65 s leaves 45 × 65 / 15 = 195 s, shown as 3:15.
    // Nothing done or everything done shows no time left, and a total of 0 shows as 1 of 1 at
    // 100%.
    const Case cases[] = {
        {30, 60, 2.4, 80, "export [################-----------------]  50%  30/60  0:02 elapsed, 0:02 left"},
        {15, 60, 65.0, 80, "export [########-------------------------]  25%  15/60  1:05 elapsed, 3:15 left"},
        {0, 60, 0.0, 80, "export [----------------------------------------]   0%  0/60  0:00 elapsed"},
        {60, 60, 4000.0, 80, "export [########################################] 100%  60/60  1:06:40 elapsed"},
        {30, 60, 2.4, 50, "export [#####-----]  50%  0:02 elapsed, 0:02 left"},
        {30, 60, 2.4, 40, "export [#######-------]  50%  0:02 left"},
        {30, 60, 2.4, 30, "export [#######--------]  50%"},
        {30, 60, 2.4, 20, "export  50%"},
        {30, 60, 2.4, 5, " 50%"},
        {30, 60, 2.4, 1, ""},
        {7, 0, 1.0, 80, "export [########################################] 100%  1/1  0:01 elapsed"},
    };
    // As the columns shrink, the parts go in this order: the count (at 50 columns), the elapsed
    // time (40), the time left (30), the bar (20, where it would have had only 5 cells), then the
    // word "export" (5).
    for (const Case& c : cases) {
        const std::string line = ProgressLine(c.done, c.total, c.elapsed, c.columns);
        EXPECT_EQ(line, c.line) << c.columns << " columns";
        // Each line stays shorter than the terminal, for example 49 characters at 50 columns. With
        // 1 column (or fewer, through std::max) it must be empty.
        EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1)) << c.columns << " columns";
    }
}

// A trace takes "--by-rows false" as the opposite switch. It refuses demo, --out and a malformed
// or oversized --size, but it accepts 0x0, which export refuses (0x10 in
// BadArgumentsNameWhatIsWrong).
TEST(RenderOptions, TraceTakesAnEffectItsOptionsAndASizeOnly)
{
    const auto parsed = Parse({"trace", "interlace", "--passes=5", "--by-rows", "false", "--size", "4x3"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    ASSERT_TRUE(std::holds_alternative<TraceOptions>(*parsed.command));
    // Describe names the options in one form: a count with '=', and a switch by the side that is
    // set.
    EXPECT_EQ(Tracing(parsed).effect.Describe(), "interlace --passes=5 --by-columns");
    EXPECT_EQ(Tracing(parsed).width, 4);
    EXPECT_EQ(Tracing(parsed).height, 3);
    EXPECT_FALSE(Parse({"trace", "demo", "--size", "4x3"}).command);
    EXPECT_FALSE(Parse({"trace", "sweep", "--by-rows=true", "--size", "4x3", "--out", "x.webp"}).command);
    EXPECT_FALSE(Parse({"trace", "sweep", "--size", "4x3x"}).command);
    // A side above 1,000,000 is refused.
    EXPECT_FALSE(Parse({"trace", "sweep", "--size", "1000001x1"}).command);
    EXPECT_TRUE(Parse({"trace", "sweep", "--size", "0x0"}).command);
}

// The effect options come from the catalogue: switches as bare flags, with
// their opposites, or with a value after '=' or after a space; counts with
// their value; what is not said keeps the catalogue's default.
TEST(RenderOptions, EffectOptions)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* effect; // as the catalogue describes it
    };
    // Between two opposite switches, the later one wins (--by-columns then --by-rows gives rows).
    // The effect and its options may follow -o, and --passes takes negative counts down to -32768,
    // while 40000 is refused.
    const Case cases[] = {
        {{"export", "sweep", "-o", "x.webp"}, "sweep --by-rows"},
        {{"export", "sweep", "--by-rows", "--out", "x.webp"}, "sweep --by-rows"},
        {{"export", "sweep", "--by-columns", "-o", "x.webp"}, "sweep --by-columns"},
        {{"export", "sweep", "--by-rows=false", "-o", "x.webp"}, "sweep --by-columns"},
        {{"export", "sweep", "--by-rows=true", "-o", "x.webp"}, "sweep --by-rows"},
        {{"export", "sweep", "--by-rows", "false", "-o", "x.webp"}, "sweep --by-columns"},
        {{"export", "sweep", "--by-columns", "--by-rows", "-o", "x.webp"}, "sweep --by-rows"},
        {{"export", "interlace", "-o", "x.webp"}, "interlace --passes=5 --by-rows"},
        {{"export", "interlace", "--by-columns", "--passes", "3", "-o", "x.webp"}, "interlace --passes=3 --by-columns"},
        {{"export", "interlace", "--passes=-3", "-o", "x.webp"}, "interlace --passes=-3 --by-rows"},
        {{"export", "interlace", "--passes", "-32768", "-o", "x.webp"}, "interlace --passes=-32768 --by-rows"},
        {{"export", "curtain", "--from-top-bottom", "-o", "x.webp"}, "curtain --from-top-bottom"},
        {{"export", "curtain", "--from-sides=false", "-o", "x.webp"}, "curtain --from-top-bottom"},
        {{"export", "curtain", "--from-sides", "-o", "x.webp"}, "curtain --from-sides"},
        {{"export", "-o", "x.webp", "curtain", "--from-sides", "true"}, "curtain --from-sides"},
        {{"export", "quadrant", "-o", "x.webp"}, "quadrant"},
        {{"trace", "split", "--size", "1x1"}, "split"},
        {{"trace", "curtain", "--from-sides", "false", "--size", "1x1"}, "curtain --from-top-bottom"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        ASSERT_TRUE(parsed.command) << c.effect << ": " << parsed.error;
        // The trace's effect is wrapped in std::optional so that it shares a type with the
        // export's effect, which is empty for demo.
        const auto effect
            = c.args[0] == "trace" ? std::optional(Tracing(parsed).effect) : Exporting(parsed).reveal.effect;
        ASSERT_TRUE(effect) << c.effect;
        EXPECT_EQ(effect->Describe(), c.effect);
    }
    // Every option of every effect is on the command line, with its help.
    const std::string help = Printed(Parse({"export", "--help"}));
    for (const EffectInfo& effect : Catalogue) {
        for (const EffectOption& option : effect.Options()) {
            EXPECT_NE(help.find("--" + std::string(option.name)), std::string::npos) << option.name;
            EXPECT_NE(help.find(std::string(option.help)), std::string::npos) << option.name;
        }
    }
}

TEST(RenderOptions, ExportWithEverything)
{
    // This mixes "--name value" and "--name=value", a short -y, and a --to given with '='.
    const auto parsed = Parse({"export", "curtain", "--from-sides=false", "--from", "a.png", "--to=b.jpg", "--fps",
                               "25", "--duration", "1.5", "--quality", "80", "--quiet", "--size", "640x480", "--fit",
                               "contain", "--background", "#336699", "-y", "--softness", "0.25", "--out", "x.WebP"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const ExportOptions& options = Exporting(parsed);
    ASSERT_TRUE(options.reveal.effect);
    // --from-sides=false is read as the opposite switch, --from-top-bottom.
    EXPECT_EQ(options.reveal.effect->Describe(), "curtain --from-top-bottom");
    EXPECT_EQ(options.from, "a.png");
    EXPECT_EQ(options.to, "b.jpg");
    EXPECT_EQ(options.output.fps, FrameRate(25));
    EXPECT_EQ(options.reveal.duration, 1.5);
    EXPECT_EQ(options.reveal.softness, 0.25);
    EXPECT_EQ(options.output.quality, 80);
    EXPECT_TRUE(options.output.quiet);
    EXPECT_EQ(options.output.width, 640);
    EXPECT_EQ(options.output.height, 480);
    EXPECT_EQ(options.output.fit, Fit::Contain);
    EXPECT_EQ(options.output.background, "#336699");
    // -y sets overwrite.
    EXPECT_TRUE(options.output.overwrite);
    // The kind is found from the ending regardless of case, while out keeps the name as typed.
    EXPECT_EQ(options.output.kind, OutputKind::WebP);
    EXPECT_EQ(options.output.out, "x.WebP");
}

TEST(RenderOptions, ExportDefaults)
{
    const auto parsed = Parse({"export", "demo", "-o", "demo.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const ExportOptions& options = Exporting(parsed);
    EXPECT_FALSE(options.reveal.effect); // the demonstration
    EXPECT_TRUE(options.from.empty());
    EXPECT_TRUE(options.to.empty());
    // Width 0 means no size was asked for; DefaultSizes checks the same for export.
    EXPECT_EQ(options.output.width, 0);
    // The fit stays unset after parsing; LayoutOf still places a photo with cover when none is
    // given.
    EXPECT_FALSE(options.output.fit);
    EXPECT_TRUE(options.output.background.empty());
    EXPECT_EQ(options.output.fps, FrameRate(30, 1));
    // With neither --from nor --to, no duration is set, so the run follows the pace (see
    // DurationDefaults).
    EXPECT_FALSE(options.reveal.duration);
    EXPECT_EQ(options.reveal.easing, Easing::Linear);
    // DefaultWebPQuality is the 90 that the first row of OutputQuality expects.
    EXPECT_EQ(options.output.quality, DefaultWebPQuality); // lossy, unless --lossless
    EXPECT_FALSE(options.output.crf);
    // An unset preset is empty text, not a missing value.
    EXPECT_EQ(options.output.preset, "");
    EXPECT_FALSE(options.output.quiet);
    EXPECT_FALSE(options.output.overwrite);
    EXPECT_EQ(options.output.out, "demo.webp");
}

// An export's pictures move as a show's do; the demonstration stands still.
TEST(RenderOptions, ExportMotion)
{
    struct Case {
        std::vector<std::string_view> args;
        MotionKind motion;
        double zoom;
        std::string error; // empty: parsed
    };
    // Each row gets "export" in front and "-o x.webp" after it. The error field holds part of the
    // expected message, and an empty one means the arguments must parse. Demo refuses --motion, an
    // unknown motion names the option, and a zoom of 4.5 is out of range.
    const Case cases[] = {
        {{"sweep", "--from", "a.jpg"}, MotionKind::None, DefaultZoom, ""},
        {{"sweep", "--from", "a.jpg", "--motion", "ken-burns"}, MotionKind::KenBurns, DefaultZoom, ""},
        {{"dissolve", "--to", "b.jpg", "--motion=pan", "--zoom", "1.5"}, MotionKind::Pan, 1.5, ""},
        {{"demo", "--motion", "zoom-in"}, MotionKind::None, DefaultZoom, "--motion moves the pictures of one effect"},
        {{"sweep", "--motion", "spin"}, MotionKind::None, DefaultZoom, "--motion"},
        {{"sweep", "--motion", "zoom-out", "--zoom", "4.5"}, MotionKind::None, DefaultZoom, "bad value for --zoom"},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> args{"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "x.webp"});
        const auto parsed = Parse(args);
        // Failures are labelled with the row's last argument.
        SCOPED_TRACE(c.args.back());
        if (!c.error.empty()) {
            EXPECT_FALSE(parsed.command);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            continue;
        }
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(Exporting(parsed).motion.kind, c.motion);
        EXPECT_EQ(Exporting(parsed).motion.zoom, c.zoom);
    }
}

// How a slideshow's pictures move, fill the frame and are titled; each row
// the arguments after "slideshow a.jpg b.jpg -o x.mp4" and what they give.
TEST(RenderOptions, SlideshowLooks)
{
    struct Case {
        std::vector<std::string_view> args;
        MotionKind motion;
        double zoom;
        std::uint64_t seed;
        std::optional<Fit> fit;
        std::string title, font;
    };
    // The seed is 0 unless given, and the parser takes it only with ken-burns or --effects random.
    // A zoom of 1 is accepted, and the fits blur, auto and cover are read as named.
    const Case cases[] = {
        {{}, MotionKind::None, DefaultZoom, 0, std::nullopt, "", ""},
        {{"--motion", "ken-burns", "--seed", "9"}, MotionKind::KenBurns, DefaultZoom, 9, std::nullopt, "", ""},
        {{"--motion=zoom-out", "--zoom", "1.5"}, MotionKind::ZoomOut, 1.5, 0, std::nullopt, "", ""},
        {{"--motion", "pan", "--zoom", "1"}, MotionKind::Pan, 1.0, 0, std::nullopt, "", ""},
        {{"--fit", "blur"}, MotionKind::None, DefaultZoom, 0, Fit::Blur, "", ""},
        {{"--fit", "auto"}, MotionKind::None, DefaultZoom, 0, Fit::Auto, "", ""},
        {{"--fit", "cover", "--title", "Estate 2026", "--font", "DejaVu Serif"}, MotionKind::None, DefaultZoom, 0,
         Fit::Cover, "Estate 2026", "DejaVu Serif"},
        {{"--effects", "random", "--seed", "3"}, MotionKind::None, DefaultZoom, 3, std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> args{"slideshow", "a.jpg", "b.jpg", "-o", "x.mp4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto parsed = Parse(args);
        ASSERT_TRUE(parsed.command) << parsed.error;
        const SlideshowOptions& options = Showing(parsed);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(options.motion.kind, c.motion);
        EXPECT_EQ(options.motion.zoom, c.zoom);
        EXPECT_EQ(options.motion.seed, c.seed);
        EXPECT_EQ(options.output.fit, c.fit);
        EXPECT_EQ(options.title, c.title);
        EXPECT_EQ(options.font, c.font);
    }

    struct Bad {
        std::vector<std::string_view> args;
        std::string named;
    };
    // A zoom of 0.9 or 4.01 is refused, while 1 and 1.5 pass. --seed is refused unless random
    // effects, a dissolve or ken-burns is chosen, even when another motion is set. A title of
    // spaces counts as empty.
    const Bad bad[] = {
        {{"--motion", "spin"}, "--motion"},
        {{"--zoom", "0.9"}, "bad value for --zoom: '0.9'"},
        {{"--zoom", "4.01"}, "--zoom"},
        {{"--zoom", "big"}, "--zoom"},
        {{"--fit", "stretch"}, "--fit"},
        {{"--seed", "3"}, "--seed applies only to --effects random, to a dissolve and to --motion ken-burns"},
        {{"--motion", "zoom-in", "--seed", "3"}, "--seed applies only"},
        {{"--title", " "}, "empty value for --title"},
    };
    // Only two things are checked: the parse fails, and the error contains the expected text.
    for (const Bad& c : bad) {
        std::vector<std::string_view> args{"slideshow", "a.jpg", "b.jpg", "-o", "x.mp4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto parsed = Parse(args);
        EXPECT_FALSE(parsed.command) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    }

    // Export takes the new fits too, and keeps cover as its default.
    const auto blurred = Parse({"export", "sweep", "--from", "a.jpg", "--fit", "blur", "-o", "x.mp4"});
    // Export accepts the same fits as a slideshow, blur included.
    ASSERT_TRUE(blurred.command) << blurred.error;
    EXPECT_EQ(Exporting(blurred).output.fit, Fit::Blur);
}

// A WebP is lossy at quality 90 unless --lossless; --crf and --preset for
// videos, each within its format's range, for export and slideshow alike.
TEST(RenderOptions, OutputQuality)
{
    struct Case {
        std::vector<std::string_view> args; // after "-o", before the command's own
        std::optional<int> quality, crf;
        std::string preset;
    };
    // A WebP is lossy at 90 by default; its quality is unset with --lossless and for a GIF. crf is
    // unset unless given. With "-" as --out the kind comes from --format, so WebM's range applies
    // and 52 passes, where it would not for an MP4.
    const Case cases[] = {
        {{"x.webp"}, 90, std::nullopt, ""},
        {{"x.webp", "--lossless"}, std::nullopt, std::nullopt, ""},
        {{"x.webp", "--quality", "75"}, 75, std::nullopt, ""},
        {{"x.gif"}, std::nullopt, std::nullopt, ""},
        {{"x.mp4", "--crf", "0"}, std::nullopt, 0, ""},
        {{"x.mp4", "--crf", "51", "--preset", "ultrafast"}, std::nullopt, 51, "ultrafast"},
        {{"x.webm", "--crf", "63", "--preset", "veryslow"}, std::nullopt, 63, "veryslow"},
        {{"-", "--format", "webm", "--crf", "52"}, std::nullopt, 52, ""},
    };
    // Each good row runs for both commands; only the words in front of "-o" differ.
    for (const char* command : {"export", "slideshow"}) {
        for (const Case& c : cases) {
            // Export needs an effect before -o, and a slideshow a picture.
            std::vector<std::string_view> args{command, std::string_view(command) == "export" ? "sweep" : "a.jpg", "-o"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto parsed = Parse(args);
            ASSERT_TRUE(parsed.command) << command << " " << c.args[0] << ": " << parsed.error;
            const OutputOptions& output = std::string_view(command) == "export" ? Exporting(parsed).output
                                                                                : Showing(parsed).output;
            SCOPED_TRACE(std::string(command) + " " + std::string(c.args.back()));
            EXPECT_EQ(output.quality, c.quality);
            EXPECT_EQ(output.crf, c.crf);
            EXPECT_EQ(output.preset, c.preset);
        }
    }
    struct Bad {
        std::vector<std::string_view> args;
        std::string named;
    };
    // These rows run for export only. crf takes 0 to 51 for an MP4 and 0 to 63 for a WebM. --crf
    // and --preset are refused for other outputs, a preset must be one of x264's names, and
    // --lossless is refused for an MP4 and alongside --quality.
    const Bad bad[] = {
        {{"x.mp4", "--crf", "52"}, "bad value for --crf: '52'; an MP4 takes 0 to 51"},
        {{"x.webm", "--crf", "64"}, "bad value for --crf: '64'; a WebM takes 0 to 63"},
        {{"x.mp4", "--crf", "-1"}, "--crf"},
        {{"x.mp4", "--crf", "high"}, "--crf"},
        {{"x.webp", "--crf", "20"}, "--crf applies only to an .mp4 or .webm --out"},
        {{"frames/", "--preset", "fast"}, "--preset applies only to an .mp4 or .webm --out"},
        {{"x.mp4", "--preset", "quick"}, "bad value for --preset: 'quick'; expected one of x264's"},
        {{"x.mp4", "--lossless"}, "--lossless applies only to a .webp --out (an .mp4 keeps every pixel with --crf 0)"},
        {{"x.webp", "--lossless", "--quality", "80"}, "--lossless and --quality do not go together"},
    };
    for (const Bad& c : bad) {
        std::vector<std::string_view> args{"export", "sweep", "-o"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto parsed = Parse(args);
        EXPECT_FALSE(parsed.command) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    }
}

// A slideshow's words and voices: --text-*, --subtitles, --voice FILE[@START]
// and --duck; each row the arguments after "slideshow a.jpg -o x.mp4".
TEST(RenderOptions, SlideshowWordsAndVoices)
{
    // --voice may be given more than once, and the voices keep the order given.
    const auto parsed = Parse({"slideshow", "a.jpg", "-o", "x.mp4", "--text-position", "top", "--text-size", "0.08",
                               "--text-colour", "#ffd700", "--subtitles", "words.srt", "--voice", "intro.wav",
                               "--voice", "me@home.wav@2.5", "--voice", "late@x.wav", "--duck", "6"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const SlideshowOptions& options = Showing(parsed);
    EXPECT_EQ(options.text.position, CaptionPosition::Top);
    EXPECT_EQ(options.text.size, 0.08);
    EXPECT_EQ(options.text.colour, QColor(255, 215, 0));
    EXPECT_EQ(options.subtitles, "words.srt");
    ASSERT_EQ(options.sound.voices.size(), 3u);
    EXPECT_EQ(options.sound.voices[0].path, "intro.wav");
    EXPECT_EQ(options.sound.voices[0].start, 0);
    EXPECT_EQ(options.sound.voices[1].path, "me@home.wav");
    EXPECT_EQ(options.sound.voices[1].start, 2.5);
    EXPECT_EQ(options.sound.voices[2].path, "late@x.wav"); // not seconds after the '@': part of the name
    EXPECT_EQ(options.sound.duckDb, 6);
    const auto plain = Parse({"slideshow", "a.jpg", "-o", "x.mp4"});
    ASSERT_TRUE(plain.command) << plain.error;
    EXPECT_FALSE(Showing(plain).text.position);
    EXPECT_FALSE(Showing(plain).text.size);
    EXPECT_FALSE(Showing(plain).text.colour);
    // Without --duck, ducking is 12 dB.
    EXPECT_EQ(Showing(plain).sound.duckDb, 12);

    struct Bad {
        std::vector<std::string_view> args;
        std::string named;
    };
    // A text size must be above 0, and 0.51 is refused. A colour with alpha is refused, and so are
    // "transparent" and unknown names. "@3" leaves an empty path. --duck refuses 61 and -3, and it
    // needs a --voice.
    const Bad bad[] = {
        {{"--text-position", "left"}, "--text-position"},
        {{"--text-size", "0"}, "bad value for --text-size: '0'"},
        {{"--text-size", "0.51"}, "--text-size"},
        {{"--text-size", "big"}, "--text-size"},
        {{"--text-colour", "sky"}, "bad value for --text-colour: 'sky'"},
        {{"--text-colour", "#ff000080"}, "--text-colour"},
        {{"--text-colour", "transparent"}, "--text-colour"},
        {{"--subtitles", ""}, "empty value for --subtitles"},
        {{"--voice", ""}, "empty value for --voice"},
        {{"--voice", "@3"}, "empty value for --voice"},
        {{"--voice", "a.wav", "--duck", "61"}, "bad value for --duck: '61'"},
        {{"--voice", "a.wav", "--duck", "-3"}, "--duck"},
        {{"--duck", "6"}, "--duck needs --voice"},
    };
    for (const Bad& c : bad) {
        std::vector<std::string_view> args{"slideshow", "a.jpg", "-o", "x.mp4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto parsed = Parse(args);
        EXPECT_FALSE(parsed.command) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
    }
    // Only the message is checked here, not that no command was made.
    const auto gif = Parse({"slideshow", "a.jpg", "-o", "x.gif", "--voice", "a.wav"});
    EXPECT_NE(gif.error.find("--voice needs an .mp4 or .webm --out"), std::string::npos) << gif.error;
}

// --to: a project for Shotcut or Kdenlive, named .mlt or .kdenlive, sound
// and all; a project's name without --to, or --to without one, refused.
TEST(RenderOptions, EditorProjects)
{
    // In a slideshow, --to names an editor, while in an export it names the second picture. A
    // project accepts --audio and --voice.
    const auto shotcut = Parse({"slideshow", "a.jpg", "--to", "shotcut", "-o", "s.mlt", "--audio", "a.wav", "--voice", "v.wav"});
    ASSERT_TRUE(shotcut.command) << shotcut.error;
    EXPECT_EQ(Showing(shotcut).output.kind, OutputKind::EditorProject);
    EXPECT_EQ(Showing(shotcut).editor, EditorFlavour::Shotcut);
    const auto kdenlive = Parse({"slideshow", "a.jpg", "--to", "kdenlive", "-o", "s.kdenlive"});
    ASSERT_TRUE(kdenlive.command) << kdenlive.error;
    EXPECT_EQ(Showing(kdenlive).editor, EditorFlavour::Kdenlive);
    // Without --to, no editor is set.
    EXPECT_FALSE(Showing(Parse({"slideshow", "a.jpg", "-o", "s.mp4"})).editor);
    // Refused: an .mlt with no --to, --to with a video name, an editor that is not known, and an
    // export to a project.
    const std::vector<std::vector<std::string_view>> refused{
        {"slideshow", "a.jpg", "-o", "s.mlt"},
        {"slideshow", "a.jpg", "--to", "shotcut", "-o", "s.mp4"},
        {"slideshow", "a.jpg", "--to", "premiere", "-o", "s.mlt"},
        {"export", "sweep", "-o", "s.kdenlive"},
    };
    for (const auto& args : refused) {
        const auto parsed = Parse(args);
        EXPECT_FALSE(parsed.command) << args.back();
        EXPECT_FALSE(parsed.error.empty()) << args.back();
    }
}

// With a picture of one's own, a photo's length; else the window's pace.
TEST(RenderOptions, DurationDefaults)
{
    struct Case {
        std::vector<std::string_view> args;
        std::optional<double> duration;
    };
    // A picture of one's own (--from or --to) gives 2 s unless --duration says otherwise, and
    // "pace" turns that back into pacing. Without a picture, a number is still taken.
    const Case cases[] = {
        {{"export", "sweep", "-o", "x.webp"}, std::nullopt},
        {{"export", "sweep", "--from", "a.jpg", "-o", "x.webp"}, 2.0},
        {{"export", "sweep", "--to", "b.jpg", "-o", "x.webp"}, 2.0},
        {{"export", "sweep", "--from", "a.jpg", "--duration", "pace", "-o", "x.webp"}, std::nullopt},
        {{"export", "sweep", "--from", "a.jpg", "--duration", "0.5", "-o", "x.webp"}, 0.5},
        {{"export", "sweep", "--duration", "3", "-o", "x.webp"}, 3.0},
        {{"export", "sweep", "--duration", "pace", "-o", "x.webp"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        ASSERT_TRUE(parsed.command) << parsed.error;
        // Every case has at least four arguments, so indices 2 and 3 exist for the message.
        EXPECT_EQ(Exporting(parsed).reveal.duration, c.duration) << c.args[2] << " " << c.args[3];
    }
    const auto held = Parse({"export", "sweep", "--hold", "1.5", "--loop", "3", "-o", "x.gif"});
    ASSERT_TRUE(held.command) << held.error;
    // --hold is read in seconds and --loop as a play count, here for a GIF.
    EXPECT_EQ(Exporting(held).hold, 1.5);
    EXPECT_EQ(Exporting(held).output.loops, 3);
}

TEST(RenderOptions, HelpAndVersion)
{
    // Each command's help must stay under 40 lines.
    for (const auto command : {"export", "trace"}) {
        const auto parsed = Parse({command, "--help"});
        ASSERT_TRUE(parsed.command) << parsed.error;
        const std::string& text = Printed(parsed);
        EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 40) << text;
        // Two examples close it.
        const auto examples = text.find("Examples:\n");
        ASSERT_NE(examples, std::string::npos) << text;
        // From "Examples:\n" on, the text has 3 newlines: the heading's and one for each of two
        // examples. So the examples end the text, and each ends with a newline.
        EXPECT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(examples), text.end(), '\n'), 3) << text;
        // The search starts at the heading, so it is an example that has to name "varcanza-render"
        // with the command.
        EXPECT_NE(text.find(std::string("varcanza-render ") + command, examples), std::string::npos) << text;
    }
    // -h after an effect prints the help instead of asking for --out.
    EXPECT_FALSE(Printed(Parse({"export", "sweep", "-h"})).empty());
    const auto version = Parse({"--version"});
    ASSERT_TRUE(version.command) << version.error;
    // The name and VARCANZA_VERSION are adjacent string literals, joined at compile time.
    EXPECT_EQ(Printed(version), "varcanza-render " VARCANZA_VERSION "\n");
}

// The kind of output, by the name of --out: a file by its ending, then a
// folder, then a pattern.
TEST(RenderOptions, ExportOutputs)
{
    struct Case {
        const char* out;
        OutputKind kind;
        const char* frame12; // for PNG frames
    };
    // A '%' in a plain file or folder name is kept as it is (100%.webp, 50%/). A folder given by a
    // trailing '/', or as '.', gets frames named with four digits. The ending is matched
    // regardless of case (x.GIF).
    const Case cases[] = {
        {"x.webp", OutputKind::WebP, nullptr},
        {"100%.webp", OutputKind::WebP, nullptr},
        {"x.GIF", OutputKind::Gif, nullptr},
        {"a/b.mp4", OutputKind::Mp4, nullptr},
        {"x.webm", OutputKind::WebM, nullptr},
        {"frames/%04d.png", OutputKind::PngFrames, "frames/0012.png"},
        {"some/folder/", OutputKind::PngFrames, "some/folder/0012.png"},
        {"50%/", OutputKind::PngFrames, "50%/0012.png"},
        {"/", OutputKind::PngFrames, "/0012.png"}, // an existing folder, without the slash
        {".", OutputKind::PngFrames, "./0012.png"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse({"export", "split", "-o", c.out});
        ASSERT_TRUE(parsed.command) << c.out << ": " << parsed.error;
        EXPECT_EQ(Exporting(parsed).output.kind, c.kind) << c.out;
        if (c.frame12) {
            EXPECT_EQ(Exporting(parsed).output.pattern.Format(12), c.frame12) << c.out;
        }
    }
    // %d with no width writes the whole number: six digits for 123456.
    EXPECT_EQ(Exporting(Parse({"export", "split", "-o", "f/%d.png"})).output.pattern.Format(123456), "f/123456.png");
}

TEST(RenderOptions, FramePatterns)
{
    struct Case {
        const char* text;
        const char* frame12; // nullptr: refused
    };
    // A pattern needs exactly one %d, with no width or a width that starts with 0 (%01d to %05d
    // pass, while %00d, %010d and %4d do not). It also needs a .png ending in either case and no
    // %d in the folder part. %% stands for '%' and does not count as the %d.
    const Case cases[] = {
        {"%d.png", "12.png"},
        {"f/%03d.png", "f/012.png"},
        {"f/%01d.PNG", "f/12.PNG"},
        {"100%%-%05d.png", "100%-00012.png"},
        {"%%d%d.png", "%d12.png"},
        {"f.png", nullptr},
        {"%d%d.png", nullptr},
        {"%s.png", nullptr},
        {"%n.png", nullptr},
        {"%x.png", nullptr},
        {"%4d.png", nullptr},
        {"%00d.png", nullptr},
        {"%010d.png", nullptr},
        {"%.png", nullptr},
        {"%d.jpg", nullptr},
        {"%d", nullptr},
        {"%d/x.png", nullptr},
        {"%", nullptr},
        {"%%.png", nullptr},
    };
    for (const Case& c : cases) {
        // error is filled by ParseFramePattern, and a refusal must leave text there.
        std::string error;
        const auto pattern = ParseFramePattern(c.text, error);
        if (c.frame12) {
            ASSERT_TRUE(pattern) << c.text << ": " << error;
            EXPECT_EQ(pattern->Format(12), c.frame12) << c.text;
        } else {
            EXPECT_FALSE(pattern) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(RenderOptions, BadArgumentsNameWhatIsWrong)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* named;
    };
    // Each row holds part of the expected message. Examples: a number outside its range names the
    // option (--seed 2147483648 gives "0 to 2147483647"), an option that does not fit the effect
    // says so (--passes for split), and a mistyped option suggests the nearest declared name
    // before anything else is said.
    const Case cases[] = {
        {{}, "missing command"},
        {{"render"}, "render"},
        {{"export"}, "EFFECT"},
        {{"export", "wipe", "--out", "x.webp"}, "wipe"},
        {{"export", "sweep", "--by-rows=maybe", "--out", "x.webp"}, "--by-rows"},
        {{"export", "demo", "--by-rows", "--out", "x.webp"}, "--by-rows or --by-columns does not apply to demo"},
        {{"export", "split", "--passes=2", "--out", "x.webp"}, "--passes does not apply to split"},
        {{"export", "sweep", "--passes", "3", "--out", "x.webp"}, "--passes"},
        {{"export", "quadrant", "--by-columns", "--out", "x.webp"}, "--by-rows or --by-columns"},
        {{"export", "sweep", "--from-top-bottom", "--out", "x.webp"}, "--from-sides"},
        {{"export", "interlace", "--passes", "40000", "--out", "x.webp"}, "--passes"},
        {{"export", "demo"}, "--out"},
        {{"export", "demo", "--out"}, "--out"},
        {{"export", "demo", "--out", ""}, "--out"},
        {{"export", "demo", "--out", "x.avi"}, "--out"},
        {{"export", "demo", "--out", "x.png"}, "--out"},
        {{"export", "demo", "--out", "f/%s.png"}, "--out"},
        {{"export", "demo", "--out", "a.webp", "-o", "b.webp"}, "--out"},
        {{"export", "demo", "--fps", "0", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "1001", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "0.5", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "29.9701", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "1/0", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--easing", "ease-in", "--out", "x.webp"}, "--easing needs a --duration"},
        {{"export", "sweep", "--softness", "1.5", "--out", "x.webp"}, "bad value for --softness: '1.5'"},
        {{"export", "sweep", "--softness", "-0.1", "--out", "x.webp"}, "--softness"},
        {{"export", "sweep", "--softness", "soft", "--out", "x.webp"}, "--softness"},
        {{"export", "demo", "--softness", "0.2", "--out", "x.webp"}, "--softness applies to one effect, not to demo"},
        {{"export", "dissolve", "--seed", "-1", "--out", "x.webp"}, "--seed"},
        {{"slideshow", "a.png", "--softness", "2", "--out", "x.webp"}, "--softness"},
        {{"slideshow", "a.png", "--effects", "dissolve", "--seed", "2147483648", "--out", "x.webp"}, "0 to 2147483647"},
        {{"export", "demo", "--easing", "bounce", "--duration", "1", "--out", "x.webp"}, "--easing"},
        {{"export", "demo", "--duration", "0", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "-1", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "nan", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "1e3", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "0.01", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "86400", "--fps", "30", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "Pace", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--from", "a.jpg", "--fps", "0.5", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--from", "a.jpg", "--duration", "pace", "--easing", "ease-in", "--out", "x.webp"}, "--easing"},
        {{"export", "demo", "--hold", "-1", "--out", "x.webp"}, "--hold"},
        {{"export", "demo", "--hold", "soon", "--out", "x.webp"}, "--hold"},
        {{"export", "demo", "--hold", "86400", "--fps", "30", "--out", "x.webp"}, "--hold"},
        {{"export", "demo", "--loop", "-1", "--out", "x.webp"}, "--loop"},
        {{"export", "demo", "--loop", "65536", "--out", "x.gif"}, "--loop"},
        {{"export", "demo", "--loop", "2", "--out", "x.mp4"}, "--loop"},
        {{"export", "demo", "--loop", "2", "--out", "frames/"}, "--loop"},
        {{"export", "demo", "--quality", "101", "--out", "x.webp"}, "--quality"},
        {{"export", "demo", "--quality", "-1", "--out", "x.webp"}, "--quality"},
        {{"export", "demo", "--quality", "50", "--out", "x.gif"}, "--quality"},
        {{"export", "demo", "--size", "0x10", "--out", "x.webp"}, "--size"},
        {{"export", "demo", "--size", "16385x10", "--out", "x.webp"}, "--size"},
        {{"export", "demo", "--size", "8000x8000", "--out", "x.webp"}, "--size"}, // 64 megapixels
        {{"export", "demo", "--size", "640", "--out", "x.webp"}, "--size"},
        {{"export", "demo", "--fit", "stretch", "--out", "x.webp"}, "--fit"},
        {{"export", "demo", "--from", "", "--out", "x.webp"}, "--from"},
        {{"export", "demo", "--to", "", "--out", "x.webp"}, "--to"},
        {{"export", "demo", "--speed", "2", "--out", "x.webp"}, "--speed"},
        // A mistyped option names the one meant, before anything else is said:
        // one slip (a letter added, dropped or swapped) before the start of a
        // longer name, whichever the command declares first.
        {{"export", "demo", "--sizes", "100x100", "--out", "x.webp"}, "unknown option --sizes; did you mean --size?"},
        {{"export", "demo", "--output", "x.gif"}, "unknown option --output; did you mean --out?"},
        {{"export", "demo", "--form", "a.jpg", "--out", "x.gif"}, "unknown option --form; did you mean --from?"},
        {{"export", "demo", "--fromat", "webm", "--out", "-"}, "unknown option --fromat; did you mean --format?"},
        {{"export", "demo", "--overwirte", "--out", "x.gif"}, "did you mean --overwrite?"},
        {{"export", "demo", "--by-colums", "--out", "x.gif"}, "did you mean --by-columns?"},
        {{"export", "demo", "--backgroud=red", "--out", "x.gif"}, "did you mean --background?"},
        {{"trace", "sweep", "--szie", "4x3"}, "did you mean --size?"},
        {{"export", "demo", "-x", "--out", "x.gif"}, "unknown option -x"},
        {{"export", "demo", "--out", "x.webp", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.command) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
        // No error spans lines: none contains a '\n'.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

// The sizes a command takes without --size: a wipe map's and a slideshow's
// 1080p, an export's its own choice (0 x 0).
TEST(RenderOptions, DefaultSizes)
{
    const auto all = Parse({"wipe-map", "--all", "-o", "maps/"});
    ASSERT_TRUE(all.command) << all.error;
    EXPECT_EQ(std::get<WipeMapOptions>(*all.command).width, 1920);
    EXPECT_EQ(std::get<WipeMapOptions>(*all.command).height, 1080);
    const auto one = Parse({"wipe-map", "sweep", "-o", "sweep.pgm"});
    ASSERT_TRUE(one.command) << one.error;
    EXPECT_EQ(std::get<WipeMapOptions>(*one.command).width, 1920);
    const auto show = Parse({"slideshow", "a.jpg", "-o", "x.mp4"});
    ASSERT_TRUE(show.command) << show.error;
    EXPECT_EQ(std::get<SlideshowOptions>(*show.command).output.width, 1920);
    EXPECT_EQ(std::get<SlideshowOptions>(*show.command).output.height, 1080);
    // 0 × 0 leaves the export to choose its own size, from the --from picture or the window.
    EXPECT_EQ(Exporting(Parse({"export", "sweep", "-o", "x.webp"})).output.width, 0);
}

// Whatever a command's work throws ends it with one line on stderr and a
// status: its own for a RenderError, 128 + n for stop signal n, 1 for the
// rest, whether the report knows the type or not.
TEST(RenderJob, EveryFailureIsOneLineAndAStatus)
{
    struct Case {
        const char* name;
        std::function<void()> work;
        int status;
        std::string line; // the start of the one line
    };
    // A RenderError keeps its own status. A stop by SIGTERM gives 128 + SIGTERM (143 where SIGTERM
    // is 15). bad_alloc, Overflow, system_error and even a thrown int give 1.
    const Case cases[] = {
        {"done", [] {}, 0, ""},
        {"a render error", [] { throw RenderError("--out 'x': no room", 1); }, 1, "varcanza-render: --out 'x': no room\n"},
        {"a refused value", [] { throw RenderError("bad value", 2); }, 2, "varcanza-render: bad value\n"},
        {"a stop signal", [] { throw Stopped{SIGTERM}; }, 128 + SIGTERM,
         "varcanza-render: stopped by SIGTERM; nothing was written\n"},
        {"no memory", [] { throw std::bad_alloc(); }, 1, "varcanza-render: out of memory; nothing was written\n"},
        {"an overflow", [] { throw Overflow(); }, 1, "varcanza-render: the run ended in an overflow"},
        {"a thread that would not start",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, 1,
         "varcanza-render: unexpected failure: "},
        {"not an exception", [] { throw 42; }, 1, "varcanza-render: unexpected failure; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderJob job("export", true);
        // Stderr is captured from just before Run until just after, so only what Run writes is
        // compared.
        testing::internal::CaptureStderr();
        const int status = job.Run(c.work);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        // Only the start of the line is compared, so text may follow it, such as the
        // system_error's own message after "unexpected failure: ".
        EXPECT_TRUE(said.starts_with(c.line)) << said;
        // There is one newline when a line is expected, and none when the work finishes.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.line.empty() ? 0 : 1) << said;
    }
}

// --focus for both commands that place pictures: auto by default, none, and
// nothing else.
TEST(RenderOptions, Focus)
{
    struct Case {
        std::vector<std::string_view> args;
        bool find;
    };
    // Without --focus, the focus is found; "none" turns that off, and "auto" also works with '='.
    const Case cases[] = {{{}, true}, {{"--focus", "none"}, false}, {{"--focus=auto"}, true}};
    for (const Case& c : cases) {
        // The same extra arguments go after both a slideshow and an export with a --from picture.
        std::vector<std::string_view> show{"slideshow", "a.jpg", "b.jpg", "-o", "x.mp4"};
        std::vector<std::string_view> reveal{"export", "sweep", "--from", "a.jpg", "-o", "x.mp4"};
        show.insert(show.end(), c.args.begin(), c.args.end());
        reveal.insert(reveal.end(), c.args.begin(), c.args.end());
        const auto shown = Parse(show);
        const auto exported = Parse(reveal);
        ASSERT_TRUE(shown.command) << shown.error;
        ASSERT_TRUE(exported.command) << exported.error;
        EXPECT_EQ(Showing(shown).findFocus, c.find) << show.back();
        EXPECT_EQ(Exporting(exported).findFocus, c.find) << reveal.back();
    }
    // "faces" is refused by both commands, and the error names --focus.
    for (const auto& args : {std::vector<std::string_view>{"slideshow", "a.jpg", "-o", "x.mp4", "--focus", "faces"},
                             std::vector<std::string_view>{"export", "sweep", "--from", "a.jpg", "-o", "x.mp4",
                                                           "--focus", "faces"}}) {
        const auto parsed = Parse(args);
        EXPECT_FALSE(parsed.command) << args[0];
        EXPECT_NE(parsed.error.find("--focus"), std::string::npos) << parsed.error;
    }
}

// A list line's focus=X,Y,W,H: whole pixels, the corner from 0, the sides
// from 1, none past the longest side read; or the error naming the line.
TEST(SlideList, FocusBox)
{
    struct Case {
        std::string line;
        std::optional<PixelRect> focus;
        std::string error;
    };
    // Each of the four numbers may be from 0 to 65500, and 65501 is refused. A zero width, a
    // negative or decimal value, an empty field, a trailing letter, the wrong count and a second
    // focus= are all refused.
    const Case cases[] = {
        {"a b.jpg focus=120,40,300,360 hold=2", PixelRect{120, 40, 300, 360}, ""},
        {"x.jpg hold=2 focus=0,0,1,1", PixelRect{0, 0, 1, 1}, ""},
        {"x.jpg focus=65500,65500,65500,65500", PixelRect{65500, 65500, 65500, 65500}, ""},
        {"x.jpg", std::nullopt, ""},
        {"x.jpg focus=1,2,3", std::nullopt, "line 1: bad focus=1,2,3: expected X,Y,WIDTH,HEIGHT"},
        {"x.jpg focus=1,2,3,4,5", std::nullopt, "line 1: bad focus=1,2,3,4,5"},
        {"x.jpg focus=1,2,0,4", std::nullopt, "line 1: bad focus=1,2,0,4"},
        {"x.jpg focus=-1,2,3,4", std::nullopt, "line 1: bad focus=-1,2,3,4"},
        {"x.jpg focus=1,2,65501,4", std::nullopt, "line 1: bad focus=1,2,65501,4"},
        {"x.jpg focus=1,2,3,4x", std::nullopt, "line 1: bad focus=1,2,3,4x"},
        {"x.jpg focus=1,,3,4", std::nullopt, "line 1: bad focus=1,,3,4"},
        {"x.jpg focus=1.5,2,3,4", std::nullopt, "line 1: bad focus=1.5,2,3,4"},
        {"x.jpg focus=", std::nullopt, "line 1: bad focus=:"},
        {"x.jpg focus=1,2,3,4 focus=1,2,3,4", std::nullopt, "line 1: focus= is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // One line and its newline make the list, and errors number lines from 1.
        const SlideList list = ParseSlideList(c.line + "\n");
        // Comparing by start lets the error carry more after the expected text. Since every string
        // starts with "", the next check is what makes a good line give no error.
        EXPECT_TRUE(list.error.starts_with(c.error)) << list.error;
        EXPECT_EQ(list.error.empty(), c.error.empty()) << list.error;
        if (!c.error.empty())
            continue;
        ASSERT_EQ(list.slides.size(), 1u);
        EXPECT_EQ(list.slides[0].focus, c.focus);
        // The picture is the text up to ".jpg", spaces included, so "a b.jpg" is one name, and the
        // options after it are not part of it.
        EXPECT_EQ(list.slides[0].picture, c.line.substr(0, c.line.find(".jpg") + 4));
    }
}

} // namespace
} // namespace varcanza::render
