#pragma once

// Words on a frame: a title or a caption, laid out once for a frame's size
// and blended onto each frame at an opacity.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace varcanza {

enum class CaptionRole {
    Caption, // at the bottom of the safe area, its letters 5 % of the frame's short side, at most 3 lines
    Title,   // in the middle of the frame, its letters 9 % of the frame's short side, at most 4 lines
};

enum class CaptionPosition { Top, Middle, Bottom };

// How a caption looks; each setting left as it is takes the role's own.
struct CaptionStyle {
    std::optional<CaptionPosition> position{};
    double size = 0;           // the letters' height as a share of the frame's short side; 0: the role's
    QColor colour = Qt::white; // the letters'
    QString family{};          // empty: fontconfig's default sans-serif font
};

// A text that does not fit its frame's safe area in its role's lines, even
// with its letters at half their size; what() names the text.
class CaptionTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text drawn with Qt's text layout on a translucent dark band, so that it
// reads over any picture, inside the frame's safe area: wrapped at spaces
// and centred, never cut. A text that needs more lines than its role has,
// or has a word wider than a line, is drawn smaller (down to half its size);
// only a word wider than the safe area at that size is broken inside. A
// "\n" in the text starts a new line. Any character the font, or
// fontconfig's fallback for it, has is drawn. Needs a QGuiApplication (the
// offscreen platform will do), not a display.
class Caption {
public:
    // Throws CaptionTooLong when the text cannot fit.
    Caption(const QString& text, QSize frame, CaptionRole role, const CaptionStyle& style = {});
    // `family` empty: fontconfig's default sans-serif font.
    Caption(const QString& text, QSize frame, CaptionRole role, const QString& family);

    // The frame less a margin of 5 % of its width and height on every side:
    // nothing is drawn outside it.
    static QRect SafeArea(QSize frame);
    // The most lines a role's text takes.
    static int MostLines(CaptionRole role);

    bool IsEmpty() const { return overlay_.isNull(); }
    // The band and its text, premultiplied, and where it goes on the frame.
    const QImage& Overlay() const { return overlay_; }
    QPoint At() const { return at_; }
    // The text of each line as it was laid out, top to bottom.
    const QStringList& Lines() const { return lines_; }

    // Blends the caption onto a frame of the size it was laid out for, at
    // `opacity` from 0 (the frame untouched) to 1.
    void DrawOn(QImage& frame, double opacity) const;

private:
    QImage overlay_;
    QPoint at_;
    QStringList lines_;
};

} // namespace varcanza
