/*
 * Turns a decoded picture into the slide the show engine plays. Over an opaque background the
 * engine's own PictureSlide builds it from an RGBA8888 copy. Otherwise a still picture is placed
 * on the frame once, and a moving one is placed on a larger stage and given a path across it.
 * DecodeSizeFor gives a loader the frame's size, or StageSizeFor's at the motion's zoom for a
 * moving picture.
 */
#include "shown_picture.h"

#include "image_pixels.h"
#include "placed_picture.h"
#include "placement.h"

#include <algorithm>

namespace varcanza {

QSize DecodeSizeFor(QSize frame, const MotionOptions& motion)
{
    if (motion.kind == MotionKind::None)
        return frame;
    const Size stage = StageSizeFor({frame.width(), frame.height()}, motion.zoom);
    return {stage.width, stage.height};
}

QImage StagePicture(const QImage& picture, QSize frame, double zoom, Fit fit, const QColor& background)
{
    const Size picked = StagedSizeOf({picture.width(), picture.height()}, {frame.width(), frame.height()}, zoom, fit);
    const QSize stage(picked.width, picked.height);
    // A fit that ChosenFit resolves to a cover for this picture and stage is placed as a cover
    // outright, so that the stage keeps the overflow a pan reaches.
    if (ChosenFit(fit, picture.size(), stage) == Fit::Cover)
        return Place(picture, stage, Fit::Cover, background);
    return Place(picture, stage, fit, background);
}

std::unique_ptr<SlidePicture> ShownPicture(const QImage& picture, QSize frame, Fit fit, const QColor& background,
                                           const MotionOptions& motion, int index, std::optional<RectF> focus)
{
    const Size size{frame.width(), frame.height()};
    // Only a valid background with alpha exactly 255 goes to the engine; a translucent or invalid
    // one is placed here with Qt.
    if (background.isValid() && background.alpha() == 255) {
        // Over an opaque background the show engine makes the slide, as it does for every front end.
        const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
        return PictureSlide(ViewOf(straight), size, fit, PixelWordOf(background), motion, index, focus);
    }
    if (motion.kind == MotionKind::None)
        return std::make_unique<StillPicture>(PixelImageOf(Place(picture, frame, fit, background, focus)));
    // A zoom below 1 becomes 1 (0.5 gives 1), and one above MaxZoom becomes MaxZoom.
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    const QImage stage = StagePicture(picture, frame, zoom, fit, background);
    // The path takes both the picture's own size and the stage's, because `focus` is given in the
    // picture's pixels.
    const MotionPath path = StagedPath({picture.width(), picture.height()}, {stage.width(), stage.height()}, size, fit,
                                       motion, index, focus);
    return std::make_unique<MovingPicture>(PixelImageOf(stage), path, size);
}

} // namespace varcanza
