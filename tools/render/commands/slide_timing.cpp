/*
 * Turns seconds of holds and reveals into frame boundaries: boundaries_ starts at 0, then for each
 * slide gives the frame its hold ends on and, between slides, the frame the next reveal ends on.
 * With holds 2 and 3, a transition of 1 and 25 fps it holds 0, 50, 75, 150. StepsAt and
 * FittedHolds are helpers that work on numbers alone.
 */
#include "slide_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace varcanza::render {

SlideTiming::SlideTiming(std::span<const double> holds, double transition, std::int64_t fpsNum, std::int64_t fpsDen)
{
    const double fps = static_cast<double>(fpsNum) / static_cast<double>(fpsDen);
    // Sums of seconds, each turned into frames once: rounding never piles up.
    double seconds = 0;
    boundaries_.push_back(0);
    for (std::size_t i = 0; i < holds.size(); ++i) {
        seconds += holds[i];
        boundaries_.push_back(std::llround(seconds * fps));
        if (i + 1 < holds.size()) {
            seconds += transition;
            boundaries_.push_back(std::llround(seconds * fps));
        }
    }
    // The last hold ends the show; [2N - 1] is its end.
}

std::int64_t SlideTiming::StepsAt(std::int64_t frame, std::int64_t frames, std::int64_t steps, Easing easing)
{
    // With no frames to spread over, all steps are done at once.
    if (frames <= 0)
        return steps;
    // Each frame is sampled at its middle (frame + 0.5), and the clamp keeps the result from 0 to
    // `steps` whatever Ease returns.
    const double share = Ease(easing, (static_cast<double>(frame) + 0.5) / static_cast<double>(frames));
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(share * static_cast<double>(steps))), 0,
                                    steps);
}

std::vector<double> SlideTiming::FittedHolds(std::span<const double> holds, double transition, double seconds,
                                             const std::vector<bool>& fixed)
{
    if (holds.empty())
        return {};
    // Holds past the end of `fixed` count as free.
    const auto isFixed = [&](std::size_t i) { return i < fixed.size() && fixed[i]; };
    // What is left for the free holds: the target seconds less every transition and every fixed
    // hold. For holds 2, 4, 3 with the last fixed, a transition of 1 and 15 s, left is 10 and the
    // free holds become 3.333 and 6.667.
    double left = seconds - transition * static_cast<double>(holds.size() - 1);
    double total = 0;
    std::size_t free = 0;
    for (std::size_t i = 0; i < holds.size(); ++i) {
        if (isFixed(i)) {
            left -= holds[i];
        } else {
            total += holds[i];
            ++free;
        }
    }
    // Nothing is returned when the fixed parts already fill the time or no hold is free to
    // stretch.
    if (left <= 0 || free == 0)
        return {};
    std::vector<double> fitted(holds.begin(), holds.end());
    for (std::size_t i = 0; i < holds.size(); ++i) {
        if (!isFixed(i))
            fitted[i] = total > 0 ? holds[i] * left / total : left / static_cast<double>(free);
    }
    return fitted;
}

} // namespace varcanza::render
