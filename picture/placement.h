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

// The picture on a canvas of `size` (RGBX8888): placed as `fit` says, scaled
// with smooth filtering, over `background`, which also shows through where
// the picture is transparent.
QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background);

} // namespace varcanza
