/*
 * Keeps a pane's picture in an RGBX8888 QImage whose pixels are attached to the pane once, at
 * construction, so every later write must land in those same bytes. Show and SetPicture copy a
 * whole picture in and forget what was set before. TakeChanged turns the bounds noted by PSet into
 * a QRegion, and WatchSteps arms the callback that PSet counts down.
 */
#include "pane_canvas.h"

#include "image_pixels.h"
#include "placement.h"

#include <cstring>
#include <stdexcept>

namespace varcanza {

PaneCanvas::PaneCanvas(QSize size, const QColor& background)
    : image_(size, QImage::Format_RGBX8888), background_(background), changed_(size.width(), size.height())
{
    image_.fill(background_);
    // The filled picture already owns its pixels, and the pane keeps pointing at them from here
    // on.
    Attach(PixelsOf(image_));
}

void PaneCanvas::SetPicture(const QImage& picture)
{
    Show(Place(picture, image_.size(), Fit::None, background_));
}

void PaneCanvas::Show(const QImage& picture)
{
    if (picture.size() != image_.size() || picture.format() != QImage::Format_RGBX8888)
        throw std::invalid_argument("PaneCanvas::Show: an RGBX8888 picture of the canvas's size expected");
    // Into the pixels that PSet writes, so that the canvas never detaches from them.
    for (int y = 0; y < image_.height(); ++y)
        std::memcpy(Row(y), picture.constScanLine(y), static_cast<std::size_t>(image_.width()) * 4);
    // TakeChanged then reports only points set after this picture.
    changed_.Clear();
}

QRegion PaneCanvas::TakeChanged()
{
    QRegion changed;
    for (const ChangedArea::Rect& r : changed_.Take()) {
        // A QRect built from two corners includes both, so right and bottom count as inside.
        if (!r.Empty())
            changed += QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
    }
    return changed;
}

void PaneCanvas::WatchSteps(std::int64_t steps, std::function<std::int64_t()> call)
{
    call_ = std::move(call);
    // An empty function sets the count to 0, so PSet's decrement passes zero without calling it.
    stepsToCall_ = call_ ? steps : 0;
}

} // namespace varcanza
