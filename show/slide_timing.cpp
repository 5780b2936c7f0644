#include "slide_timing.h"

#include "steps_made.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace varcanza {

namespace {

// The music's beats, going on at their median interval before the first
// found (back to the show's start) and after the last.
class BeatGrid {
public:
    BeatGrid(std::span<const double> beats)
    {
        std::vector<double> intervals;
        for (std::size_t i = 1; i < beats.size(); ++i)
            intervals.push_back(beats[i] - beats[i - 1]);
        std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2),
                         intervals.end());
        period_ = intervals[intervals.size() / 2];
        const auto before = static_cast<std::int64_t>(std::floor(beats.front() / period_ + 1e-9));
        for (std::int64_t k = before; k > 0; --k)
            beats_.push_back(beats.front() - static_cast<double>(k) * period_);
        first_ = static_cast<std::int64_t>(beats_.size());
        beats_.insert(beats_.end(), beats.begin(), beats.end());
    }

    double Period() const { return period_; }
    // The index of the first beat found: bars count from it.
    std::int64_t First() const { return first_; }
    double operator[](std::int64_t k) const
    {
        const auto size = static_cast<std::int64_t>(beats_.size());
        return k < size ? beats_[static_cast<std::size_t>(k)] : beats_.back() + static_cast<double>(k - size + 1) * period_;
    }

private:
    std::vector<double> beats_;
    double period_ = 0;
    std::int64_t first_ = 0;
};

} // namespace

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

SlideTiming::SlideTiming(const BeatTimes& times, double transition, std::int64_t fpsNum, std::int64_t fpsDen)
{
    const double fps = static_cast<double>(fpsNum) / static_cast<double>(fpsDen);
    boundaries_.push_back(0);
    for (const double start : times.reveals) {
        boundaries_.push_back(std::llround(start * fps));
        boundaries_.push_back(std::llround((start + transition) * fps));
    }
    boundaries_.push_back(std::llround(times.end * fps));
}

std::optional<BeatTimes> SlideTiming::OnBeats(std::span<const SlideHold> holds, double transition,
                                              std::span<const double> beats, int unit, std::optional<double> musicEnd)
{
    const BeatGrid grid(beats);
    const std::size_t count = holds.size();
    const auto seconds = [&](const SlideHold& hold) { return hold.beats ? hold.value * grid.Period() : hold.value; };
    // The beats a reveal may start on: every beat, or the first of each bar;
    // `phase` is the first of them.
    const std::int64_t phase = grid.First() % unit;
    // A hold in beats as whole units, at least one.
    const auto units = [&](const SlideHold& hold) { return std::max<std::int64_t>(1, std::llround(hold.value / unit)) * unit; };

    // What each turn should last in seconds: the first picture's hold, then
    // each later one's reveal and hold; with the music's end, the holds
    // stretched to it.
    std::vector<double> plain;
    for (const SlideHold& hold : holds)
        plain.push_back(seconds(hold));
    if (musicEnd) {
        std::vector<bool> clips;
        for (const SlideHold& hold : holds)
            clips.push_back(hold.clip && !hold.beats);
        plain = FittedHolds(plain, transition, *musicEnd, clips);
        if (plain.empty())
            return std::nullopt;
    }
    std::vector<double> wanted;
    for (std::size_t i = 0; i < count; ++i)
        wanted.push_back(plain[i] + (i > 0 ? transition : 0.0));

    BeatTimes times;
    std::int64_t at = -1;    // the beat of the last reveal; -1: the show's start
    double cumulative = 0;   // with musicEnd: where the stretched holds put the turn's end
    // The beat that ends turn i (a reveal's start, or the show's end).
    const auto endOfTurn = [&](std::size_t i) {
        const double from = at < 0 ? 0.0 : grid[at];
        // A turn is at least its reveal, and the show's first lasts a little.
        const bool clip = holds[i].clip && !holds[i].beats;
        const double earliest = (at < 0 ? 1e-6 : from + transition - 1e-9) + (clip ? transition : 0.0);
        std::int64_t k = at < 0 ? phase : at + unit;
        while (grid[k] < earliest)
            k += unit;
        if (!musicEnd && holds[i].beats)
            return std::max(k, (at < 0 ? phase : at) + units(holds[i]));
        cumulative += wanted[i];
        const double target = musicEnd ? cumulative : from + wanted[i];
        const std::int64_t soonest = k;
        // A clip is trimmed to a beat: its last frame is not held for one.
        const double clipEnd = from + wanted[i] + 1e-9;
        while (clip ? grid[k + unit] <= clipEnd : std::abs(grid[k + unit] - target) < std::abs(grid[k] - target))
            k += unit;
        // Every reveal ends before the music does.
        while (musicEnd && k > soonest && grid[k] + transition > *musicEnd)
            k -= unit;
        return k;
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        at = endOfTurn(i);
        times.reveals.push_back(grid[at]);
    }
    if (musicEnd) {
        if (!times.reveals.empty() && times.reveals.back() + transition > *musicEnd)
            return std::nullopt;
        times.end = *musicEnd;
    } else {
        // The last picture's turn ends on a beat as well.
        times.end = grid[endOfTurn(count - 1)];
    }
    return times;
}

std::int64_t SlideTiming::StepsAt(std::int64_t frame, std::int64_t frames, std::int64_t steps, Easing easing)
{
    if (frames <= 0)
        return steps;
    // The middle of the frame's time: never the picture before or after whole.
    return StepsMade(easing, (static_cast<double>(frame) + 0.5) / static_cast<double>(frames), steps);
}

std::vector<double> SlideTiming::FittedHolds(std::span<const double> holds, double transition, double seconds,
                                             const std::vector<bool>& fixed)
{
    if (holds.empty())
        return {};
    const auto isFixed = [&](std::size_t i) { return i < fixed.size() && fixed[i]; };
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
    if (left <= 0 || free == 0)
        return {};
    std::vector<double> fitted(holds.begin(), holds.end());
    for (std::size_t i = 0; i < holds.size(); ++i) {
        if (!isFixed(i))
            fitted[i] = total > 0 ? holds[i] * left / total : left / static_cast<double>(free);
    }
    return fitted;
}

} // namespace varcanza
