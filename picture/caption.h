#pragma once

// Words on a frame: a title or a caption, laid out once for a frame's size
// and blended onto each frame at an opacity.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace varcanza {

enum class CaptionRole {
    Caption, // along the bottom of the safe area, its letters about 5 % of the frame's height
    Title,   // in the middle of the frame, its letters about 9 % of the frame's height
};

// Text drawn with Qt's text layout in white on a translucent dark band, so
// that it reads over any picture, inside the frame's safe area: wrapped at
// words (or anywhere in a word too long for a line), centred, and cut after
// the last line that fits. Any character the font, or fontconfig's fallback
// for it, has is drawn. Needs a QGuiApplication (the offscreen platform will
// do), not a display.
class Caption {
public:
    // `family` empty: fontconfig's default sans-serif font.
    Caption(const QString& text, QSize frame, CaptionRole role, const QString& family = {});

    // The frame less a margin of 5 % of its width and height on every side:
    // nothing is drawn outside it.
    static QRect SafeArea(QSize frame);

    bool IsEmpty() const { return overlay_.isNull(); }
    // The band and its text, premultiplied, and where it goes on the frame.
    const QImage& Overlay() const { return overlay_; }
    QPoint At() const { return at_; }

    // Blends the caption onto a frame of the size it was laid out for, at
    // `opacity` from 0 (the frame untouched) to 1.
    void DrawOn(QImage& frame, double opacity) const;

private:
    QImage overlay_;
    QPoint at_;
};

} // namespace varcanza
