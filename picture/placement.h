#pragma once

// How a picture is placed on a canvas of another size: at its own size,
// covering it, contained in it, or contained over a blurred fill of itself.

#include "fit.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace varcanza {

// The fit Auto stands for, for Qt's sizes (see ChosenFit in fit.h).
inline Fit ChosenFit(Fit fit, QSize picture, QSize canvas)
{
    return ChosenFit(fit, Size{picture.width(), picture.height()}, Size{canvas.width(), canvas.height()});
}

// An opaque colour as the show engine's pixel word (RGBA in memory, alpha 255).
std::uint32_t PixelWordOf(const QColor& colour);

// How a loader should size a picture for the fit: as large as covers the
// canvas (cover, and auto, which may choose cover), or as fits inside it
// (contain, blur). None needs the picture at its own size.
Qt::AspectRatioMode ScaledModeFor(Fit fit);

// The picture on a canvas of `size`: placed as `fit` says (PlacementOf, kept
// on `focus` when one is given), scaled by the show engine's Resampled, over
// `background`, which also shows through where the picture is transparent
// (over an opaque one, the engine's PlacedPicture places it whole). Over an opaque background the canvas is RGBX8888. Over one
// that is not (Qt::transparent, or an invalid QColor, for none) it is
// RGBA8888, not premultiplied, as encoders take it: where the background is
// fully transparent, the uncovered area is transparent black and the covered
// pixels are the picture's own, its transparent ones included; a partly
// transparent background is blended under the picture. Blur lays its fill
// over the background, and the picture over both.
QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background,
             std::optional<RectF> focus = {});

// The blurred fill of Fit::Blur alone (the engine's BlurredFillOf): the
// picture scaled to cover `size`, blurred and darkened, premultiplied RGBA8888.
QImage BlurredFill(const QImage& picture, QSize size);

} // namespace varcanza
