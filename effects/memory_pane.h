#pragma once

#include "effects.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace varcanza {

// A pane over pixels held in memory, for tools, tests and benchmarks.
class MemoryPane final : public SurfacePane {
public:
    MemoryPane(std::int32_t width, std::int32_t height, Colour fill = 0);
    MemoryPane(const MemoryPane&) = delete;
    MemoryPane& operator=(const MemoryPane&) = delete;

    void PSet(float x, float y, Colour colour) override { Put(x, y, colour); }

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
// scanline, and every point set on it, on the grid or off it, goes to a sink.
// It shows the order in which a scan visits its positions.
class TracePane final : public SurfacePane {
public:
    using Sink = std::function<void(std::int32_t x, std::int32_t y)>;

    TracePane(std::int32_t width, std::int32_t height, Sink sink = {});
    TracePane(const TracePane&) = delete;
    TracePane& operator=(const TracePane&) = delete;

    void PSet(float x, float y, Colour colour) override;

private:
    std::vector<std::uint32_t> scanline_;
    Sink sink_;
};

} // namespace varcanza
