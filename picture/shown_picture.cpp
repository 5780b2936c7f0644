#include "shown_picture.h"

#include "image_pixels.h"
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
    const Size size = StageSizeFor({frame.width(), frame.height()}, zoom);
    const QSize stage(size.width, size.height);
    if (ChosenFit(fit, picture.size(), stage) == Fit::Cover) {
        const Size whole = ScaledToBounds({picture.width(), picture.height()}, size, true);
        return Place(picture, QSize(whole.width, whole.height), Fit::Cover, background);
    }
    return Place(picture, stage, fit, background);
}

std::unique_ptr<SlidePicture> ShownPicture(const QImage& picture, QSize frame, Fit fit, const QColor& background,
                                           const MotionOptions& motion, int index, std::optional<RectF> focus)
{
    if (motion.kind == MotionKind::None)
        return std::make_unique<StillPicture>(PixelImageOf(Place(picture, frame, fit, background, focus)));
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    const QImage stage = StagePicture(picture, frame, zoom, fit, background);
    // The focus in the stage's pixels: scaled as the picture was, and moved as far as it was placed.
    std::optional<RectF> staged;
    if (focus && picture.width() > 0 && picture.height() > 0) {
        const Size size = StageSizeFor({frame.width(), frame.height()}, zoom);
        const Fit chosen = ChosenFit(fit, picture.size(), QSize(size.width, size.height));
        const Placement placed = chosen == Fit::Cover
            ? Placement{{stage.width(), stage.height()}, 0, 0}
            : PlacementOf(chosen, {picture.width(), picture.height()}, size);
        const double across = double(placed.size.width) / picture.width();
        const double down = double(placed.size.height) / picture.height();
        staged = RectF{placed.x + focus->x * across, placed.y + focus->y * down, focus->width * across,
                       focus->height * down};
    }
    const Size size{frame.width(), frame.height()};
    const MotionPath path({motion.kind, zoom, motion.seed}, Size{stage.width(), stage.height()}, size, index, staged);
    return std::make_unique<MovingPicture>(PixelImageOf(stage), path, size);
}

} // namespace varcanza
