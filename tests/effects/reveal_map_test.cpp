// The reveal map against the effects themselves: thresholded at k, it is the
// pane after k steps of the run, for random sizes, options and k.

#include "effect_cases.h"
#include "reveal_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace varcanza::test {
namespace {

constexpr Colour Lower = 0x00102030u;
Colour UpperAt(std::int32_t x, std::int32_t y) { return static_cast<Colour>(0x00800000u | y << 8 | x); }

EffectSettings RandomSettings(std::mt19937& random)
{
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    EffectSettings settings(Catalogue[static_cast<std::size_t>(pick(0, Catalogue.size() - 1))].id);
    for (const EffectOption& option : settings.Info().Options())
        settings.Set(option.name, option.kind == OptionKind::Switch ? pick(0, 1) : pick(-1, 9));
    return settings;
}

TEST(RevealMap, ThresholdedAtKIsThePaneAfterKSteps)
{
    std::mt19937 random(20261213);
    const auto pick = [&random](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    for (int round = 0; round < 600; ++round) {
        const EffectSettings effect = RandomSettings(random);
        const auto w = static_cast<std::int32_t>(pick(0, 40)), h = static_cast<std::int32_t>(pick(0, 40));
        const RevealMap map = RevealMap::Of(effect, w, h);
        ASSERT_EQ(map.Steps(), CountSteps(w, h, [&](auto& Src, auto& Dst) { PlayEffect(effect, Src, Dst); }))
            << effect.Describe() << ' ' << w << 'x' << h;
        if (effect.Info().fades) {
            // Every pixel together: at step 0, to fade over the whole run.
            ASSERT_TRUE(map.Fades());
            ASSERT_TRUE(std::all_of(map.FirstSteps().begin(), map.FirstSteps().end(),
                                    [](std::uint32_t first) { return first == 0; }));
            continue;
        }
        ASSERT_FALSE(map.Fades());

        for (const std::int64_t k : {std::int64_t{0}, pick(0, map.Steps()), pick(0, map.Steps()), map.Steps()}) {
            SCOPED_TRACE(testing::Message() << effect.Describe() << ' ' << w << 'x' << h << " after " << k);
            MemoryPane upper(w, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    upper.SetPixel(x, y, UpperAt(x, y));
            CountingPane lower(w, h, Lower, ScaleUnit::Pixels, k);
            try {
                PlayEffect(effect, upper, lower);
            } catch (const CountingPane::StepLimit&) {
            }
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(lower.Memory().Pixel(x, y), FirstStep(map, x, y) < k ? UpperAt(x, y) : Lower)
                        << "at " << x << ',' << y;
        }
    }
}

TEST(RevealMap, FirstStepsOfASmallSweepAndCurtain)
{
    // Rows from the top, each from the left.
    const RevealMap sweep = RevealMap::Of(EffectSettings(EffectId::Sweep), 3, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(sweep.FirstSteps().begin(), sweep.FirstSteps().end()),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(sweep.Steps(), 9); // row 2, below the grid, is visited too

    // Columns 0 and 2 (its mirror) side by side, each from the row below the
    // grid up; then the middle column, twice a position.
    const RevealMap curtain = RevealMap::Of(EffectSettings(EffectId::Curtain), 3, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(curtain.FirstSteps().begin(), curtain.FirstSteps().end()),
              (std::vector<std::uint32_t>{4, 10, 5, 2, 8, 3}));
    EXPECT_EQ(curtain.Steps(), 12);
}

TEST(RevealMap, FirstStepsOfASmallDissolveAndCrossfade)
{
    // Each pixel's place in the dissolve's order (2,1 0,1 0,0 1,0 1,1 2,0).
    const RevealMap dissolve = RevealMap::Of(EffectSettings(EffectId::Dissolve), 3, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(dissolve.FirstSteps().begin(), dissolve.FirstSteps().end()),
              (std::vector<std::uint32_t>{2, 3, 5, 1, 4, 0}));
    EXPECT_EQ(dissolve.Steps(), 6);
    EXPECT_FALSE(dissolve.Fades());

    // Every pixel at once, fading over the scan's six steps.
    const RevealMap crossfade = RevealMap::Of(EffectSettings(EffectId::Crossfade), 3, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(crossfade.FirstSteps().begin(), crossfade.FirstSteps().end()),
              (std::vector<std::uint32_t>(6, 0)));
    EXPECT_EQ(crossfade.Steps(), 6);
    EXPECT_EQ(crossfade.LastFirstStep(), 0u);
    EXPECT_TRUE(crossfade.Fades());
}

TEST(RevealMap, AnOverflowKeepsTheStepsMadeBefore)
{
    // A sweep of 32767 rows visits the row below the grid, 32767, and then
    // its 16-bit row counter overflows; a split's second half never starts.
    const RevealMap sweep = RevealMap::Of(EffectSettings(EffectId::Sweep), 1, 32767);
    EXPECT_TRUE(sweep.Overflowed());
    EXPECT_EQ(sweep.Steps(), 32768);
    EXPECT_EQ(FirstStep(sweep, 0, 32766), 32766u);

    const RevealMap split = RevealMap::Of(EffectSettings(EffectId::Split), 2, 32767);
    EXPECT_TRUE(split.Overflowed());
    EXPECT_EQ(FirstStep(split, 0, 32766), 32766u);
    EXPECT_EQ(FirstStep(split, 1, 0), RevealMap::Never);
}

} // namespace
} // namespace varcanza::test
