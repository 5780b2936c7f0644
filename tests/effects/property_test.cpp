// Every effect over many random sizes, options and pane units, each run
// checked as a whole by the same check as the coverage test's small sizes.

#include "effect_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace varcanza::test {
namespace {

TEST(Properties, EveryEffectOverRandomSizesAndArguments)
{
    std::mt19937 random(20261212);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto unit = [&] { return pick(0, 1) ? ScaleUnit::Pixels : ScaleUnit::Twips; };
    for (int i = 0; i < 3000; ++i) {
        // Each effect in turn; a count beyond the usual range, below 1 too
        // where the effect takes it.
        EffectRun run{EffectSettings(Catalogue[static_cast<std::size_t>(i) % Catalogue.size()].id)};
        const std::int32_t w = pick(0, 64), h = pick(0, 64);
        for (const EffectOption& option : run.effect.Info().Options())
            ASSERT_FALSE(run.effect.Set(option.name, option.kind == OptionKind::Switch ? pick(0, 1)
                                                                                  : std::max(option.min, pick(-2, 8))));
        const ScaleUnit srcUnit = unit(), dstUnit = unit();
        ASSERT_TRUE(RevealsTheSource(run, w, h, srcUnit, dstUnit));
    }
}

} // namespace
} // namespace varcanza::test
