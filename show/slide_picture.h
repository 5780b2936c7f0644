#pragma once

// The pictures a show's slides are drawn from: one standing still, one
// moving along its path over a stage prepared once; a front end may add its
// own (a clip's frames, decoded as they are asked for).

#include "geometry.h"
#include "motion.h"
#include "pixel_image.h"
#include "show_timeline.h"

#include <optional>
#include <vector>

namespace varcanza {

class SlidePicture {
public:
    virtual ~SlidePicture() = default;
    // Whether two moments of the slide may look different.
    virtual bool Moves() const = 0;
    // The slide at `moment`, of the frame's size: valid until the next call.
    virtual ImageView At(const SlideMoment& moment) = 0;
};

// A placed picture of the frame's size, the same at every moment.
class StillPicture final : public SlidePicture {
public:
    explicit StillPicture(PixelImage picture) : picture_(std::move(picture)) {}
    bool Moves() const override { return false; }
    ImageView At(const SlideMoment&) override { return picture_.View(); }

private:
    PixelImage picture_;
};

// A staged picture (see StageSizeFor) of which each moment shows the
// rectangle its path gives, sampled onto a frame. Where the path's widest
// rectangle is more than twice the frame's size, the stage is also kept
// halved (and halved again), each level an average of 2 x 2 pixels, and each
// frame is sampled from the level that shrinks it by at most two.
class MovingPicture final : public SlidePicture {
public:
    MovingPicture(PixelImage stage, const MotionPath& path, Size frame);
    bool Moves() const override { return true; }
    ImageView At(const SlideMoment& moment) override;

    // The levels kept: the stage, then each half of the one before.
    std::size_t Levels() const { return levels_.size(); }

private:
    std::vector<PixelImage> levels_;
    MotionPath path_;
    PixelImage frame_;
};

// `picture` halved each way (rounded down, at least 1), each pixel the
// rounded average of the 2 x 2 (or fewer, at an odd edge) it covers.
PixelImage HalvedPicture(ImageView picture);

} // namespace varcanza
