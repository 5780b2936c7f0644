#include "image_pixels.h"

#include <bit>
#include <stdexcept>

namespace varcanza {

static_assert(std::endian::native == std::endian::little, "pane pixel words are RGBX8888 read as one word");

PixelWords PixelsOf(QImage& picture)
{
    if (picture.format() != QImage::Format_RGBX8888)
        throw std::invalid_argument("PixelsOf: an RGBX8888 picture expected");
    return {reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
            picture.bytesPerLine() / 4};
}

} // namespace varcanza
