/*
 * Works out how many frames an export has and how many steps each shows, paced or spread over a
 * duration.
 */
#include "timing.h"

#include "pacing.h"

#include <algorithm>
#include <cmath>

namespace varcanza::render {

FrameTiming::FrameTiming(std::int64_t steps, int fps, std::optional<double> duration)
    : steps_(std::max<std::int64_t>(steps, 0)), fps_(std::max(fps, 1)), spread_(duration.has_value())
{
    if (spread_) {
        // At least 2 frames, so StepsAt never divides by zero and the first frame can show none
        // while the last shows all.
        frames_ = std::max<std::int64_t>(FramesFor(*duration, fps_), 2);
    } else {
        const std::int64_t scaled = steps_ * fps_;
        // Integer ceiling plus one; with no steps this gives (0 + P - 1) / P + 1 = 1 frame.
        frames_ = (scaled + PacedStepsPerSecond - 1) / PacedStepsPerSecond + 1;
    }
}

std::int64_t FrameTiming::FramesFor(double duration, int fps)
{
    return std::llround(duration * fps);
}

std::int64_t FrameTiming::StepsAt(std::int64_t frame) const
{
    frame = std::clamp<std::int64_t>(frame, 0, frames_ - 1);
    if (spread_)
        return frame * steps_ / (frames_ - 1);
    return std::min(steps_, frame * PacedStepsPerSecond / fps_);
}

std::int64_t FrameTiming::StartMs(std::int64_t frame) const
{
    // round(frame * 1000 / fps), halves up
    return (frame * 2000 + fps_) / (2 * fps_);
}

} // namespace varcanza::render
