#pragma once

// Words and pictures drawn over a show's frames (titles, captions): made by
// the front end, handed over as premultiplied pixels with a place and a time.

#include "geometry.h"
#include "pixel_image.h"

#include <cstdint>
#include <limits>

namespace varcanza {

struct Overlay {
    // Premultiplied RGBA8888: the colours already scaled by their alpha.
    PixelImage pixels;
    // Where its top-left corner goes on the frame.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The slide it belongs to, from 0: it shows while the slide does, at full
    // opacity while the slide is held, fading in over the second half of the
    // reveal that brings the slide in and out over the first half of the one
    // that takes it away (ShowTimeline::SlideOverlayOpacity). -1: shown over
    // the frames [firstFrame, endFrame) instead.
    int slide = -1;
    std::int64_t firstFrame = 0;
    std::int64_t endFrame = std::numeric_limits<std::int64_t>::max();
    // Its own opacity, from 0 to 1, times the slide's fade.
    double opacity = 1.0;
};

// Draws premultiplied `overlay` over `frame` with its corner at (x, y), at
// `opacity` (0 to 1), as far as the frame reaches. The frame is opaque
// (RGBX8888: the fourth byte is left as it is) or, `seeThrough`, RGBA8888 of
// straight alpha, which the overlay covers as it covers a colour.
void DrawOverlay(ImageView overlay, std::int32_t x, std::int32_t y, double opacity, MutableImageView frame,
                 bool seeThrough);

} // namespace varcanza
