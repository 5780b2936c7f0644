#pragma once

// How a picture is placed on a canvas of another size: at its own size,
// covering it, contained in it, or contained over a blurred fill of itself.

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>
#include <string_view>

namespace varcanza {

// How a picture sits on a canvas of another size.
enum class Fit {
    None,    // at its own size from the top-left corner, cut off at the right and bottom: the window's panes
    Cover,   // scaled to fill the canvas, the overflow cut equally from both sides
    Contain, // scaled to fit inside the canvas, centred
    Blur,    // contained, over a blurred and darkened cover of itself instead of the background
    Auto,    // cover when it cuts little of the picture (see ChosenFit), blur otherwise
};

// The fits by the names the command lines and list files use: "none",
// "cover", "contain", "blur", "auto".
std::optional<Fit> FitNamed(std::string_view name);
std::string_view NameOf(Fit fit);

// The most of a picture's width or height that Auto lets a cover cut: a
// quarter, so that a 4:3 or 3:2 photo fills a 16:9 canvas while a portrait or
// a square one is shown whole over its blurred fill.
inline constexpr int AutoCoverMostCutNumerator = 1;
inline constexpr int AutoCoverMostCutDenominator = 4;

// The fit Auto stands for with a picture of `picture`'s size on a canvas of
// `canvas`'s: Cover or Blur. Any other fit is given back as it is.
Fit ChosenFit(Fit fit, QSize picture, QSize canvas);

// How a loader should size a picture for the fit: as large as covers the
// canvas (cover, and auto, which may choose cover), or as fits inside it
// (contain, blur). None needs the picture at its own size.
Qt::AspectRatioMode ScaledModeFor(Fit fit);

// The picture on a canvas of `size`: placed as `fit` says, scaled with smooth
// filtering, over `background`, which also shows through where the picture is
// transparent. Over an opaque background the canvas is RGBX8888. Over one
// that is not (Qt::transparent, or an invalid QColor, for none) it is
// RGBA8888, not premultiplied, as encoders take it: where the background is
// fully transparent, the uncovered area is transparent black and the covered
// pixels are the picture's own, its transparent ones included; a partly
// transparent background is blended under the picture. Blur lays its fill
// over the background, and the picture over both.
QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background);

// The blurred fill of Fit::Blur alone: the picture scaled to cover `size`,
// blurred and darkened, premultiplied RGBA8888. It is blurred at a small size and
// scaled up, so that its cost hardly depends on the canvas's size.
QImage BlurredFill(const QImage& picture, QSize size);

} // namespace varcanza
