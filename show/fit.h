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

// Whether a picture's focus is worth looking for: a camera move (`moving`)
// shows only a part of it, or `fit` (Auto as ChosenFit chooses) is a cover
// that cuts some of it away on `canvas`. The one rule for the window, export,
// slideshow and the plan.
bool FocusMatters(Fit fit, Size picture, Size canvas, bool moving);

// `size` scaled to `bounds` keeping its shape, in whole pixels (at least 1 x
// 1): as large as fits inside (`covering` false), or as small as covers them.
// The side that meets the bounds takes them, the other is cut down to a whole
// pixel.
Size ScaledToBounds(Size size, Size bounds, bool covering);

// A box of a picture of size `from` as the same part of it at size `to`
// (each side scaled on its own): the one place a focus box changes scale,
// from the copy it was found on to the picture, and to the picture as
// decoded or placed. An empty `from` gives the box as it is.
RectF ScaledBox(const RectF& box, Size from, Size to);

// The point a view of viewWidth x viewHeight (in the focus's pixels) is
// centred on to keep `focus`: on each side the focus's middle where the focus
// fits the view. A focus taller than the view keeps its top, where the heads
// of a standing figure or a group are (a face is sought within a larger box
// before it comes to this, so a box is this tall only when no face is in
// it); one wider keeps its middle. The one rule by which a cover's crop and
// a camera move frame a focus.
PointF KeptCentre(const RectF& focus, double viewWidth, double viewHeight);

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
// the picture, in its own upright pixels) cuts so that KeptCentre's point is
// as near the canvas's centre as the picture allows, keeping the focus in
// frame where it fits, and its top where it is taller than the frame. None is the picture at its own size from the corner.
Placement PlacementOf(Fit fit, Size picture, Size canvas, std::optional<RectF> focus = {});

} // namespace varcanza
