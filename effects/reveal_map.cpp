/*
 * Records a reveal map by playing the effect once over two panes that hold no picture. The source
 * is a TracePane. The destination is a FirstStepPane that numbers every PSet and writes each
 * pixel's first number into the map's vector through a raw pointer. That vector is sized before
 * the pane is built and is not resized while the pane lives, so the pointer stays valid. After the
 * run, fading effects have their first steps flattened to 0, and the largest first step is
 * collected.
 */
#include "reveal_map.h"

#include "memory_pane.h"

#include <algorithm>
#include <stdexcept>

namespace varcanza {

namespace {

// A destination pane that holds no picture: it numbers the points set on it
// and keeps, for each pixel, the number of the first.
class FirstStepPane final : public SurfacePane {
public:
    FirstStepPane(std::int32_t width, std::int32_t height, std::vector<std::uint32_t>& firstSteps)
        : scanline_(static_cast<std::size_t>(std::max(width, 0))), firstSteps_(firstSteps.data()), width_(width),
          height_(height)
    {
        Attach({scanline_.data(), width, height, 0});
    }

    void PSet(float x, float y, Colour colour)
    {
        // The step is numbered before the grid and colour test, so points off the grid still
        // count, as TracePane counts them.
        const std::int64_t step = steps_++;
        const Point p = ToPixel(x, y);
        if (colour == InvalidColour || static_cast<std::uint32_t>(p.x) >= static_cast<std::uint32_t>(width_)
            || static_cast<std::uint32_t>(p.y) >= static_cast<std::uint32_t>(height_))
            return;
        // Never is kept for unreached pixels, so a step numbered Never or above cannot be stored.
        if (step >= static_cast<std::int64_t>(RevealMap::Never))
            throw std::length_error("the run has too many steps for a reveal map");
        std::uint32_t& first = firstSteps_[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width_)
                                           + static_cast<std::size_t>(p.x)];
        // Only the first visit is kept; a later one copies the same pixel again.
        if (first == RevealMap::Never)
            first = static_cast<std::uint32_t>(step);
    }

    std::int64_t Steps() const { return steps_; }

private:
    std::vector<std::uint32_t> scanline_;
    std::uint32_t* firstSteps_;
    std::int32_t width_;
    std::int32_t height_;
    std::int64_t steps_ = 0;
};

} // namespace

RevealMap RevealMap::Of(const EffectSettings& effect, std::int32_t width, std::int32_t height)
{
    RevealMap map;
    map.width_ = std::max(width, 0);
    map.height_ = std::max(height, 0);
    map.firstSteps_.assign(static_cast<std::size_t>(map.width_) * static_cast<std::size_t>(map.height_), Never);
    TracePane source(width, height);
    FirstStepPane destination(width, height, map.firstSteps_);
    try {
        PlayEffect(effect, source, destination);
    } catch (const Overflow&) {
        map.overflowed_ = true;
    }
    map.steps_ = destination.Steps();
    map.fades_ = effect.Info().fades;
    // For a fading effect every reached pixel becomes step 0, which leaves lastFirstStep_ at 0.
    for (std::uint32_t& first : map.firstSteps_) {
        if (first != Never && map.fades_)
            first = 0;
        if (first != Never)
            map.lastFirstStep_ = std::max(map.lastFirstStep_, first);
    }
    return map;
}

} // namespace varcanza
