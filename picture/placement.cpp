#include "placement.h"

#include <QPainter>

#include <algorithm>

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

} // namespace

QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background)
{
    Scaled placed = ScaleFor(picture, size, fit);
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
