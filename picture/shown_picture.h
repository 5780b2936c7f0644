#pragma once

// One picture of a show made ready for the show engine: placed on the
// frame and standing still, or staged at the size its path needs and moving.

#include "fit.h"
#include "motion.h"
#include "slide_picture.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

namespace varcanza {

// The size a loader should decode a picture to for a frame of `frame`'s
// size: the frame's, or the deepest zoom's when it moves.
QSize DecodeSizeFor(QSize frame, const MotionOptions& motion);

// A picture prepared to move in a frame of `frame`'s size: placed as `fit`
// says on a canvas StageSizeFor(frame, zoom), so that the deepest zoom still
// has a source pixel for each of the frame's; a cover keeps the overflow it
// would cut, for a pan to reach.
QImage StagePicture(const QImage& picture, QSize frame, double zoom, Fit fit, const QColor& background);

// The slide that shows `picture` in frames of `frame`'s size: placed as
// `fit` says over `background` and standing still, or, with a motion,
// staged and moving along its path (`index`: the slide's place in the show,
// from 0, which Ken Burns alternates by). `focus`, in the picture's own
// upright pixels, is what a cover keeps in frame and what a zoom is centred
// on.
std::unique_ptr<SlidePicture> ShownPicture(const QImage& picture, QSize frame, Fit fit, const QColor& background,
                                           const MotionOptions& motion, int index,
                                           std::optional<RectF> focus = std::nullopt);

} // namespace varcanza
