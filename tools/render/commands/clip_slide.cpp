#include "clip_slide.h"

namespace varcanza::render {

ClipSlide::ClipSlide(const QString& path, QSize canvas, Fit fit, const QColor& background)
    : clip_(path), canvas_(canvas), fit_(fit), background_(background)
{
    // Decoded straight at the size the placement shows, so that Place only
    // crops or centres it.
    scaled_ = fit == Fit::None ? clip_.Size()
                               : clip_.Size()
                                     .scaled(canvas, fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                       : Qt::KeepAspectRatio)
                                     .expandedTo({1, 1});
}

QImage ClipSlide::At(double seconds)
{
    QImage frame = clip_.FrameAt(seconds, scaled_);
    // A frame that fills the canvas exactly over an opaque background is the canvas already.
    if (frame.size() == canvas_ && background_.isValid() && background_.alpha() == 255)
        return frame;
    return Place(frame, canvas_, fit_, background_);
}

} // namespace varcanza::render
