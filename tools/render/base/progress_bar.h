#pragma once

// The progress bar on stderr and the line it draws.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QJsonObject;

namespace varcanza::render {

// The progress line for `done` of `total` frames after `elapsed` seconds, at
// most `columns` - 1 characters wide (so that the terminal never wraps it):
// "export [#####-----]  50%  30/60  0:02 elapsed, 0:02 left", named after the
// subcommand that writes. What does not
// fit goes, the least needed first: the frames, the elapsed time, the time
// left, the bar. The time left is guessed from the pace so far, once there is one.
std::string ProgressLine(std::int64_t done, std::int64_t total, double elapsed, int columns,
                         std::string_view command = "export");

// `object` as one line of compact JSON, with its newline.
std::string JsonLine(const QJsonObject& object);
// The progress as a machine reads it: {"frame": N, "frames": T,
// "seconds_left": S}, S guessed from the pace so far (null before there is one).
std::string JsonProgressLine(std::int64_t done, std::int64_t total, double elapsed);

// A progress bar on stderr, redrawn in place as the frames are written, at
// most ten times a second; or, for a machine, a JsonProgressLine on stderr
// at the first frame, about once a second, and at the last.
class ProgressBar final {
public:
    // A bar that is not shown draws nothing.
    ProgressBar(bool shown, std::int64_t frames, std::string command = "export", bool json = false);

    void Update(std::int64_t done);
    // Ends the bar's line, if one was drawn.
    void End();

private:
    using Clock = std::chrono::steady_clock;

    bool shown_;
    bool json_;
    std::int64_t frames_;
    std::string command_;
    Clock::time_point start_;
    std::optional<Clock::time_point> drawn_; // when the bar was last drawn
    int width_ = 0;                          // the last line's, to clear what it leaves
};

} // namespace varcanza::render
