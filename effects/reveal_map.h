#pragma once

// The reveal map: for an effect, its options and a size, the step at which
// each pixel is first copied. The pane after k steps is exactly the lower
// picture with every pixel whose first step is below k taken from the upper
// one (a later visit copies the same pixel again and changes nothing). So a
// front end that must show any moment of a run, without playing it from the
// start, thresholds the map: scrubbing, an editor asked for any frame, a wipe
// map.

#include "catalogue.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace varcanza {

class RevealMap {
public:
    // The first step of a pixel the run never reaches.
    static constexpr std::uint32_t Never = std::numeric_limits<std::uint32_t>::max();

    RevealMap() = default;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Every step the run makes, on the grid or off it (as the pacing counts them).
    std::int64_t Steps() const { return steps_; }
    // The largest first step of a pixel the run reaches (0 when it reaches none).
    std::uint32_t LastFirstStep() const { return lastFirstStep_; }
    // Whether the run ended early in a 16-bit overflow; the map holds the
    // steps made before.
    bool Overflowed() const { return overflowed_; }
    // Whether every pixel fades in over the whole run, whatever softness a
    // frame asks for (a crossfade): every pixel reached starts at step 0.
    bool Fades() const { return fades_; }

    // Every pixel's first step (from 0, or Never), row by row.
    std::span<const std::uint32_t> FirstSteps() const { return firstSteps_; }

    // The map of a run over two panes of `width` x `height` pixels, recorded
    // from the effect's own scan (for an effect that fades, the pixels it
    // reaches, each at step 0, over the scan's steps). Throws std::length_error for a run of more
    // than 2^32 - 2 steps and std::bad_alloc when the map does not fit.
    static RevealMap Of(const EffectSettings& effect, std::int32_t width, std::int32_t height);

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int64_t steps_ = 0;
    std::uint32_t lastFirstStep_ = 0;
    bool overflowed_ = false;
    bool fades_ = false;
    std::vector<std::uint32_t> firstSteps_;
};

} // namespace varcanza
