#include "shown_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varcanza {

QSize ShownPicture::DecodeSizeFor(QSize frame, const MotionOptions& motion)
{
    if (motion.kind == MotionKind::None)
        return frame;
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    return {int(std::ceil(frame.width() * zoom - 1e-9)), int(std::ceil(frame.height() * zoom - 1e-9))};
}

ShownPicture::ShownPicture(const QImage& picture, QSize frame, Fit fit, const QColor& background,
                           const MotionOptions& motion, int index, std::vector<Caption> captions)
    : captions_(std::move(captions))
{
    if (motion.kind == MotionKind::None) {
        still_ = Place(picture, frame, fit, background);
        for (const Caption& caption : captions_)
            caption.DrawOn(still_, 1);
        return;
    }
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    stage_ = StagePicture(picture, frame, zoom, fit, background);
    path_.emplace(MotionOptions{motion.kind, zoom, motion.seed}, QSizeF(stage_.size()), frame, index);
    frame_ = QImage(frame, stage_.format());
}

const QImage& ShownPicture::At(double share)
{
    if (!path_)
        return still_;
    sampler_.Sample(stage_, path_->At(share), frame_);
    for (const Caption& caption : captions_)
        caption.DrawOn(frame_, 1);
    return frame_;
}

} // namespace varcanza
