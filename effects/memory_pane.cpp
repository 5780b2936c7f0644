/*
 * Builds the two memory panes. MemoryPane owns width × height words, stored with the top byte set
 * and read back without it. TracePane owns a single row that every row shares.
 */
#include "memory_pane.h"

#include <algorithm>

namespace varcanza {

MemoryPane::MemoryPane(std::int32_t width, std::int32_t height, Colour fill)
    : pixels_(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)),
            fill | 0xFF000000u)
{
    Attach({pixels_.data(), width, height, width});
}

std::vector<Colour> MemoryPane::Pixels() const
{
    std::vector<Colour> pixels;
    pixels.reserve(pixels_.size());
    for (const std::uint32_t word : pixels_)
        pixels.push_back(word & 0x00FFFFFFu);
    return pixels;
}

TracePane::TracePane(std::int32_t width, std::int32_t height, Sink sink)
    : scanline_(static_cast<std::size_t>(std::max(width, 0))), sink_(std::move(sink))
{
    // A stride of 0 gives every row the address of the same scanline, so a pane of any height
    // needs only width words.
    Attach({scanline_.data(), width, height, 0});
}

} // namespace varcanza
