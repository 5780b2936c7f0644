#pragma once

// A tall picture with a real face near its top (scikit-image's astronaut,
// which python3-skimage ships, on a soft grey ramp) and four marks of pure
// colours inside the corners of the face: a frame shows the face whole when
// it shows all four marks.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace varcanza::testing {

inline const QString AstronautPath = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/astronaut.png");

// The colours of the marks, top-left, top-right, bottom-right, bottom-left:
// none of them is in the photograph or the ramp.
inline constexpr std::array<QRgb, 4> MarkColours = {0xffff00ff, 0xff00ffff, 0xff00ff00, 0xff0000ff};

struct FacePortrait {
    QImage picture; // null when the photograph is missing
    QRect face;     // the face with the hair above it and the chin, in the picture's pixels
};

// A `size` picture with the 512 x 512 photograph scaled into `place`, marked
// (unless `marked` is false) with squares of a sixth of the face's width
// in its corners.
inline FacePortrait MakeFacePortrait(QSize size, const QRect& place, bool marked = true)
{
    QImage photo(AstronautPath);
    if (photo.isNull())
        return {};
    QImage canvas(size, QImage::Format_RGB32);
    QPainter painter(&canvas);
    QLinearGradient ramp(0, 0, 0, size.height());
    ramp.setColorAt(0, QColor(200, 200, 196));
    ramp.setColorAt(1, QColor(120, 124, 128));
    painter.fillRect(canvas.rect(), ramp);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, photo);
    const auto x = [&](int v) { return place.x() + v * place.width() / 512; };
    const auto y = [&](int v) { return place.y() + v * place.height() / 512; };
    const QRect face(QPoint(x(158), y(25)), QPoint(x(292), y(180)));
    if (marked) {
        const int side = std::max(4, face.width() / 6);
        const QPoint corners[] = {face.topLeft(), {face.right() - side + 1, face.top()},
                                  {face.right() - side + 1, face.bottom() - side + 1},
                                  {face.left(), face.bottom() - side + 1}};
        for (int i = 0; i < 4; ++i)
            painter.fillRect(QRect(corners[i], QSize(side, side)), QColor::fromRgb(MarkColours[std::size_t(i)]));
    }
    return {canvas, face};
}

// How many pixels of `frame` are near enough `colour` to be a mark's, past
// the blur of scaling.
inline int PixelsOf(const QImage& frame, QRgb colour)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = row[x];
            if (std::abs(qRed(p) - qRed(colour)) < 48 && std::abs(qGreen(p) - qGreen(colour)) < 48
                && std::abs(qBlue(p) - qBlue(colour)) < 48)
                ++count;
        }
    }
    return count;
}

// How many of the four marks `frame` shows, each by at least `pixels` pixels.
inline int MarksShown(const QImage& frame, int pixels = 4)
{
    return int(std::count_if(MarkColours.begin(), MarkColours.end(),
                             [&](QRgb colour) { return PixelsOf(frame, colour) >= pixels; }));
}

} // namespace varcanza::testing
