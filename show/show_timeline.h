#pragma once

// ShowTimeline: what frame n of a show is made of, as a pure function of n:
// the slide or the two slides it shows, where each is in its time on screen,
// the reveal's steps, and how strongly each slide's words show.

#include "easing.h"
#include "slide_timing.h"
#include "timing.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varcanza {

// Where a slide is at a frame.
struct SlideMoment {
    int slide = 0;
    // The middle of the frame, as a share of the slide's time on screen
    // (from the start of the reveal that brings it in to the end of the one
    // that takes it away), 0 to 1: what its motion follows.
    double share = 0;
    // Frames since its hold began: negative in the reveal that brings it in,
    // `held` or more in the one that takes it away.
    std::int64_t holdFrame = 0;
    // The frames of its hold.
    std::int64_t held = 0;
};

// What one frame shows: `shown` alone, or, in a reveal, `shown` being
// covered by `coming` after `steps` steps of the reveal's map.
struct ShowMoment {
    SlideMoment shown;
    std::optional<SlideMoment> coming;
    std::int64_t steps = 0;
};

class ShowTimeline {
public:
    // A show: holds and reveals where `timing` puts them, reveal i (from 0)
    // bringing in slide i + 1 over revealSteps[i] steps, frame j of a reveal
    // of n frames showing SlideTiming::StepsAt(j, n, steps, easing).
    ShowTimeline(const SlideTiming& timing, std::vector<std::int64_t> revealSteps, Easing easing);
    // A pair: the reveal's frames as `timing` gives them (none of its steps
    // in the first, all in the last), then its held frames, which show the
    // run's end; both pictures' time on screen is the whole animation, hold
    // included.
    explicit ShowTimeline(const FrameTiming& timing);

    std::int64_t Frames() const { return boundaries_.back(); }
    int Slides() const { return static_cast<int>(boundaries_.size() / 2); }
    std::int64_t HoldStart(int slide) const { return boundaries_[2 * std::size_t(slide)]; }
    // The first frame of the reveal after the slide's hold (the show's end for the last).
    std::int64_t HoldEnd(int slide) const { return boundaries_[2 * std::size_t(slide) + 1]; }

    // Frame n (clamped to the show).
    ShowMoment At(std::int64_t frame) const;

    // How strongly the words of `slide` show at `frame`, from 0 to 1: fully
    // while it is held (and from the first frame for the first slide), rising
    // over the second half of the reveal that brings it in, falling over the
    // first half of the one that takes it away, so that two slides' words
    // never show together. Each half's frames take the middle of the frame.
    double SlideOverlayOpacity(int slide, std::int64_t frame) const;

private:
    SlideMoment MomentOf(int slide, std::int64_t frame) const;

    // Frame numbers: hold 0 starts at [0] = 0, reveal 0 at [1], hold 1 at
    // [2], ..., and the show ends at the last.
    std::vector<std::int64_t> boundaries_;
    std::vector<std::int64_t> revealSteps_;
    Easing easing_ = Easing::Linear;
    std::optional<FrameTiming> pair_; // a pair's own steps and time on screen
};

} // namespace varcanza
