// varcanza-render's arguments and the export's frame timing, without Qt.

#include "options.h"
#include "pacing.h"
#include "timing.h"

#include "varcanza_info.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_FALSE(Parse({"trace", "sweep", "--size", "4x3x"}).command);
    EXPECT_FALSE(Parse({"trace", "sweep", "--size", "1000001x1"}).command);
    EXPECT_TRUE(Parse({"trace", "sweep", "--size", "0x0"}).command);
}

// Booleans as bare flags, with their opposites, or with a value after '='
// (or, as before, after a space); a sweep goes by rows when nothing is said.
TEST(RenderOptions, BooleanFlags)
{
    struct Case {
        std::vector<std::string_view> args;
        bool byRows;
        bool fromSides;
    };
    const Case cases[] = {
        {{"export", "sweep", "-o", "x.webp"}, true, true},
        {{"export", "sweep", "--by-rows", "--out", "x.webp"}, true, true},
        {{"export", "sweep", "--by-columns", "-o", "x.webp"}, false, true},
        {{"export", "sweep", "--by-rows=false", "-o", "x.webp"}, false, true},
        {{"export", "sweep", "--by-rows=true", "-o", "x.webp"}, true, true},
        {{"export", "sweep", "--by-rows", "false", "-o", "x.webp"}, false, true},
        {{"export", "sweep", "--by-columns", "--by-rows", "-o", "x.webp"}, true, true},
        {{"export", "interlace", "--by-columns", "--passes", "3", "-o", "x.webp"}, false, true},
        {{"export", "curtain", "--from-top-bottom", "-o", "x.webp"}, true, false},
        {{"export", "curtain", "--from-sides=false", "-o", "x.webp"}, true, false},
        {{"export", "curtain", "--from-sides", "-o", "x.webp"}, true, true},
        {{"export", "-o", "x.webp", "curtain", "--from-sides", "true"}, true, true},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(parsed.command->exporting.byRows, c.byRows) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(parsed.command->exporting.fromSides, c.fromSides) << c.args[1] << " " << c.args[2];
    }
}

TEST(RenderOptions, ExportWithEverything)
{
    const auto parsed = Parse({"export", "curtain", "--from-sides=false", "--from", "a.png", "--to=b.jpg", "--fps",
                               "25", "--duration", "1.5", "--quality", "80", "--quiet", "--size", "640x480", "--fit",
                               "contain", "--background", "#336699", "-y", "--out", "x.WebP"});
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
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_EQ(options.fit, Placement::Contain);
    EXPECT_EQ(options.background, "#336699");
    EXPECT_TRUE(options.overwrite);
    EXPECT_EQ(options.outputKind, OutputKind::WebP);
    EXPECT_EQ(options.out, "x.WebP");
}

TEST(RenderOptions, ExportDefaults)
{
    const auto parsed = Parse({"export", "demo", "-o", "demo.webp"});
    ASSERT_TRUE(parsed.command) << parsed.error;
    const ExportOptions& options = parsed.command->exporting;
    EXPECT_EQ(options.effect, Effect::Demo);
    EXPECT_TRUE(options.from.empty());
    EXPECT_TRUE(options.to.empty());
    EXPECT_EQ(options.width, 0);
    EXPECT_FALSE(options.fit);
    EXPECT_TRUE(options.background.empty());
    EXPECT_EQ(options.fps, 30);
    EXPECT_FALSE(options.duration);
    EXPECT_FALSE(options.quality);
    EXPECT_FALSE(options.quiet);
    EXPECT_FALSE(options.overwrite);
    EXPECT_EQ(options.out, "demo.webp");
    EXPECT_EQ(Parse({"export", "interlace", "-o", "x.webp"}).command->exporting.passes, 5);
}

TEST(RenderOptions, HelpAndVersion)
{
    for (const auto command : {"export", "trace"}) {
        const auto parsed = Parse({command, "--help"});
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(parsed.command->action, Action::Help);
        const std::string& text = parsed.command->text;
        EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 40) << text;
        // Two examples close it.
        const auto examples = text.find("Examples:\n");
        ASSERT_NE(examples, std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin() + static_cast<std::ptrdiff_t>(examples), text.end(), '\n'), 3) << text;
        EXPECT_NE(text.find(std::string("varcanza-render ") + command, examples), std::string::npos) << text;
    }
    EXPECT_EQ(Parse({"export", "sweep", "-h"}).command->action, Action::Help);
    const auto version = Parse({"--version"});
    ASSERT_TRUE(version.command) << version.error;
    EXPECT_EQ(version.command->action, Action::Version);
    EXPECT_EQ(version.command->text, "varcanza-render " VARCANZA_VERSION "\n");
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
        EXPECT_EQ(parsed.command->exporting.outputKind, c.kind) << c.out;
        if (c.frame12) {
            EXPECT_EQ(parsed.command->exporting.pattern.Format(12), c.frame12) << c.out;
        }
    }
    EXPECT_EQ(Parse({"export", "split", "-o", "f/%d.png"}).command->exporting.pattern.Format(123456), "f/123456.png");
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

TEST(RenderOptions, BadArgumentsNameWhatIsWrong)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* named;
    };
    const Case cases[] = {
        {{}, "missing command"},
        {{"render"}, "render"},
        {{"export"}, "EFFECT"},
        {{"export", "wipe", "--out", "x.webp"}, "wipe"},
        {{"export", "sweep", "--by-rows=maybe", "--out", "x.webp"}, "--by-rows"},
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
        {{"export", "demo", "--fps", "2.5", "--out", "x.webp"}, "--fps"},
        {{"export", "demo", "--duration", "0", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "-1", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "nan", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "1e3", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "0.01", "--out", "x.webp"}, "--duration"},
        {{"export", "demo", "--duration", "86400", "--fps", "30", "--out", "x.webp"}, "--duration"},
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
        {{"export", "demo", "--out", "x.webp", "extra"}, "extra"},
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
