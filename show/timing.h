#pragma once

// Frame timing: frame rates as fractions, when a frame starts in
// milliseconds, and which frames an export writes with how many steps each.

#include "easing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varcanza {

// Frames a second as a fraction, num / den in lowest terms: video's 29.97 is
// 30000/1001, which no decimal holds exactly.
struct FrameRate {
    std::int64_t num = 30;
    std::int64_t den = 1;

    constexpr FrameRate(std::int64_t frames = 30, std::int64_t seconds = 1) : num(frames), den(seconds) {}

    // "30", "49/2", "30000/1001".
    std::string Text() const;

    friend constexpr bool operator==(const FrameRate&, const FrameRate&) = default;
};

inline constexpr std::int64_t MinFps = 1;
inline constexpr std::int64_t MaxFps = 1000;
// The most frames a command writes, and the longest time a command line may give, in seconds.
inline constexpr std::int64_t MaxFrames = 100'000;
inline constexpr double MaxDuration = 86'400.0;

// When frame k of a steady `fps` starts: round(k * 1000 * den / num)
// milliseconds, halves up. Every writer's frame lasts from its start to the
// next one's, so that durations never drift from the frame count.
std::int64_t FrameStartMs(std::int64_t frame, FrameRate fps);

// Reads a rate from 1 to 1000 frames a second: a whole number ("30"), a
// decimal of up to three places ("24.5" is 49/2), or a fraction
// ("30000/1001"). A decimal of two or three places that is N x 1000/1001
// rounded, for a whole N, is that fraction, as video means it: "29.97" is
// 30000/1001, "23.976" is 24000/1001, "59.94" is 60000/1001.
std::optional<FrameRate> ParseFrameRate(std::string_view text);

// Which frames an export writes and how many pixel steps each shows.
//
// A run of S steps (every point the effect sets on the destination pane, on
// the grid or off it) is played at `fps` = num / den frames a second:
//  - paced (no duration): step j (1-based) happens at j / PacedStepsPerSecond
//    seconds, as in the window; frame k, at k * den / num seconds, shows
//    min(S, floor(k * den * PacedStepsPerSecond / num)) steps, and there are
//    just enough frames for the last to show all S: N = ceil(S * num /
//    (den * PacedStepsPerSecond)) + 1 (one frame when S is 0).
//  - spread over D seconds: N = round(D * num / den) frames (at least 2);
//    frame k shows round(Ease(k / (N - 1)) * S) steps: none in the first, all
//    in the last (linear: exactly floor(k * S / (N - 1))).
// Frame k starts at FrameStartMs(k) and lasts until frame k + 1 starts. A
// hold of H seconds keeps the last frame for round(H * num / den) frames
// more: the animation lasts until frame N + HeldFrames() would start.
class FrameTiming {
public:
    FrameTiming(std::int64_t steps, FrameRate fps, std::optional<double> duration, Easing easing = Easing::Linear,
                double hold = 0.0);

    std::int64_t Steps() const { return steps_; }
    // The frames of the run, the last showing every step.
    std::int64_t Frames() const { return frames_; }
    // The frames after the run that show it finished.
    std::int64_t HeldFrames() const { return held_; }

    // The steps frame k shows, k from 0 to Frames() - 1.
    std::int64_t StepsAt(std::int64_t frame) const;
    // When frame k starts, in milliseconds; k may be Frames(), the end.
    std::int64_t StartMs(std::int64_t frame) const;

    // The number of frames --duration D at `fps` gives, before any check.
    static std::int64_t FramesFor(double duration, FrameRate fps);

private:
    std::int64_t steps_;
    FrameRate fps_;
    std::optional<Easing> spread_; // how the steps spread over the duration, if one is given
    std::int64_t frames_;
    std::int64_t held_;
};

} // namespace varcanza
