#pragma once

#include "pane.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace varcanza {

// The inner area of the window's picture panes, in pixels.
inline constexpr QSize PaneInnerSize{397, 263};

// The colour a pane shows where no picture reaches: the palette's Button colour.
QColor PaneBackground();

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
            NoteChanged(*p);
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
    // Bounds of the pixels set, one per quarter of the canvas, so that bands
    // far apart do not make one large rectangle.
    struct Bounds {
        int left, top, right, bottom;
    };
    void NoteChanged(Point p)
    {
        Bounds& bounds = changed_[(p.y >= image_.height() / 2 ? 2 : 0) + (p.x >= image_.width() / 2 ? 1 : 0)];
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    void ClearChanged();

    QImage image_;
    QColor background_;
    std::array<Bounds, 4> changed_{};
    std::function<std::int64_t()> call_;
    std::int64_t stepsToCall_ = 0;
};

} // namespace varcanza
