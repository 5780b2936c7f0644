// How many steps each scan makes, how often it writes each grid position, and
// that every run, over the small sizes, reveals the source and nothing else.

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
    EffectRun run;
    std::function<std::int64_t(std::int32_t W, std::int32_t H)> onGrid;
    std::function<int(std::int32_t W, std::int32_t H, std::int32_t x, std::int32_t y)> writes;
    bool reachesColumnW; // besides row H, column W is the only place off the grid
};

std::vector<CountCase> CountCases()
{
    const auto once = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 1; };
    const auto grid = [](std::int32_t W, std::int32_t H) { return std::int64_t{W} * H; };

    std::vector<CountCase> cases = {
        {Sweep(true), grid, once, false},
        {Sweep(false), grid, once, false},
        {Quadrant(),
         [](std::int32_t W, std::int32_t H) { return H >= 1 ? std::int64_t{W} * H + W : 0; },
         [](std::int32_t, std::int32_t H, std::int32_t, std::int32_t y) { return y == H / 2 ? 2 : 1; }, false},
        {Curtain(true),
         [](std::int32_t W, std::int32_t H) { return W >= 1 ? std::int64_t{W} * H + H : 0; },
         [](std::int32_t W, std::int32_t, std::int32_t x, std::int32_t) { return x == W / 2 ? 2 : 1; }, true},
        {Curtain(false),
         [](std::int32_t W, std::int32_t H) { return H >= 1 ? std::int64_t{W} * H + W : 0; },
         [](std::int32_t, std::int32_t H, std::int32_t, std::int32_t y) { return y == H / 2 ? 2 : 1; }, true},
        {Split(), grid, once, false},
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
            cases.push_back({Interlace(passes, byRows), onGrid, writes, false});
        }
    return cases;
}

TEST(Coverage, StepCountsAndWritesPerGridPosition)
{
    for (const CountCase& c : CountCases())
        for (std::int32_t W = 0; W <= kMaxSize; ++W)
            for (std::int32_t H = 0; H <= kMaxSize; ++H) {
                SCOPED_TRACE(testing::Message() << NameOf(c.run) << " " << W << "x" << H);
                std::map<std::pair<std::int32_t, std::int32_t>, int> count;
                std::int64_t onGrid = 0;
                const auto visits = Trace(c.run, W, H);
                for (const Visit& v : visits) {
                    ++count[{v.x, v.y}];
                    onGrid += v.x < W && v.y < H;
                    // No negative coordinate, nothing past row H or column W.
                    ASSERT_TRUE(v.x >= 0 && v.y >= 0 && v.y <= H && v.x <= (c.reachesColumnW ? W : W - 1))
                        << "at " << v.x << "," << v.y;
                }
                EXPECT_EQ(static_cast<std::int64_t>(visits.size()), ExpectedSteps(c.run, W, H));
                EXPECT_EQ(onGrid, c.onGrid(W, H));
                for (std::int32_t y = 0; y < H; ++y)
                    for (std::int32_t x = 0; x < W; ++x)
                        EXPECT_EQ((count[{x, y}]), c.writes(W, H, x, y)) << "at " << x << "," << y;
            }
}

// Every run over the small sizes where the loops start or end oddly; the
// random sizes and units are the property test's.
TEST(Coverage, DestinationShowsTheSourceAndNothingElseChanges)
{
    for (const NamedRun& r : AllRuns())
        for (std::int32_t W = 0; W <= 6; ++W)
            for (std::int32_t H = 0; H <= 6; ++H)
                EXPECT_TRUE(RevealsTheSource(r.run, W, H));
}

} // namespace
} // namespace varcanza::test
