/*
 * Turns a QImage of 32 bits a pixel into the pane's and the engine's word views by reading its
 * bytes as 32-bit words, with the stride in words as bytesPerLine / 4. The overloads for a
 * non-const picture use bits(), which gives the QImage its own pixels before the view is made. The
 * const ones read constBits() without copying. PixelsOf checks the exact format; the other views
 * check only the depth.
 */
#include "image_pixels.h"

#include <bit>
#include <stdexcept>

namespace varcanza {

// Bytes stored in R, G, B, X order read as one word give the pane's layout only on a little-endian
// machine, so a big-endian build stops here.
static_assert(std::endian::native == std::endian::little, "pane pixel words are RGBX8888 read as one word");

PixelWords PixelsOf(QImage& picture)
{
    if (picture.format() != QImage::Format_RGBX8888)
        throw std::invalid_argument("PixelsOf: an RGBX8888 picture expected");
    // A QImage of 32 bits a pixel has rows padded to 4 bytes, so the division is exact: a
    // 397-pixel row of 1588 bytes is 397 words.
    return {reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
            picture.bytesPerLine() / 4};
}

namespace {

void RequireWords(const QImage& picture)
{
    if (picture.depth() != 32)
        throw std::invalid_argument("RowsOf: a picture of 32 bits a pixel expected");
}

} // namespace

ConstPixelRows RowsOf(const QImage& picture)
{
    RequireWords(picture);
    return {reinterpret_cast<const std::uint32_t*>(picture.constBits()), picture.bytesPerLine() / 4};
}

PixelRows RowsOf(QImage& picture)
{
    RequireWords(picture);
    return {reinterpret_cast<std::uint32_t*>(picture.bits()), picture.bytesPerLine() / 4};
}

ImageView ViewOf(const QImage& picture)
{
    RequireWords(picture);
    return {reinterpret_cast<const std::uint32_t*>(picture.constBits()), picture.width(), picture.height(),
            picture.bytesPerLine() / 4};
}

MutableImageView ViewOf(QImage& picture)
{
    RequireWords(picture);
    return {reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
            picture.bytesPerLine() / 4};
}

PixelImage PixelImageOf(const QImage& picture)
{
    PixelImage copy({picture.width(), picture.height()});
    // ViewOf throws std::invalid_argument for a picture of another depth.
    CopyPixels(ViewOf(picture), copy.View());
    return copy;
}

QImage ImageOf(ImageView pixels, QImage::Format format)
{
    // The stride goes back to bytes. A QImage built on const memory reads it in place and copies
    // it only when written.
    return QImage(reinterpret_cast<const uchar*>(pixels.pixels), pixels.width, pixels.height,
                  static_cast<qsizetype>(pixels.stride * 4), format);
}

} // namespace varcanza
