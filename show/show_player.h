#pragma once

// ShowPlayer: the frame loop of every show, a pair's reveal included. Frame n
// is drawn from the timeline alone (any frame, in any order), by the
// compositing step, with the overlays over it; played in order, frames that
// repeat the one before are handed on as repeats, and each frame with the
// rectangle where it differs from the one before.

#include "composite.h"
#include "geometry.h"
#include "overlay.h"
#include "pixel_image.h"
#include "reveal_map.h"
#include "show_timeline.h"
#include "slide_picture.h"

#include <cstdint>
#include <vector>

namespace varcanza {

// What the front end supplies: each slide's picture and the map of the
// reveal that brings it in, asked for as frames need them.
class ShowSlides {
public:
    virtual ~ShowSlides() = default;
    // Slide i's picture, valid until Release(i).
    virtual SlidePicture& Picture(int slide) = 0;
    // The map of the reveal that brings in slide i (from 1), of the frame's size.
    virtual const RevealMap& RevealInto(int slide) = 0;
    // No frame still to be played needs slide i.
    virtual void Release(int /*slide*/) {}
};

// Where the frames go, in order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The next frame, lasting `shownFor` frames of the rate; it differs from
    // the frame before only inside `changed` (the whole frame for the first).
    virtual void Add(ImageView frame, Rect changed, std::int64_t shownFor) = 0;
    // Whether a frame that lasts is given again for each frame of the rate,
    // with nothing changed (a video, numbered pictures), rather than once
    // with its length (an animation).
    virtual bool SteadyRate() const = 0;
    // Asked before the player draws a frame of a slide's hold: true when the
    // sink has written that frame itself (a clip's frame taken straight).
    virtual bool Straight(const SlideMoment& /*moment*/) { return false; }
};

// How every frame is drawn: the reveals' softness (see RevealMoment), and
// whether the pictures are see-through (RGBA8888 of straight alpha, mixed
// premultiplied) or opaque.
struct ShowLook {
    double softness = 0.0;
    bool seeThrough = false;
};

class ShowPlayer {
public:
    ShowPlayer(const ShowTimeline& timeline, Size frame, ShowLook look, ShowSlides& slides,
               std::vector<Overlay> overlays = {});

    // Frame n, drawn: valid until the next call.
    ImageView Draw(std::int64_t frame);

    // Plays frames [first, end) in order into `sink`, each slide released
    // once the frames to come no longer show it.
    void Play(std::int64_t first, std::int64_t end, FrameSink& sink);

    // The opacity of each overlay at frame n, in order.
    std::vector<double> OverlayOpacities(std::int64_t frame) const;

private:
    bool Moves(const ShowMoment& moment);
    // Whether frame n looks exactly as the frame before it, which was `before`.
    bool SameAs(const ShowMoment& moment, const ShowMoment& before, const std::vector<double>& opacities,
                const std::vector<double>& opacitiesBefore);
    // Draws a moment: the frame, or a slide's own picture when that is all it shows.
    ImageView DrawMoment(const ShowMoment& moment, const std::vector<double>& opacities);

    const ShowTimeline& timeline_;
    Size size_;
    ShowLook look_;
    ShowSlides& slides_;
    std::vector<Overlay> overlays_;
    PixelImage frame_;
};

// The rectangle in which two pictures of one size differ; empty when they do not.
Rect ChangedRect(ImageView before, ImageView after);

} // namespace varcanza
