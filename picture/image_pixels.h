#pragma once

// A QImage seen as the effects' pixels: pane pixel words, and rows for the
// compositing step.

#include "composite.h"
#include "pane.h"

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

} // namespace varcanza
