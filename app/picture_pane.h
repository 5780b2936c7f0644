#pragma once

#include "effects.h"

#include <QFrame>
#include <QImage>

namespace varcanza {

// A sunken picture box. It shows its picture at the picture's own size from
// its inner top-left corner, cut off at the right and bottom edges, with its
// background elsewhere, and offers the reveal effects the pane operations over
// the pixels it shows.
class PicturePane final : public QFrame, public Pane {
    Q_OBJECT

public:
    static constexpr QSize OuterSize{401, 267};

    explicit PicturePane(QWidget* parent = nullptr);

    // Replaces everything the pane shows, the pixels set on it included.
    void SetPicture(const QImage& picture);
    // What the inner area shows now, as a copy.
    QImage Canvas() const { return canvas_.copy(); }

    ScaleUnit ScaleMode() const override { return surface_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit) override { surface_.SetScaleMode(unit); }
    float ScaleWidth() const override { return surface_.ScaleWidth(); }
    float ScaleHeight() const override { return surface_.ScaleHeight(); }
    Hdc hdc() const override { return surface_.hdc(); }
    void PSet(float x, float y, Colour colour) override;

    // The part of the inner area set since the last call, in widget coordinates.
    QRect TakeChangedRect();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage canvas_;
    PaneSurface surface_;
    int changedLeft_ = 0;
    int changedTop_ = 0;
    int changedRight_ = -1;
    int changedBottom_ = -1;
};

} // namespace varcanza
