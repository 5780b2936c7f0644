#pragma once

// SlideTiming: where a slideshow's holds and reveals fall, in frames, and
// the steps a reveal's frame shows.
//
// The show lasts sum(hold) + (N - 1) * transition seconds. Each boundary
// between a hold and a reveal falls on the frame nearest its time (the
// seconds summed, then rounded once), so the parts always add up to the
// whole. Frame j of a reveal of n frames shows floor(S * Ease((j + 1/2) / n))
// of its S steps: never the picture before or after whole, and symmetric.

#include "easing.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varcanza {

// How long a picture is on screen: seconds, or in a show cut on the beat, beats.
struct SlideHold {
    double value = 0;
    bool beats = false;
    bool clip = false; // a clip's own length (in seconds), which a show cut on the beat trims to a beat
};

// A show cut on the music's beats: reveal i (from 0) starts at reveals[i]
// seconds; the show ends at `end`.
struct BeatTimes {
    std::vector<double> reveals;
    double end = 0;
};

class SlideTiming {
public:
    // holds: one per picture, in seconds (at least one picture); fps as a fraction.
    SlideTiming(std::span<const double> holds, double transition, std::int64_t fpsNum, std::int64_t fpsDen);
    // Reveals that start at given times (rising, each at least `transition`
    // after the one before, the last that much before the end): each on the
    // frame nearest its time, within half a frame.
    SlideTiming(const BeatTimes& times, double transition, std::int64_t fpsNum, std::int64_t fpsDen);

    std::int64_t Frames() const { return boundaries_.back(); }
    int Pictures() const { return static_cast<int>(boundaries_.size() / 2); }

    // The first frame of picture i's hold and of the reveal after it (i < N - 1).
    std::int64_t HoldStart(int picture) const { return boundaries_[2 * static_cast<std::size_t>(picture)]; }
    std::int64_t RevealStart(int picture) const { return boundaries_[2 * static_cast<std::size_t>(picture) + 1]; }

    // The steps a reveal's frame shows, of `steps`, with the pace shaped by `easing`.
    static std::int64_t StepsAt(std::int64_t frame, std::int64_t frames, std::int64_t steps, Easing easing);

    // The holds stretched (each by the same factor) so that the show lasts
    // `seconds`; all equal when they add up to nothing. A hold marked in
    // `fixed` (a clip's, which lasts what the clip does) is kept as it is and
    // the others share what is left. Empty when the reveals and the fixed
    // holds alone last as long or longer, or when every hold is fixed.
    static std::vector<double> FittedHolds(std::span<const double> holds, double transition, double seconds,
                                           const std::vector<bool>& fixed = {});

    // The show cut on `beats` (the music's, rising, at least two, steady):
    // each reveal starts on a beat, `unit` beats (1, or 4 for bars) counted
    // from the first found being the steps it may take. A picture's turn,
    // from the start of the reveal that brings it in (the show's start for
    // the first) to the start of the next, is a whole number of units, as
    // near as the beats allow to its hold plus the transition (the first
    // picture's, its hold alone), and never shorter than the transition;
    // a hold in beats is that many beats, rounded to whole units. A clip's
    // turn ends on the last unit before the clip does, its hold at least a
    // transition long, and fitting to the music leaves it as it is. Before the
    // first beat found and after the last, the beat goes on at the median
    // interval. The show ends on a beat too, or with `musicEnd` at the
    // music's end: then every reveal starts on the beat nearest where the
    // holds, stretched as FittedHolds does, would put it. Empty when the
    // reveals do not fit before musicEnd.
    static std::optional<BeatTimes> OnBeats(std::span<const SlideHold> holds, double transition,
                                            std::span<const double> beats, int unit,
                                            std::optional<double> musicEnd);

private:
    // Frame numbers: hold 0 starts at [0] = 0, reveal 0 at [1], hold 1 at
    // [2], ..., and the show ends at the last.
    std::vector<std::int64_t> boundaries_;
};

} // namespace varcanza
