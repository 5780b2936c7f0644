#pragma once

#include "effects.h"

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstdint>

namespace varcanza {

// Told every so many pixel steps made on a pane.
class StepObserver {
public:
    virtual ~StepObserver() = default;
    // The steps asked for have been made; returns how many to make before the next call.
    virtual std::int64_t StepsMade() = 0;
};

// A sunken picture box. It shows its picture at the picture's own size from
// its inner top-left corner, cut off at the right and bottom edges, with its
// background elsewhere, and offers the reveal effects the pane operations over
// the pixels it shows.
class PicturePane final : public QFrame, public SurfacePane {
    Q_OBJECT

public:
    static constexpr QSize OuterSize{401, 267};

    explicit PicturePane(QWidget* parent = nullptr);

    // Replaces everything the pane shows, the pixels set on it included.
    void SetPicture(QImage picture);
    // What the inner area shows now, as a copy.
    QImage Canvas() const { return canvas_.copy(); }

    void PSet(float x, float y, Colour colour) override
    {
        if (const auto p = Put(x, y, colour))
            NoteChanged(*p);
        if (observer_ && --stepsToObserver_ == 0)
            stepsToObserver_ = observer_->StepsMade();
    }

    // The pixels set since the last call, in widget coordinates.
    QRegion TakeChangedRegion();
    // Calls the observer once `steps` pixel steps have been made, and then as
    // it asks; a null observer stops the calls.
    void WatchSteps(StepObserver* observer, std::int64_t steps);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Bounds of the pixels set, one per quarter of the inner area, so that
    // bands far apart do not make one large rectangle.
    struct Bounds {
        int left, top, right, bottom;
    };
    void NoteChanged(Point p)
    {
        Bounds& bounds = changed_[(p.y >= canvas_.height() / 2 ? 2 : 0) + (p.x >= canvas_.width() / 2 ? 1 : 0)];
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    void ClearChanged();

    QImage canvas_;
    std::array<Bounds, 4> changed_{};
    StepObserver* observer_ = nullptr;
    std::int64_t stepsToObserver_ = 0;
};

} // namespace varcanza
