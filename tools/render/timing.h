#pragma once

#include <cstdint>
#include <optional>

namespace varcanza::render {

// Which frames an export writes and how many pixel steps each shows.
//
// A run of S steps (every point the effect sets on the destination pane, on
// the grid or off it) is played at `fps` frames a second:
//  - paced (no duration): step j (1-based) happens at j / PacedStepsPerSecond
//    seconds, as in the window; frame k, at k / fps seconds, shows
//    min(S, floor(k * PacedStepsPerSecond / fps)) steps, and there are just
//    enough frames for the last to show all S: N = ceil(S * fps /
//    PacedStepsPerSecond) + 1 (one frame when S is 0).
//  - spread over D seconds: N = round(D * fps) frames (at least 2), frame k
//    shows floor(k * S / (N - 1)) steps: none in the first, all in the last.
// Frame k starts at round(k * 1000 / fps) milliseconds and lasts until frame
// k + 1 starts; the animation lasts round(N * 1000 / fps) milliseconds.
class FrameTiming {
public:
    FrameTiming(std::int64_t steps, int fps, std::optional<double> duration);

    std::int64_t Steps() const { return steps_; }
    std::int64_t Frames() const { return frames_; }
    int Fps() const { return fps_; }

    // The steps frame k shows, k from 0 to Frames() - 1.
    std::int64_t StepsAt(std::int64_t frame) const;
    // When frame k starts, in milliseconds; k may be Frames(), the end.
    std::int64_t StartMs(std::int64_t frame) const;

    // The number of frames --duration D at `fps` gives, before any check.
    static std::int64_t FramesFor(double duration, int fps);

private:
    std::int64_t steps_;
    int fps_;
    bool spread_;
    std::int64_t frames_;
};

} // namespace varcanza::render
