#include "clip_slide.h"

namespace varcanza::render {

ClipSlide::ClipSlide(const QString& path, QSize canvas, Fit fit, const QColor& background)
    : clip_(path), canvas_(canvas), fit_(ChosenFit(fit, clip_.Size(), canvas)), background_(background)
{
    // Decoded straight at the size the placement shows, so that Place only
    // crops or centres it (and lays a blurred fill under it).
    scaled_ = fit_ == Fit::None ? clip_.Size() : clip_.Size().scaled(canvas, ScaledModeFor(fit_)).expandedTo({1, 1});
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
