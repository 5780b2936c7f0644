#pragma once

// Moving pictures: the path of the rectangle a slide shows of its staged
// picture over its whole time on screen.

#include "geometry.h"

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

// The size of the stage a picture moving in a frame of `frame`'s size is
// placed on: `zoom` (clamped to 1 ... MaxZoom) times the frame's, rounded up,
// so that the deepest zoom still has a source pixel for each of the frame's.
Size StageSizeFor(Size frame, double zoom);

// The rectangle of a staged picture that a frame shows, at each moment of a
// slide's time on screen: always of the frame's shape, inside the stage, its
// side shrinking geometrically with the zoom so that the zoom's speed looks
// even, and moving at an even speed.
class MotionPath {
public:
    // `index` is the slide's place in the show, from 0: Ken Burns alternates
    // by it. `focus`, in the stage's pixels, is what Ken Burns starts or ends
    // on, zoomed in, and what a zoom centres on: the rectangle is centred on
    // it as far as the stage allows (without one, a cropped picture's long
    // side is panned and a whole one zooms about a point near the middle).
    MotionPath(const MotionOptions& options, Size stage, Size frame, int index, std::optional<RectF> focus = {});

    // The rectangle at `share` of the time on screen, from 0 to 1 (clamped).
    RectF At(double share) const;
    // The widest side the rectangle has along the path, as a share of the
    // frame's: how far a frame shrinks the stage at most.
    double MostShrink() const;

private:
    double stageWidth_ = 0, stageHeight_ = 0;
    double frameWidth_ = 0;
    double wholeWidth_ = 0, wholeHeight_ = 0; // the largest rectangle of the frame's shape inside the stage
    double fromZoom_ = 1, toZoom_ = 1;
    // Where the rectangle sits in the room it leaves, from 0 (left, top) to 1.
    PointF fromAnchor_{0.5, 0.5}, toAnchor_{0.5, 0.5};
};

} // namespace varcanza
