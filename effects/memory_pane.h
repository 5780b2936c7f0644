#pragma once

// Panes over pixels in memory, for tools, tests and benchmarks, and the count
// of the steps a run makes.

#include "pane.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace varcanza {

// A pane over pixels held in memory.
class MemoryPane final : public SurfacePane {
public:
    MemoryPane(std::int32_t width, std::int32_t height, Colour fill = 0);
    MemoryPane(const MemoryPane&) = delete;
    MemoryPane& operator=(const MemoryPane&) = delete;

    void PSet(float x, float y, Colour colour) { Put(x, y, colour); }

    Colour Pixel(std::int32_t x, std::int32_t y) const { return GetPixel(hdc(), x, y); }
    // Sets a pixel by its position in pixels, whatever the unit setting.
    void SetPixel(std::int32_t x, std::int32_t y, Colour colour)
    {
        const Hdc dc = hdc();
        if (OnGrid(dc, x, y))
            pixels_[static_cast<std::size_t>(y * dc.stride + x)] = colour | 0xFF000000u;
    }
    // Every pixel, row by row.
    std::vector<Colour> Pixels() const;

private:
    std::vector<std::uint32_t> pixels_;
};

// A pane of any size that holds no picture: every row reads as one shared
// scanline, and every point set on it, on the grid or off it, is counted and
// goes to a sink, if it has one. It shows the order in which a scan visits
// its positions.
class TracePane final : public SurfacePane {
public:
    using Sink = std::function<void(std::int32_t x, std::int32_t y)>;

    TracePane(std::int32_t width, std::int32_t height, Sink sink = {});
    TracePane(const TracePane&) = delete;
    TracePane& operator=(const TracePane&) = delete;

    void PSet(float x, float y, Colour)
    {
        ++steps_;
        if (sink_) {
            const Point p = ToPixel(x, y);
            sink_(p.x, p.y);
        }
    }

    // The points set so far.
    std::int64_t Steps() const { return steps_; }

private:
    std::vector<std::uint32_t> scanline_;
    Sink sink_;
    std::int64_t steps_ = 0;
};

// The pixel steps (points set on the destination, on its grid or off it) that
// `run(Src, Dst)` makes over two panes of `width` x `height` pixels.
template <class Run>
std::int64_t CountSteps(std::int32_t width, std::int32_t height, Run&& run)
{
    TracePane source(width, height);
    TracePane destination(width, height);
    run(source, destination);
    return destination.Steps();
}

} // namespace varcanza
