#pragma once

// How a picture sits on a frame of another size: the fits, and the exact
// rectangle each gives it, kept on a focus where one is known.

#include "geometry.h"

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
Fit ChosenFit(Fit fit, Size picture, Size canvas);

// `size` scaled to `bounds` keeping its shape, in whole pixels (at least 1 x
// 1): as large as fits inside (`covering` false), or as small as covers them.
// The side that meets the bounds takes them, the other is cut down to a whole
// pixel.
Size ScaledToBounds(Size size, Size bounds, bool covering);

// Where a picture goes on a canvas: scaled to `size`, its top-left corner at
// (x, y) of the canvas (left of or above the corner where a cover cuts it).
struct Placement {
    Size size;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The placement `fit` gives a picture of `picture`'s size on `canvas` (Auto
// as ChosenFit chooses). Cover and contain centre it, the odd pixel of the
// slack on the right and at the bottom; a cover with a `focus` (a rectangle of
// the picture, in its own upright pixels) cuts so that the focus's centre is
// as near the canvas's as the picture allows, keeping the focus in frame
// where it fits. None is the picture at its own size from the corner.
Placement PlacementOf(Fit fit, Size picture, Size canvas, std::optional<RectF> focus = {});

} // namespace varcanza
