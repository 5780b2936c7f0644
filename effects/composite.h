#pragma once

// The one step that draws a frame of a reveal: the lower picture with every
// pixel the run has reached taken from the upper one, or, when the reveal is
// soft, faded in over a share of the run after the pixel's own step.

#include "reveal_map.h"

#include <cstddef>
#include <cstdint>

namespace varcanza {

// Which moment of a run a frame shows: `steps` of the map's Steps() made,
// each pixel fading in over `softness` (0 to 1) of the run after its own
// step. Softness 0 is the exact pane after `steps` steps; when soft, the run's
// steps are spread so that the last pixel is whole when the run ends. A map
// that fades (RevealMap::Fades) is drawn at softness 1, whatever is asked. A map
// that overflowed holds the steps made before the overflow, and its end shows
// just those. `seeThrough`: the pictures' fourth byte is a straight alpha
// (RGBA8888), and a pixel between the two is mixed as premultiplied colour,
// so that a colour keeps its own level whatever the other pixel's alpha.
struct RevealMoment {
    std::int64_t steps = 0;
    double softness = 0.0;
    bool seeThrough = false;
};

// Whether a reveal is drawn soft (each pixel faded in over a ramp) rather
// than as the hard pane after its steps: always for a map that fades, else
// at a softness above 0 (NaN is 0).
constexpr bool SoftReveal(bool fades, double softness) { return fades || softness > 0.0; }

// Pixels as 32-bit words (any byte order: each byte is mixed on its own),
// `stride` words from one row to the next.
struct ConstPixelRows {
    const std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    const std::uint32_t* Row(std::int32_t y) const { return pixels + y * stride; }
};
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint32_t* Row(std::int32_t y) const { return pixels + y * stride; }
    operator ConstPixelRows() const { return {pixels, stride}; }
};

// A rectangle of the frame: columns [left, right), rows [top, bottom).
struct PixelSpan {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// How much of the upper picture each pixel shows at one moment, as a weight
// from 0 (the lower picture) to 256 (the upper one).
class RevealWeights {
public:
    RevealWeights(const RevealMap& map, RevealMoment moment);

    // Whether every weight is 0 or 256: the frame is a plain threshold.
    bool Hard() const { return hard_; }
    // When hard: a pixel shows the upper picture when its first step is below this.
    std::uint32_t Below() const { return below_; }
    // The weight of a pixel whose first step is `firstStep`.
    std::uint32_t Of(std::uint32_t firstStep) const
    {
        if (hard_)
            return firstStep < below_ ? 256u : 0u;
        return SoftOf(firstStep);
    }
    // When soft: 256 x clamp((front - firstStep) / ramp), rounded to the
    // nearest; 0 for a pixel the run never reaches.
    std::uint32_t SoftOf(std::uint32_t firstStep) const
    {
        const double v = offset_ - static_cast<double>(firstStep) * scale_;
        const std::uint32_t weight = v <= 0.0 ? 0u : v >= 256.0 ? 256u : static_cast<std::uint32_t>(v);
        return firstStep == RevealMap::Never ? 0u : weight;
    }

    // When soft: a pixel whose first step is below WholeBelow() has weight
    // 256, one at or after NoneFrom() weight 0; SoftOf says the same.
    std::uint64_t WholeBelow() const { return wholeBelow_; }
    std::uint64_t NoneFrom() const { return noneFrom_; }

private:
    bool hard_ = true;
    std::uint32_t below_ = 0;
    std::uint64_t wholeBelow_ = 0;
    std::uint64_t noneFrom_ = 0;
    // Soft: the weight is offset - firstStep x scale, clamped to 0 ... 256,
    // where scale = 256 / ramp and offset = front x scale + 1/2 (to round).
    double scale_ = 0.0;
    double offset_ = 0.0;
};

// Writes `area` of the frame at `moment` into `out`; `lower`, `upper` and
// `out` are the map's size. One pass over the area's pixels.
void Composite(ConstPixelRows lower, ConstPixelRows upper, const RevealMap& map, RevealMoment moment, PixelRows out,
               PixelSpan area);
// The whole frame.
void Composite(ConstPixelRows lower, ConstPixelRows upper, const RevealMap& map, RevealMoment moment, PixelRows out);

// Two RGBA8888 pixels of straight alpha mixed by `weight` (0 to 256) as
// premultiplied colour: the alpha is the alphas' mix, each colour the
// alpha-weighted mix of the two, rounded once (so that two pixels of one
// colour give exactly that colour); transparent black where both are clear.
std::uint32_t MixSeeThroughPixel(std::uint32_t lower, std::uint32_t upper, std::uint32_t weight);

// Each byte of `lower` and `upper` mixed by `weight` (0 to 256).
constexpr std::uint32_t MixPixel(std::uint32_t lower, std::uint32_t upper, std::uint32_t weight)
{
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t evenBytes
        = (((lower & 0x00FF00FFu) * keep + (upper & 0x00FF00FFu) * weight + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t oddBytes
        = ((((lower >> 8) & 0x00FF00FFu) * keep + ((upper >> 8) & 0x00FF00FFu) * weight + 0x00800080u) >> 8)
        & 0x00FF00FFu;
    return evenBytes | (oddBytes << 8);
}

} // namespace varcanza
