#pragma once

// A QImage seen as the effects' and the show engine's pixels: pane pixel
// words, rows for the compositing step, and pictures of the engine.

#include "composite.h"
#include "pane.h"
#include "pixel_image.h"

#include <QImage>

namespace varcanza {

// The pixels of an RGBX8888 picture as pane pixel words: on a little-endian
// machine each pixel, read as one word, is 0xFFBBGGRR. The view holds while
// the picture is neither destroyed nor detached (a QImage that shares its
// pixels copies them on the first write through bits()).
PixelWords PixelsOf(QImage& picture);

// The rows of a picture of 32 bits a pixel, for the compositing step (which
// mixes each byte on its own, whatever the channels' order). Throws
// std::invalid_argument for another depth.
ConstPixelRows RowsOf(const QImage& picture);
PixelRows RowsOf(QImage& picture);

// A picture of 32 bits a pixel as the engine's view of it (throws
// std::invalid_argument for another depth), and as a copy the engine owns.
ImageView ViewOf(const QImage& picture);
MutableImageView ViewOf(QImage& picture);
PixelImage PixelImageOf(const QImage& picture);
// The engine's pixels as a QImage of `format` (32 bits a pixel), sharing
// them: valid while they are.
QImage ImageOf(ImageView pixels, QImage::Format format);

} // namespace varcanza
