#pragma once

// One picture of a show as its frames show it: placed and standing still, or
// moving along its path, with its title or caption on it.

#include "caption.h"
#include "motion.h"
#include "placement.h"
#include "region_sampler.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

namespace varcanza {

class ShownPicture {
public:
    // The size a loader should decode a picture to for a frame of `frame`'s
    // size: the frame's, or the deepest zoom's when it moves.
    static QSize DecodeSizeFor(QSize frame, const MotionOptions& motion);

    // `index` is the picture's place in the show, from 0 (Ken Burns
    // alternates by it); `captions` are drawn in order over every frame.
    ShownPicture(const QImage& picture, QSize frame, Fit fit, const QColor& background, const MotionOptions& motion,
                 int index, std::vector<Caption> captions = {});

    bool Moves() const { return path_.has_value(); }
    // The frame's size.
    QSize Size() const { return path_ ? frame_.size() : still_.size(); }

    // The frame at `share` of the picture's time on screen, from 0 to 1.
    // Standing still, it is the one placed picture (its captions drawn on it
    // once), whatever the share; moving, it is sampled anew into a frame
    // that the next call overwrites.
    const QImage& At(double share);

private:
    QImage still_;
    QImage stage_;
    std::optional<MotionPath> path_;
    RegionSampler sampler_;
    QImage frame_;
    std::vector<Caption> captions_;
};

} // namespace varcanza
