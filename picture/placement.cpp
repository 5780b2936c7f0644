#include "placement.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>

namespace varcanza {

namespace {

// The picture scaled for the fit, and where its top-left corner goes.
struct Scaled {
    QImage picture;
    QPoint at;
};

Scaled ScaleFor(const QImage& picture, QSize size, Fit fit)
{
    switch (fit) {
    case Fit::None:
        // Only the top-left part shows: converting the rest would only take time.
        if (picture.width() > size.width() || picture.height() > size.height())
            return {picture.copy(0, 0, std::min(picture.width(), size.width()),
                                 std::min(picture.height(), size.height())),
                    {0, 0}};
        return {picture, {0, 0}};
    case Fit::Cover:
    case Fit::Contain: {
        const auto mode = fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
        const QSize scaledSize = picture.size().scaled(size, mode).expandedTo({1, 1});
        QImage scaled = scaledSize == picture.size()
            ? picture
            : picture.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QPoint offset((size.width() - scaledSize.width()) / 2, (size.height() - scaledSize.height()) / 2);
        if (fit == Fit::Cover)
            return {scaled.copy(QRect(-offset, size)), {0, 0}};
        return {scaled, offset};
    }
    }
    return {picture, {0, 0}};
}

// The placed picture over a background that is not opaque.
QImage PlaceOverSeeThrough(Scaled placed, QSize size, const QColor& background)
{
    if (background.isValid() && background.alpha() > 0) {
        // Composed in premultiplied form, the only one that QPainter blends in.
        QImage canvas(size, QImage::Format_RGBA8888_Premultiplied);
        canvas.fill(background);
        if (!placed.picture.isNull()) {
            QPainter painter(&canvas);
            painter.drawImage(placed.at, placed.picture);
        }
        canvas.convertTo(QImage::Format_RGBA8888);
        return canvas;
    }
    // Nothing behind the picture: its own pixels, as they are, rows copied
    // over a transparent canvas.
    QImage canvas(size, QImage::Format_RGBA8888);
    canvas.fill(Qt::transparent);
    if (placed.picture.isNull())
        return canvas;
    placed.picture.convertTo(QImage::Format_RGBA8888);
    const QRect area = QRect(placed.at, placed.picture.size()).intersected(canvas.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(canvas.scanLine(y) + std::size_t{4} * area.left(),
                    placed.picture.constScanLine(y - placed.at.y()) + std::size_t{4} * (area.left() - placed.at.x()),
                    std::size_t{4} * area.width());
    return canvas;
}

} // namespace

QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background)
{
    Scaled placed = ScaleFor(picture, size, fit);
    if (!background.isValid() || background.alpha() < 255)
        return PlaceOverSeeThrough(std::move(placed), size, background);
    // A picture that covers the whole canvas is the canvas, in its format.
    if (!placed.picture.hasAlphaChannel() && placed.at == QPoint(0, 0) && placed.picture.size() == size) {
        placed.picture.convertTo(QImage::Format_RGBX8888);
        return placed.picture;
    }
    QImage canvas(size, QImage::Format_RGBX8888);
    canvas.fill(background);
    if (placed.picture.isNull())
        return canvas;
    QPainter painter(&canvas);
    if (placed.picture.hasAlphaChannel()) {
        placed.picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // In the canvas's own format, drawing is a plain copy of the rows.
        placed.picture.convertTo(QImage::Format_RGBX8888);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.drawImage(placed.at, placed.picture);
    painter.end();
    return canvas;
}

} // namespace varcanza
