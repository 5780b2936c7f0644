/*
 * Hands the show engine's frames to a RenderJob: JobFrames wraps each ImageView as a QImage of one
 * fixed format and turns the changed rectangle into a region hint. OverlayOf turns a caption into
 * a premultiplied overlay placed at the caption's spot.
 */
#include "job_frames.h"

#include "image_pixels.h"

#include <utility>

namespace varcanza::render {

JobFrames::JobFrames(RenderJob& job, QImage::Format format, std::function<bool(const SlideMoment&)> straight)
    : job_(job), format_(format), straight_(std::move(straight))
{
}

void JobFrames::Add(ImageView frame, Rect changed, std::int64_t shownFor)
{
    // An empty changed rectangle becomes an empty region.
    const QRegion hint = changed.Empty() ? QRegion() : QRegion(changed.x, changed.y, changed.width, changed.height);
    job_.Add(ImageOf(frame, format_), hint, shownFor);
}

Overlay OverlayOf(const Caption& caption, int slide)
{
    const QImage pixels = caption.Overlay().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return {PixelImageOf(pixels), caption.At().x(), caption.At().y(), slide};
}

} // namespace varcanza::render
