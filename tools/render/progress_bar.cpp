/*
 * Draws a 30-character bar on stderr, redrawn over itself with a carriage return.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace varcanza::render {

void ProgressBar::Update(std::int64_t done)
{
    if (!shown_)
        return;
    // The divisor of at least 1 keeps a run of zero frames from dividing by zero.
    const int percent = static_cast<int>(done * 100 / std::max<std::int64_t>(frames_, 1));
    // It redraws only when the whole percentage changes, and always at the last frame.
    if (percent == percent_ && done != frames_)
        return;
    percent_ = percent;
    constexpr int width = 30;
    char bar[width + 1];
    const int filled = percent * width / 100;
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[width] = '\0';
    std::fprintf(stderr, "\rexport [%s] %3d%%  frame %lld/%lld", bar, percent, static_cast<long long>(done),
                 static_cast<long long>(frames_));
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::End()
{
    if (drawn_)
        std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace varcanza::render
