#include "composite.h"

#include <algorithm>
#include <cmath>

namespace varcanza {

RevealWeights::RevealWeights(const RevealMap& map, RevealMoment moment)
{
    // A crossfade fades every pixel over the whole run, whatever is asked; NaN is 0.
    const double softness = map.Fades() ? 1.0 : (moment.softness > 0.0 ? std::min(moment.softness, 1.0) : 0.0);
    const auto run = static_cast<double>(map.Steps());
    if (softness <= 0.0 || run <= 0.0) {
        // Every first step is below 2^32 - 1 (RevealMap::Never): one more is "all".
        below_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moment.steps, 0, RevealMap::Never));
        return;
    }
    // A pixel first copied at step s fades in while the front moves from s to
    // s + ramp; the front moves from 0 to the last first step + ramp over the run.
    hard_ = false;
    ramp_ = softness * run;
    front_ = static_cast<double>(std::clamp<std::int64_t>(moment.steps, 0, map.Steps()))
        * (static_cast<double>(map.LastFirstStep()) + ramp_) / run;
}

std::uint32_t RevealWeights::Of(std::uint32_t firstStep) const
{
    if (hard_)
        return firstStep < below_ ? 256u : 0u;
    if (firstStep == RevealMap::Never)
        return 0;
    const double share = (front_ - static_cast<double>(firstStep)) / ramp_;
    return static_cast<std::uint32_t>(std::lround(std::clamp(share, 0.0, 1.0) * 256.0));
}

void Composite(ConstPixelRows lower, ConstPixelRows upper, const RevealMap& map, RevealMoment moment, PixelRows out,
               PixelSpan area)
{
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, map.Width());
    area.bottom = std::min(area.bottom, map.Height());
    const RevealWeights weights(map, moment);
    const std::uint32_t* firstSteps = map.FirstSteps().data();
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const std::uint32_t* low = lower.Row(y);
        const std::uint32_t* up = upper.Row(y);
        const std::uint32_t* first = firstSteps + static_cast<std::ptrdiff_t>(y) * map.Width();
        std::uint32_t* row = out.Row(y);
        if (weights.Hard()) {
            // Both pictures read and one chosen by a mask, with no branch:
            // the compiler makes it a vector loop.
            const std::uint32_t below = weights.Below();
            for (std::int32_t x = area.left; x < area.right; ++x) {
                const std::uint32_t mask = 0u - static_cast<std::uint32_t>(first[x] < below);
                row[x] = (up[x] & mask) | (low[x] & ~mask);
            }
        } else {
            for (std::int32_t x = area.left; x < area.right; ++x)
                row[x] = MixPixel(low[x], up[x], weights.Of(first[x]));
        }
    }
}

void Composite(ConstPixelRows lower, ConstPixelRows upper, const RevealMap& map, RevealMoment moment, PixelRows out)
{
    Composite(lower, upper, map, moment, out, {0, 0, map.Width(), map.Height()});
}

} // namespace varcanza
