#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace varcanza {

// How a picture sits on a canvas of another size.
enum class Fit {
    None,    // at its own size from the top-left corner, cut off at the right and bottom: the window's panes
    Cover,   // scaled to fill the canvas, the overflow cut equally from both sides
    Contain, // scaled to fit inside the canvas, centred
};

// The picture on a canvas of `size`: placed as `fit` says, scaled with smooth
// filtering, over `background`, which also shows through where the picture is
// transparent. Over an opaque background the canvas is RGBX8888. Over one
// that is not (Qt::transparent, or an invalid QColor, for none) it is
// RGBA8888, not premultiplied, as encoders take it: where the background is
// fully transparent, the uncovered area is transparent black and the covered
// pixels are the picture's own, its transparent ones included; a partly
// transparent background is blended under the picture.
QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background);

} // namespace varcanza
