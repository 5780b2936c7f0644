// The steps a reveal shows at a moment of its run: floor(steps * Ease(share)),
// never lost to binary, clamped to the run.

#include "steps_made.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace varcanza;

TEST(StepsMade, AtHandStatedMoments)
{
    struct Case {
        Easing easing;
        double share;
        std::int64_t steps, made;
    };
    const Case cases[] = {
        {Easing::Linear, 0.0, 1000, 0},
        {Easing::Linear, 1.0, 1000, 1000},
        {Easing::Linear, 0.5, 1, 0},              // half a step is not yet made (not rounded up)
        {Easing::Linear, 0.5, 3, 1},
        {Easing::Linear, 13.0 / 29.0, 29'000, 13'000}, // exact, though 13/29 is not in binary
        {Easing::Linear, 13.0 / 29.0, 28'999, 12'999}, // 12999.55
        {Easing::Linear, 0.1, 1000, 100},
        {Easing::EaseIn, 0.1, 1000, 10},
        {Easing::EaseIn, 0.3, 100, 9},   // 0.09 x 100 is 8.999... in binary
        {Easing::EaseIn, 0.5, 7, 1},     // 1.75
        {Easing::EaseOut, 0.5, 3, 2},    // 2.25
        {Easing::EaseOut, 0.9, 1000, 990},
        {Easing::EaseInOut, 0.25, 7, 0}, // 0.875
        {Easing::EaseInOut, 0.75, 1000, 875},
        {Easing::Linear, -1.0, 50, 0},   // before the run: none
        {Easing::EaseOut, 2.0, 50, 50},  // after it: all
        {Easing::Linear, 0.5, 0, 0},     // a run of no steps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepsMade(c.easing, c.share, c.steps), c.made)
            << NameOf(c.easing) << " at " << c.share << " of " << c.steps;
    }
}

// Each step shows at its own moment: step j of S at share j / S, and not a
// moment before.
TEST(StepsMade, EachStepAtItsMoment)
{
    for (const std::int64_t steps : {1, 7, 1000, 397 * 264}) {
        const std::int64_t stride = steps > 1000 ? 97 : 1;
        for (std::int64_t j = 0; j <= steps; j += stride) {
            const double at = static_cast<double>(j) / static_cast<double>(steps);
            ASSERT_EQ(StepsMade(Easing::Linear, at, steps), j) << j << " of " << steps;
            if (j > 0) {
                const double before = (static_cast<double>(j) - 0.01) / static_cast<double>(steps);
                ASSERT_EQ(StepsMade(Easing::Linear, before, steps), j - 1) << j << " of " << steps;
            }
        }
    }
}

} // namespace
