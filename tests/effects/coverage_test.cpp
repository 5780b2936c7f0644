// How many steps each scan makes, how often it writes each grid position, and
// that the destination ends up showing exactly the source's picture.

#include "effect_cases.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace varcanza::test {
namespace {

constexpr std::int32_t kMaxSize = 9;

// Rows 0, p, 2p, ... up to H: the rows of an interlace pass.
std::int64_t RowsOfPass(std::int32_t h, std::int32_t p) { return h / p + 1; }

struct CountCase {
    Mode mode;
    std::function<std::int64_t(std::int32_t W, std::int32_t H)> onGrid;
    std::function<int(std::int32_t W, std::int32_t H, std::int32_t x, std::int32_t y)> writes;
    bool reachesColumnW; // besides row H, column W is the only place off the grid
};

std::vector<CountCase> CountCases()
{
    const auto once = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 1; };
    const auto grid = [](std::int32_t W, std::int32_t H) { return std::int64_t{W} * H; };

    std::vector<CountCase> cases = {
        {{Effect::Sweep, 0, true}, grid, once, false},
        {{Effect::Sweep, 0, false}, grid, once, false},
        {{Effect::Quadrant},
         [](std::int32_t W, std::int32_t H) { return H >= 1 ? std::int64_t{W} * H + W : 0; },
         [](std::int32_t, std::int32_t H, std::int32_t, std::int32_t y) { return y == H / 2 ? 2 : 1; }, false},
        {{Effect::Curtain, 0, true},
         [](std::int32_t W, std::int32_t H) { return W >= 1 ? std::int64_t{W} * H + H : 0; },
         [](std::int32_t W, std::int32_t, std::int32_t x, std::int32_t) { return x == W / 2 ? 2 : 1; }, true},
        {{Effect::Curtain, 0, false},
         [](std::int32_t W, std::int32_t H) { return H >= 1 ? std::int64_t{W} * H + W : 0; },
         [](std::int32_t, std::int32_t H, std::int32_t, std::int32_t y) { return y == H / 2 ? 2 : 1; }, true},
        {{Effect::Split}, grid, once, false},
    };
    for (const std::int16_t passes : {1, 2, 3, 5})
        for (const bool byRows : {true, false}) {
            // Row 0 is copied in every pass, row y in each pass whose spacing divides it.
            const auto writes = [passes](std::int32_t, std::int32_t, std::int32_t, std::int32_t y) {
                int n = 0;
                for (std::int32_t p = 1; p <= passes; ++p)
                    n += y % p == 0;
                return n;
            };
            const auto onGrid = [passes](std::int32_t W, std::int32_t H) {
                std::int64_t rows = 0;
                for (std::int32_t p = 1; p <= passes && H >= 1; ++p)
                    rows += RowsOfPass(H - 1, p);
                return W * rows;
            };
            cases.push_back({{Effect::Interlace, passes, byRows}, onGrid, writes, false});
        }
    return cases;
}

TEST(Coverage, StepCountsAndWritesPerGridPosition)
{
    for (const CountCase& c : CountCases())
        for (std::int32_t W = 0; W <= kMaxSize; ++W)
            for (std::int32_t H = 0; H <= kMaxSize; ++H) {
                SCOPED_TRACE(testing::Message() << NameOf(c.mode) << " " << W << "x" << H);
                std::map<std::pair<std::int32_t, std::int32_t>, int> count;
                std::int64_t onGrid = 0;
                const auto visits = Trace(RunOf(c.mode), W, H);
                for (const Visit& v : visits) {
                    ++count[{v.x, v.y}];
                    onGrid += v.x < W && v.y < H;
                    // No negative coordinate, nothing past row H or column W.
                    ASSERT_TRUE(v.x >= 0 && v.y >= 0 && v.y <= H && v.x <= (c.reachesColumnW ? W : W - 1))
                        << "at " << v.x << "," << v.y;
                }
                EXPECT_EQ(static_cast<std::int64_t>(visits.size()), ExpectedSteps(c.mode, W, H));
                EXPECT_EQ(onGrid, c.onGrid(W, H));
                for (std::int32_t y = 0; y < H; ++y)
                    for (std::int32_t x = 0; x < W; ++x)
                        EXPECT_EQ((count[{x, y}]), c.writes(W, H, x, y)) << "at " << x << "," << y;
            }
}

// All three bytes of every colour are set, and every pixel differs; (0, 0) is
// white, the colour whose low bytes match the invalid colour.
Colour SourceColour(std::int32_t W, std::int32_t x, std::int32_t y)
{
    return 0x00FFFFFFu - static_cast<Colour>(y * W + x) * 0x00010101u;
}

constexpr Colour kBackground = 0x00123456u;

// The destination is larger than the source: the part outside the source's
// grid keeps its own picture, and the source is never written.
TEST(Coverage, DestinationShowsTheSourceAndNothingElseChanges)
{
    for (const NamedRun& r : AllRuns())
        for (std::int32_t W = 0; W <= 6; ++W)
            for (std::int32_t H = 0; H <= 6; ++H) {
                SCOPED_TRACE(testing::Message() << r.name << " " << W << "x" << H);
                MemoryPane src(W, H);
                for (std::int32_t y = 0; y < H; ++y)
                    for (std::int32_t x = 0; x < W; ++x)
                        src.SetPixel(x, y, SourceColour(W, x, y));
                const auto srcBefore = src.Pixels();
                MemoryPane dst(W + 2, H + 3, kBackground);

                r.run(src, dst);

                for (std::int32_t y = 0; y < H + 3; ++y)
                    for (std::int32_t x = 0; x < W + 2; ++x) {
                        const Colour want = x < W && y < H ? SourceColour(W, x, y) : kBackground;
                        ASSERT_EQ(dst.Pixel(x, y), want) << "at " << x << "," << y;
                    }
                EXPECT_EQ(src.Pixels(), srcBefore);

                // A second run without a reload finds nothing to change.
                const auto dstAfterFirst = dst.Pixels();
                r.run(src, dst);
                EXPECT_EQ(dst.Pixels(), dstAfterFirst);
            }
}

} // namespace
} // namespace varcanza::test
