#pragma once

// Pictures scaled to another size in plain integer arithmetic, so that every
// front end, native or WebAssembly, gets the same pixels from the same picture.

#include "geometry.h"
#include "pixel_image.h"

namespace varcanza {

// `picture` scaled to `size`, each byte of a pixel word filtered on its own
// (premultiplied or opaque pixels; straight alpha would bleed the colour of
// transparent pixels). Each side on its own: where it shrinks, a pixel is the
// average of the source area it covers (partly covered pixels weighed by
// their share); where it grows, the source is filtered bilinearly between
// pixel centres, the edge pixels repeated beyond it; a side of the same
// length is copied. Weights in 4096ths; each pass rounds once (to 256ths of
// a level across, to whole levels down).
//
// Throws std::invalid_argument when the picture or the size is empty.
PixelImage Resampled(ImageView picture, Size size);

} // namespace varcanza
