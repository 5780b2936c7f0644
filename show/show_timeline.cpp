/*
 * Answers, for any frame, which slide is shown, which comes in and how many steps of the reveal
 * have run. A show's timeline keeps each hold as a start and end boundary, the gap to the next
 * pair being a reveal; a pair's timeline is one reveal from slide 0 to 1 with a hold after.
 */
#include "show_timeline.h"

#include <algorithm>
#include <utility>

namespace varcanza {

ShowTimeline::ShowTimeline(const SlideTiming& timing, std::vector<std::int64_t> revealSteps, Easing easing)
    : revealSteps_(std::move(revealSteps)), easing_(easing)
{
    for (int i = 0; i < timing.Pictures(); ++i) {
        boundaries_.push_back(timing.HoldStart(i));
        boundaries_.push_back(i + 1 < timing.Pictures() ? timing.RevealStart(i) : timing.Frames());
    }
    // One step count per reveal: extra counts are dropped, missing ones are 0.
    revealSteps_.resize(boundaries_.size() / 2 - 1);
}

// Slide 0's hold is empty at 0, the reveal spans [0, Frames()), and slide 1 is held after it.
ShowTimeline::ShowTimeline(const FrameTiming& timing)
    : boundaries_{0, 0, timing.Frames(), timing.Frames() + timing.HeldFrames()}, revealSteps_{timing.Steps()},
      pair_(timing)
{
}

SlideMoment ShowTimeline::MomentOf(int slide, std::int64_t frame) const
{
    const std::int64_t start = pair_ || slide == 0 ? 0 : HoldEnd(slide - 1);
    const std::int64_t end = pair_ || slide + 1 == Slides() ? Frames() : HoldStart(slide + 1);
    // Share through the slide's whole span at frame centres: span [100, 200) and frame 100 give
    // 0.005.
    const double share
        = end > start ? (static_cast<double>(frame - start) + 0.5) / static_cast<double>(end - start) : 0.0;
    return {slide, share, frame - HoldStart(slide), HoldEnd(slide) - HoldStart(slide)};
}

ShowMoment ShowTimeline::At(std::int64_t frame) const
{
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(Frames() - 1, 0));
    if (pair_) // the hold shows the run's end, as its last frame does
        return {MomentOf(0, frame), MomentOf(1, frame), pair_->StepsAt(std::min(frame, pair_->Frames() - 1))};
    // The last boundary at or before the frame: a hold (even) or a reveal (odd).
    const auto after = std::upper_bound(boundaries_.begin(), boundaries_.end() - 1, frame);
    // The last boundary is left out so later frames stay in the last hold; boundaries 0, 50, 80
    // and frame 60 give index 1, slide 0's reveal, 10 frames into 30.
    const auto index = static_cast<std::size_t>(after - boundaries_.begin()) - 1;
    const int slide = static_cast<int>(index / 2);
    if (index % 2 == 0 || slide + 1 >= Slides())
        return {MomentOf(slide, frame), std::nullopt, 0};
    const std::int64_t revealFrame = frame - HoldEnd(slide);
    const std::int64_t frames = HoldStart(slide + 1) - HoldEnd(slide);
    const std::int64_t steps = SlideTiming::StepsAt(revealFrame, frames, revealSteps_[std::size_t(slide)], easing_);
    return {MomentOf(slide, frame), MomentOf(slide + 1, frame), steps};
}

double ShowTimeline::SlideOverlayOpacity(int slide, std::int64_t frame) const
{
    // Over the first half of a reveal (from frame `from`, `frames` long) a
    // fade falls from 1 to 0; over the second it rises from 0 to 1.
    const auto half = [](std::int64_t at, std::int64_t from, std::int64_t frames, bool rising) {
        // A 10-frame reveal from frame 100: frame 104 has share 0.45, falling to 0.1; frame 105
        // rises to 0.1.
        const double share = (static_cast<double>(at - from) + 0.5) / static_cast<double>(frames);
        return rising ? std::clamp(2 * share - 1, 0.0, 1.0) : std::clamp(1 - 2 * share, 0.0, 1.0);
    };
    if (slide < 0 || slide >= Slides())
        return 0;
    if (slide > 0 && frame < HoldStart(slide)) {
        const std::int64_t from = HoldEnd(slide - 1);
        return frame < from ? 0.0 : half(frame, from, HoldStart(slide) - from, true);
    }
    if (frame < HoldEnd(slide) || slide + 1 == Slides())
        return frame < Frames() ? 1.0 : 0.0;
    const std::int64_t to = HoldStart(slide + 1);
    return frame >= to ? 0.0 : half(frame, HoldEnd(slide), to - HoldEnd(slide), false);
}

} // namespace varcanza
