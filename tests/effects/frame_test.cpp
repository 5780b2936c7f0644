// The frame around every scan: both panes in pixel units while it runs, their
// own settings back when it ends, and an overflow that ends a run at once,
// leaving the panes switched.
//
// Logs read "S3 D3 . S1 D3": source to pixels, destination to pixels, writes
// made in pixel units, source back to twips, destination back to pixels.

#include "effect_cases.h"

#include <gtest/gtest.h>

namespace varcanza::test {
namespace {

std::string Code(ScaleUnit unit) { return std::to_string(static_cast<int>(unit)); }

TEST(Frame, SwitchesToPixelsAroundTheScanAndRestoresBothSettings)
{
    const std::pair<ScaleUnit, ScaleUnit> settings[] = {
        {ScaleUnit::Twips, ScaleUnit::Twips},
        {ScaleUnit::Twips, ScaleUnit::Pixels},
        {ScaleUnit::Pixels, ScaleUnit::Twips},
    };
    for (const NamedRun& r : AllRuns())
        for (const auto& [srcUnit, dstUnit] : settings) {
            SCOPED_TRACE(testing::Message() << r.name << " from S" << Code(srcUnit) << " D" << Code(dstUnit));
            std::string log;
            SpyPane src('S', 5, 4, log);
            SpyPane dst('D', 5, 4, log);
            dst.WatchPeer(src);
            src.SetScaleMode(srcUnit);
            dst.SetScaleMode(dstUnit);
            log.clear();

            r.run(src, dst);

            EXPECT_EQ(log, "S3 D3 . S" + Code(srcUnit) + " D" + Code(dstUnit));
            EXPECT_EQ(src.ScaleMode(), srcUnit);
            EXPECT_EQ(dst.ScaleMode(), dstUnit);
        }
}

// Runs that visit nothing still switch and restore.
TEST(Frame, RunsWithoutStepsStillSwitchAndRestore)
{
    struct Case {
        const char* name;
        EffectRun run;
        std::int32_t w, h;
    };
    const Case cases[] = {
        {"interlace with no pass", Interlace(0, true), 5, 4},
        {"sweep of an empty width", Sweep(true), 0, 4},
        {"quadrant of an empty width", Quadrant(), 0, 4},
        {"split of an empty width", Split(), 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        SpyPane src('S', c.w, c.h, log);
        SpyPane dst('D', c.w, c.h, log);
        dst.WatchPeer(src);
        c.run(src, dst);
        EXPECT_EQ(log, "S3 D3 S1 D1");
    }
}

// Sizes beyond 16 bits. The source is in twips before the call; steps counts
// the CopyPixel steps made before the overflow reaches the caller (or in all,
// for the runs that complete).
struct OverflowCase {
    const char* name;
    EffectRun run;
    std::int32_t w, h;
    std::int64_t steps;
    bool overflows;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

const OverflowCase kOverflows[] = {
    // Sweep: x steps past 32767 after the last column; a last column of
    // 32768 fails when the row's bound is formed.
    {"Sweep_Rows_32767x1", Sweep(true), 32767, 1, 2 * 32767, false},
    {"Sweep_Rows_32768x1", Sweep(true), 32768, 1, 32768, true},
    {"Sweep_Rows_32769x1", Sweep(true), 32769, 1, 0, true},
    {"Sweep_Columns_1x32767", Sweep(false), 1, 32767, 32768, true},
    {"Sweep_Columns_32768x0", Sweep(false), 32768, 0, 32768, true},
    // Interlace: the step of p after a pass's last row. With H = 32767 and
    // p = 2 that is 32766 + 2; with H = 32765 no pass passes 32767.
    {"Interlace2_Rows_1x32767", Interlace(2, true), 1, 32767, 16384, true},
    {"Interlace2_Columns_1x32767", Interlace(2, false), 1, 32767, 16384, true},
    {"Interlace2_Rows_1x32765", Interlace(2, true), 1, 32765, 16383 + 32766, false},
    {"Interlace3_Rows_1x32766", Interlace(3, true), 1, 32766, 10923, true},
    // Quadrant: y steps past H = 32767 in phase 4 when HalfW is 0 (after
    // 16384 + 16385 steps), in phase 3 otherwise; W or H above 32767 fails
    // when formed. x is 32-bit and never overflows.
    {"Quadrant_1x32767", Quadrant(), 1, 32767, 32769, true},
    {"Quadrant_2x32767", Quadrant(), 2, 32767, 16384 + 16384 + 16385, true},
    {"Quadrant_1x32766", Quadrant(), 1, 32766, 32768, false},
    {"Quadrant_32768x1", Quadrant(), 32768, 1, 0, true},
    {"Quadrant_1x32768", Quadrant(), 1, 32768, 0, true},
    // Curtain rows: H = 32768 gives HalfH = 16384, and the first mirror row
    // 16384 + 16384 overflows right after the first step; the start column
    // W = 32768 overflows before any step. Curtain sides: the start row
    // H = 32768 does; with W = 65535 the pass counter steps past
    // HalfW = 32767 after 32768 passes of 2 steps; HalfW = 32768 fails as
    // the loop's end.
    {"Curtain_Rows_1x32767", Curtain(false), 1, 32767, 2 * 16384 * 2, false},
    {"Curtain_Rows_1x32768", Curtain(false), 1, 32768, 1, true},
    {"Curtain_Rows_32768x1", Curtain(false), 32768, 1, 0, true},
    {"Curtain_Sides_1x32768", Curtain(true), 1, 32768, 0, true},
    {"Curtain_Sides_65535x0", Curtain(true), 65535, 0, 2 * 32768, true},
    {"Curtain_Sides_65536x0", Curtain(true), 65536, 0, 0, true},
    // Split: y of the downward part steps past H = 32767 (with no step at
    // all when the left part is empty); x of the upward part steps past
    // 32767, or its bound W - 1 = 32768 fails.
    {"Split_2x32767", Split(), 2, 32767, 32768, true},
    {"Split_1x32767", Split(), 1, 32767, 0, true},
    {"Split_2x32766", Split(), 2, 32766, 2 * 32767, false},
    {"Split_32768x0", Split(), 32768, 0, 32768, true},
    {"Split_32769x0", Split(), 32769, 0, 16384, true},
};

class OverflowBoundary : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(OverflowBoundary, EndsTheRunAtOnceWithoutRestoringUnits)
{
    const OverflowCase& c = GetParam();
    std::string log;
    SpyPane src('S', c.w, c.h, log);
    SpyPane dst('D', c.w, c.h, log);
    dst.WatchPeer(src);
    src.SetScaleMode(ScaleUnit::Twips);
    dst.SetScaleMode(ScaleUnit::Twips);
    log.clear();

    if (c.overflows) {
        EXPECT_THROW(c.run(src, dst), Overflow);
        EXPECT_EQ(log, c.steps > 0 ? "S3 D3 ." : "S3 D3");
        EXPECT_EQ(src.ScaleMode(), ScaleUnit::Pixels);
        EXPECT_EQ(dst.ScaleMode(), ScaleUnit::Pixels);
    } else {
        EXPECT_NO_THROW(c.run(src, dst));
        EXPECT_EQ(log, "S3 D3 . S1 D1");
    }
    EXPECT_EQ(dst.Writes(), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Effects, OverflowBoundary, ::testing::ValuesIn(kOverflows),
                         [](const ::testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

} // namespace
} // namespace varcanza::test
