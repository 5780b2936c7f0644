#pragma once

#include "pane.h"

#include <QImage>

namespace varcanza {

// The pixels of an RGBX8888 picture as pane pixel words: on a little-endian
// machine each pixel, read as one word, is 0xFFBBGGRR. The view holds while
// the picture is neither destroyed nor detached (a QImage that shares its
// pixels copies them on the first write through bits()).
PixelWords PixelsOf(QImage& picture);

} // namespace varcanza
