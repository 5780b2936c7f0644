#pragma once

// PaneCanvas: the picture a pane shows, as pixels the effects read and write.

#include "changed_area.h"
#include "pane.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <functional>

namespace varcanza {

// The inner area of the window's picture panes, in pixels.
inline constexpr QSize PaneInnerSize{397, 263};

// What a picture pane shows, with the pane operations that the reveal effects
// use on it: an RGBX8888 picture of a fixed size. It keeps the bounds of the
// pixels set since they were last taken, and can call back every so many
// pixel steps, so that a run can be paced or cut into frames.
class PaneCanvas final : public SurfacePane {
public:
    PaneCanvas(QSize size, const QColor& background);
    PaneCanvas(const PaneCanvas&) = delete;
    PaneCanvas& operator=(const PaneCanvas&) = delete;

    // The pane's way of showing a picture: at its own size from the top-left
    // corner, cut off at the right and bottom, the background elsewhere.
    // Replaces everything shown, the pixels set included.
    void SetPicture(const QImage& picture);
    // Shows a picture of the canvas's own size, pixel for pixel.
    void Show(const QImage& picture);

    // What the canvas shows now; it changes with every pixel set, so copy()
    // it to keep it.
    const QImage& Image() const { return image_; }
    QSize Size() const { return image_.size(); }

    void PSet(float x, float y, Colour colour)
    {
        if (const auto p = Put(x, y, colour))
            changed_.Note(p->x, p->y);
        if (--stepsToCall_ == 0) [[unlikely]]
            stepsToCall_ = call_();
    }

    // The pixels set since the last call, in canvas coordinates.
    QRegion TakeChanged();

    // Calls `call` once `steps` more pixel steps (points set, on the grid or
    // off it) have been made, and again after as many steps as each call
    // returns, until one returns 0; `steps` from 1. WatchSteps(0, {}) stops the calls.
    void WatchSteps(std::int64_t steps, std::function<std::int64_t()> call);

private:
    QImage image_;
    QColor background_;
    ChangedArea changed_;
    std::function<std::int64_t()> call_;
    std::int64_t stepsToCall_ = 0;
};

} // namespace varcanza
