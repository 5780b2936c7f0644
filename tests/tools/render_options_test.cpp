// varcanza-render's arguments and the export's frame timing, without Qt.

#include "options.h"
#include "pacing.h"
#include "timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varcanza::render {
namespace {

ParseResult Parse(std::vector<std::string_view> args) { return ParseArguments(args); }

TEST(FrameTiming, PacedAsTheWindow)
{
    // A row sweep over the panes: 397 x 264 steps (the last row is off the grid).
    const std::int64_t steps = 397 * 264;
    const FrameTiming timing(steps, 30, std::nullopt);
    // The last frame, (N - 1) / 30 s, is the first at or after S / 52000 s.
    EXPECT_EQ(timing.Frames(), 62);
    EXPECT_LT((timing.Frames() - 2) * PacedStepsPerSecond, steps * 30);
    EXPECT_GE((timing.Frames() - 1) * PacedStepsPerSecond, steps * 30);
    EXPECT_EQ(timing.StepsAt(0), 0);
    EXPECT_EQ(timing.StepsAt(1), 1733); // floor(52000 / 30)
    EXPECT_EQ(timing.StepsAt(2), 3466);
    EXPECT_EQ(timing.StepsAt(60), 104000);
    EXPECT_EQ(timing.StepsAt(61), steps);
    EXPECT_EQ(timing.StartMs(0), 0);
    EXPECT_EQ(timing.StartMs(1), 33);
    EXPECT_EQ(timing.StartMs(2), 67);
    EXPECT_EQ(timing.StartMs(3), 100);
    EXPECT_EQ(timing.StartMs(62), 2067);
}

TEST(FrameTiming, PacedRunThatEndsOnAFrameNeedsNoExtraFrame)
{
    const FrameTiming timing(52'000, 10, std::nullopt);
    EXPECT_EQ(timing.Frames(), 11);
    EXPECT_EQ(timing.StepsAt(10), 52'000);
    EXPECT_EQ(timing.StepsAt(9), 46'800);
}

TEST(FrameTiming, NoStepsIsOneFrame)
{
    EXPECT_EQ(FrameTiming(0, 30, std::nullopt).Frames(), 1);
    EXPECT_EQ(FrameTiming(1, 30, std::nullopt).Frames(), 2);
}

TEST(FrameTiming, SpreadOverADuration)
{
    const std::int64_t steps = 397 * 264;
    const FrameTiming timing(steps, 30, 2.0);
    EXPECT_EQ(timing.Frames(), 60);
    EXPECT_EQ(timing.StepsAt(0), 0);
    EXPECT_EQ(timing.StepsAt(1), steps / 59);
    EXPECT_EQ(timing.StepsAt(30), 30 * steps / 59);
    EXPECT_EQ(timing.StepsAt(59), steps);
    EXPECT_EQ(timing.StartMs(60), 2000);
    for (std::int64_t k = 1; k < timing.Frames(); ++k) {
        EXPECT_LE(timing.StepsAt(k - 1), timing.StepsAt(k));
        const auto duration = timing.StartMs(k + 1) - timing.StartMs(k);
        EXPECT_TRUE(duration == 33 || duration == 34) << duration;
    }
}

TEST(FrameTiming, DurationRoundsToWholeFrames)
{
    EXPECT_EQ(FrameTiming::FramesFor(2.0, 30), 60);
    EXPECT_EQ(FrameTiming::FramesFor(0.5, 25), 13); // 12.5 rounds away from zero
    EXPECT_EQ(FrameTiming::FramesFor(0.01, 30), 0);
    // More frames than steps: steps repeat, none is skipped or made twice.
    const FrameTiming timing(3, 10, 1.0);
    EXPECT_EQ(timing.Frames(), 10);
    EXPECT_EQ(timing.StepsAt(0), 0);
    EXPECT_EQ(timing.StepsAt(3), 1);
    EXPECT_EQ(timing.StepsAt(9), 3);
}

TEST(RenderOptions, TraceTakesAnEffectItsOptionsAndASizeOnly)
{
    const auto parsed = Parse({"trace", "interlace", "--passes=5", "--by-rows", "false", "--size", "4x3"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->action, Action::Trace);
    EXPECT_EQ(parsed.command->trace.effect, Effect::Interlace);
    EXPECT_EQ(parsed.command->trace.passes, 5);
    EXPECT_FALSE(parsed.command->trace.byRows);
    EXPECT_EQ(parsed.command->trace.width, 4);
    EXPECT_EQ(parsed.command->trace.height, 3);
    EXPECT_FALSE(Parse({"trace", "demo", "--size", "4x3"}).command);
    EXPECT_FALSE(Parse({"trace", "sweep", "--by-rows=true", "--size", "4x3", "--out", "x.webp"}).command);
}

TEST(RenderOptions, ExportWithEverything)
{
    const auto parsed = Parse({"export", "curtain", "--from-sides=false", "--from", "a.png", "--to=b.jpg", "--fps",
                               "25", "--duration", "1.5", "--quality", "80", "--quiet", "--out", "x.WebP"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const ExportOptions& options = parsed.command->exporting;
    EXPECT_EQ(parsed.command->action, Action::Export);
    EXPECT_EQ(options.effect, Effect::Curtain);
    EXPECT_FALSE(options.fromSides);
    EXPECT_EQ(options.from, "a.png");
    EXPECT_EQ(options.to, "b.jpg");
    EXPECT_EQ(options.fps, 25);
    EXPECT_EQ(options.duration, 1.5);
    EXPECT_EQ(options.quality, 80);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.outputKind, OutputKind::WebP);
    EXPECT_EQ(options.out, "x.WebP");
}

TEST(RenderOptions, ExportDefaults)
{
    const auto parsed = Parse({"export", "demo", "--out", "demo.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const ExportOptions& options = parsed.command->exporting;
    EXPECT_EQ(options.effect, Effect::Demo);
    EXPECT_TRUE(options.from.empty());
    EXPECT_TRUE(options.to.empty());
    EXPECT_EQ(options.fps, 30);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.quality);
    EXPECT_FALSE(options.quiet);
}

TEST(RenderOptions, ExportToPngFrames)
{
    auto parsed = Parse({"export", "split", "--out", "frames/%04d.png"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.outputKind, OutputKind::PngFrames);
    EXPECT_EQ(parsed.command->exporting.pattern.Format(7), "frames/0007.png");
    EXPECT_EQ(parsed.command->exporting.pattern.Format(123456), "frames/123456.png");

    parsed = Parse({"export", "split", "--out", "some/folder/"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.pattern.Format(12), "some/folder/0012.png");

    // What it looks like first: a WebP file, then a folder, then a pattern.
    parsed = Parse({"export", "split", "--out", "100%.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.outputKind, OutputKind::WebP);
    parsed = Parse({"export", "split", "--out", "50%/"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.pattern.Format(3), "50%/0003.png");

    // An existing folder, without the slash.
    parsed = Parse({"export", "split", "--out", "/"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.pattern.Format(0), "/0000.png");
    parsed = Parse({"export", "split", "--out", "."});
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->exporting.pattern.Format(0), "./0000.png");
}

TEST(RenderOptions, FramePatterns)
{
    struct Case {
        const char* text;
        const char* frame12; // nullptr: refused
    };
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

TEST(RenderOptions, BadExportArgumentsNameTheOption)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* named;
    };
    const Case cases[] = {
        {{"export"}, "missing effect"},
        {{"export", "wipe", "--out", "x.webp"}, "wipe"},
        {{"export", "sweep", "--out", "x.webp"}, "--by-rows"},
        {{"export", "sweep", "--by-rows=maybe", "--out", "x.webp"}, "--by-rows"},
        {{"export", "demo"}, "--out"},
        {{"export", "demo", "--out"}, "--out"},
        {{"export", "demo", "--out", ""}, "--out"},
        {{"export", "demo", "--out", "x.gif"}, "--out"},
        {{"export", "demo", "--out", "x.png"}, "--out"},
        {{"export", "demo", "--out", "f/%s.png"}, "--out"},
        {{"export", "demo", "--fps", "0", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "1001", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--fps", "2.5", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--duration", "0", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "-1", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "nan", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "1e3", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "0.01", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "86400", "--fps", "30", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--quality", "101", "--out", "x.webp"}, "--quality"},
        {{"export", "demo", "--quality", "-1", "--out", "x.webp"}, "--quality"},
        {{"export", "demo", "--quality", "50", "--out", "f/%d.png"}, "--quality"},
        {{"export", "demo", "--quiet=yes", "--out", "x.webp"}, "--quiet"},
        {{"export", "demo", "--quiet", "--quiet", "--out", "x.webp"}, "--quiet"},
        {{"export", "demo", "--size", "4x3", "--out", "x.webp"}, "--size"},
        {{"export", "demo", "--from", "", "--out", "x.webp"}, "--from"},
        {{"export", "demo", "--out", "a.webp", "--out", "b.webp"}, "--out"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.command) << c.named;
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
    }
}

} // namespace
} // namespace varcanza::render
