#pragma once

// PicturePane: one of the window's two sunken picture boxes.

#include "pane.h"
#include "pane_canvas.h"

#include <QFrame>
#include <QImage>
#include <QRegion>

#include <cstdint>
#include <functional>

class QPainter;

namespace varcanza {

// A sunken picture box. It shows its picture at the picture's own size from
// its inner top-left corner, cut off at the right and bottom edges, with its
// background elsewhere, and offers the reveal effects the pane operations
// over the pixels it shows. With the keyboard focus it shows a focus frame
// over its own frame, never over the picture. Assistive technology sees it
// as an image, named by setAccessibleName.
class PicturePane final : public QFrame {
    Q_OBJECT

public:
    static constexpr int FrameWidth = 2;
    static constexpr QSize OuterSize = PaneInnerSize + QSize(2 * FrameWidth, 2 * FrameWidth);

    explicit PicturePane(QWidget* parent = nullptr);

    // Replaces everything the pane shows, the pixels set on it included.
    void SetPicture(const QImage& picture);
    // What the inner area shows now, as a copy.
    QImage Canvas() const { return canvas_.Image().copy(); }

    // The pane operations of the reveal effects.
    ScaleUnit ScaleMode() const { return canvas_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit) { canvas_.SetScaleMode(unit); }
    float ScaleWidth() const { return canvas_.ScaleWidth(); }
    float ScaleHeight() const { return canvas_.ScaleHeight(); }
    Hdc hdc() const { return canvas_.hdc(); }
    void PSet(float x, float y, Colour colour) { canvas_.PSet(x, y, colour); }

    // The pixels set since the last call, in widget coordinates.
    QRegion TakeChangedRegion();
    // Calls back every so many pixel steps; see PaneCanvas::WatchSteps.
    void WatchSteps(std::int64_t steps, std::function<std::int64_t()> call)
    {
        canvas_.WatchSteps(steps, std::move(call));
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawFocusFrame(QPainter& painter) const;

    PaneCanvas canvas_;
};

} // namespace varcanza
