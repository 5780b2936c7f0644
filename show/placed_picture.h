#pragma once

// A picture made a slide's pixels: placed on a frame over an opaque
// background as its fit says (a blurred fill behind it for blur), or staged
// to move along its path. Every front end places its pictures here, so that
// the same picture gives the same frames everywhere.

#include "fit.h"
#include "motion.h"
#include "pixel_image.h"
#include "slide_picture.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace varcanza {

// The blurred fill of Fit::Blur: `picture` (premultiplied, or opaque) scaled
// to cover `size`, blurred by three passes of a box and darkened,
// premultiplied. It is made at a long side of at most 128 pixels and sampled
// up, so that its cost hardly depends on the frame's size.
PixelImage BlurredFillOf(ImageView picture, Size size);

// `picture` (RGBA8888 of straight alpha; opaque ones have alpha 255) on a
// canvas of `size`: placed as PlacementOf says (kept on `focus`, in the
// picture's pixels, for a cover), scaled by Resampled, over `background`
// (an opaque pixel word), or over its blurred fill for Fit::Blur. The canvas
// is opaque (RGBX8888, alpha 255).
PixelImage PlacedPicture(ImageView picture, Size size, Fit fit, std::uint32_t background,
                         std::optional<RectF> focus = std::nullopt);

// The size of the stage a moving picture is drawn from: StageSizeFor(frame,
// zoom), or, where the fit chooses a cover, the picture's whole covering
// that, its overflow kept for a pan to reach.
Size StagedSizeOf(Size picture, Size frame, double zoom, Fit fit);

// The path a picture of `picture`'s size moves along on its stage of
// `stage`'s size (as StagedPicture places it), `focus` in the picture's own
// pixels carried onto the stage as the picture was scaled and moved.
MotionPath StagedPath(Size picture, Size stage, Size frame, Fit fit, const MotionOptions& motion, int index,
                      std::optional<RectF> focus);

// The slide that shows `picture` (as PlacedPicture takes it) in frames of
// `frame`'s size: placed and standing still, or, with a motion, staged and
// moving along its path (`index`: the slide's place in the show, from 0).
std::unique_ptr<SlidePicture> PictureSlide(ImageView picture, Size frame, Fit fit, std::uint32_t background,
                                           const MotionOptions& motion, int index,
                                           std::optional<RectF> focus = std::nullopt);

} // namespace varcanza
