#pragma once

#include <cstdint>

namespace varcanza::render {

// A progress bar on stderr, redrawn in place: the percentage and the frames written.
class ProgressBar final {
public:
    // A bar that is not shown draws nothing.
    ProgressBar(bool shown, std::int64_t frames) : shown_(shown), frames_(frames) {}

    void Update(std::int64_t done);
    // Ends the bar's line, if one was drawn.
    void End();

private:
    bool shown_;
    std::int64_t frames_;
    int percent_ = -1;
    bool drawn_ = false;
};

} // namespace varcanza::render
