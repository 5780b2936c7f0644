/*
 * Owned pictures are packed rows of pixel words, and copies between views go row by row; an empty
 * size holds no words at all.
 */
#include "pixel_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace varcanza {

static_assert(std::endian::native == std::endian::little, "a pixel word is RGBA in memory, alpha its high byte");

PixelImage::PixelImage(Size size, std::uint32_t fill)
    : size_(size.Empty() ? Size{} : size),
      words_(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height), fill)
{
}

void CopyPixels(ImageView from, MutableImageView to)
{
    // Only the overlap of the two sizes is copied, so neither view is read or written past its own
    // edges.
    const std::int32_t width = std::min(from.width, to.width), height = std::min(from.height, to.height);
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(to.Row(y), from.Row(y), sizeof(std::uint32_t) * static_cast<std::size_t>(width));
}

} // namespace varcanza
