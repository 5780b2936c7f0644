#include "composite.h"

#include <algorithm>
#include <cmath>

namespace varcanza {

RevealWeights::RevealWeights(const RevealMap& map, RevealMoment moment)
{
    // A crossfade fades every pixel over the whole run, whatever is asked; NaN is 0.
    const bool soft = SoftReveal(map.Fades(), moment.softness);
    const double softness = map.Fades() ? 1.0 : soft ? std::min(moment.softness, 1.0) : 0.0;
    const auto run = static_cast<double>(map.Steps());
    if (!soft || run <= 0.0) {
        // Every first step is below 2^32 - 1 (RevealMap::Never): one more is "all".
        below_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moment.steps, 0, RevealMap::Never));
        return;
    }
    // A pixel first copied at step s fades in while the front moves from s to
    // s + ramp; the front moves from 0 to the last first step + ramp over the run.
    hard_ = false;
    const double ramp = softness * run;
    const double front = static_cast<double>(std::clamp<std::int64_t>(moment.steps, 0, map.Steps()))
        * (static_cast<double>(map.LastFirstStep()) + ramp) / run;
    scale_ = 256.0 / ramp;
    offset_ = front * scale_ + 0.5;
    // Where the weight reaches 256 and 0, from the formula and then moved
    // step by step until SoftOf agrees (the weights fall as steps rise).
    constexpr std::uint64_t End = std::uint64_t{1} << 32;
    const auto near = [](double step) {
        return static_cast<std::uint64_t>(std::clamp(std::floor(step), 0.0, static_cast<double>(End)));
    };
    wholeBelow_ = near((offset_ - 256.0) / scale_);
    while (wholeBelow_ > 0 && SoftOf(static_cast<std::uint32_t>(wholeBelow_ - 1)) != 256)
        --wholeBelow_;
    while (wholeBelow_ < End && SoftOf(static_cast<std::uint32_t>(wholeBelow_)) == 256)
        ++wholeBelow_;
    noneFrom_ = std::max(near(offset_ / scale_), wholeBelow_);
    while (noneFrom_ > wholeBelow_ && SoftOf(static_cast<std::uint32_t>(noneFrom_ - 1)) == 0)
        --noneFrom_;
    while (noneFrom_ < End && SoftOf(static_cast<std::uint32_t>(noneFrom_)) != 0)
        ++noneFrom_;
}

std::uint32_t MixSeeThroughPixel(std::uint32_t lower, std::uint32_t upper, std::uint32_t weight)
{
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t lowerAlpha = lower >> 24, upperAlpha = upper >> 24;
    // The alphas weighted, in 256ths: each colour's share of the mix.
    const std::uint32_t lowerShare = lowerAlpha * keep, upperShare = upperAlpha * weight;
    const std::uint32_t total = lowerShare + upperShare;
    if (total == 0)
        return 0;
    std::uint32_t mixed = ((total + 128) >> 8) << 24;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t sum = ((lower >> (8 * c)) & 0xFFu) * lowerShare + ((upper >> (8 * c)) & 0xFFu) * upperShare;
        mixed |= ((sum + total / 2) / total) << (8 * c);
    }
    return mixed;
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
            // Most pixels are whole or untouched; only the ramp is mixed.
            const std::uint64_t whole = weights.WholeBelow(), none = weights.NoneFrom();
            const auto ramp = [&](auto mix) {
                for (std::int32_t x = area.left; x < area.right; ++x) {
                    const std::uint32_t f = first[x];
                    row[x] = f < whole ? up[x] : f >= none ? low[x] : mix(low[x], up[x], weights.SoftOf(f));
                }
            };
            if (moment.seeThrough)
                ramp(MixSeeThroughPixel);
            else
                ramp([](std::uint32_t l, std::uint32_t u, std::uint32_t w) { return MixPixel(l, u, w); });
        }
    }
}

void Composite(ConstPixelRows lower, ConstPixelRows upper, const RevealMap& map, RevealMoment moment, PixelRows out)
{
    Composite(lower, upper, map, moment, out, {0, 0, map.Width(), map.Height()});
}

} // namespace varcanza
