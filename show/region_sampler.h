#pragma once

// Draws a fractional rectangle of a picture onto a frame: the one filter that
// moving pictures are sampled with.

#include "geometry.h"
#include "pixel_image.h"

namespace varcanza {

// Fills a frame from `region` of a source (32-bit pixel words, each byte
// filtered on its own), by bilinear filtering in fixed point (weights in
// 256ths, one rounding at the end): the frame's pixel centre (i + 0.5, j +
// 0.5) shows the source at region.x + (i + 0.5) * region.width / frame width
// (and so down), between pixel centres, the edge pixels repeated beyond the
// source. Right for regions no larger than about twice the frame's size
// (magnifying, or shrinking a little). Bands of rows are drawn side by side
// on the machine's cores.
//
// Throws std::invalid_argument when the source or the frame is empty.
void SampleRegion(ImageView source, const RectF& region, MutableImageView frame);

} // namespace varcanza
