#pragma once

// Moving pictures: the path of the rectangle a slide shows of its picture
// over its whole time on screen, and the picture staged for it.

#include "placement.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <string_view>

namespace varcanza {

enum class MotionKind {
    None,     // the picture stands still, placed as its fit says
    KenBurns, // zooms in on one slide and out on the next, panning along a cropped picture's long side
    ZoomIn,   // from the whole frame to the zoom, about the middle
    ZoomOut,  // from the zoom to the whole frame, about the middle
    Pan,      // across at the zoom, along the side with the most room
};

// How far a moving picture zooms by default: its rectangle's side shrinks to
// 1 / 1.15 of the frame's. At most MaxZoom.
inline constexpr double DefaultZoom = 1.15;
inline constexpr double MaxZoom = 4.0;

struct MotionOptions {
    MotionKind kind = MotionKind::None;
    double zoom = DefaultZoom;
    // Chooses Ken Burns' directions and anchors, repeatably.
    std::uint64_t seed = 0;
};

// The kinds by the names the command line and list files use: "none",
// "ken-burns", "zoom-in", "zoom-out", "pan".
std::optional<MotionKind> MotionKindNamed(std::string_view name);
std::string_view NameOf(MotionKind kind);

// A picture prepared to move in a frame of `frame`'s size: placed as `fit`
// says on a canvas `zoom` times the frame's size (rounded up), so that the
// deepest zoom still has a source pixel for each of the frame's; a cover keeps
// the overflow it would cut, for a pan to reach.
QImage StagePicture(const QImage& picture, QSize frame, double zoom, Fit fit, const QColor& background);

// The rectangle of a staged picture that a frame shows, at each moment of a
// slide's time on screen: always of the frame's shape, inside the stage, its
// side shrinking geometrically with the zoom so that the zoom's speed looks
// even, and moving at an even speed.
class MotionPath {
public:
    // `index` is the slide's place in the show, from 0: Ken Burns alternates by it.
    MotionPath(const MotionOptions& options, QSizeF stage, QSize frame, int index);

    // The rectangle at `share` of the time on screen, from 0 to 1 (clamped).
    QRectF At(double share) const;

private:
    QSizeF stage_;
    QSizeF whole_; // the largest rectangle of the frame's shape inside the stage
    double fromZoom_ = 1, toZoom_ = 1;
    // Where the rectangle sits in the room it leaves, from 0 (left, top) to 1.
    QPointF fromAnchor_{0.5, 0.5}, toAnchor_{0.5, 0.5};
};

} // namespace varcanza
