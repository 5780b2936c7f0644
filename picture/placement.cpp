#include "placement.h"

#include "image_pixels.h"
#include "placed_picture.h"
#include "resample.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace varcanza {

namespace {

// Whether every pixel of an RGBA8888 picture has the same alpha.
bool EvenAlpha(const QImage& picture)
{
    const std::uint8_t first = picture.constScanLine(0)[3];
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            if (row[4 * x + 3] != first)
                return false;
    }
    return true;
}

// The picture scaled for the fit, and where its top-left corner goes.
struct Scaled {
    QImage picture;
    QPoint at;
};

Scaled ScaleFor(const QImage& picture, QSize size, Fit fit, std::optional<RectF> focus)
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
    case Fit::Contain:
    case Fit::Blur:
    case Fit::Auto: {
        const Placement placement = PlacementOf(fit, {picture.width(), picture.height()},
                                                {size.width(), size.height()}, focus);
        const QSize scaledSize(placement.size.width, placement.size.height);
        QImage scaled = picture;
        if (scaledSize != picture.size()) {
            // Scaled by the show engine, so that every front end has the same pixels: as premultiplied
            // colour, or, where every pixel is as opaque as the others, as it is, which keeps its colours
            // exactly (premultiplied, a faint pixel's colour would lose its low bits).
            const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
            const bool even = EvenAlpha(straight);
            const QImage source = even ? straight : picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            const PixelImage resampled = Resampled(ViewOf(source), placement.size);
            scaled = ImageOf(resampled.View(), even ? QImage::Format_RGBA8888 : QImage::Format_RGBA8888_Premultiplied)
                         .copy();
        }
        const QPoint offset(placement.x, placement.y);
        if (fit == Fit::Cover)
            return {scaled.copy(QRect(-offset, size)), {0, 0}};
        return {scaled, offset};
    }
    }
    return {picture, {0, 0}};
}

// Copies the rows of `picture`, a 32-bit format like the canvas's, onto
// `canvas` with its corner at `at`, as far as the canvas reaches.
void CopyRows(const QImage& picture, QPoint at, QImage& canvas)
{
    const QRect area = QRect(at, picture.size()).intersected(canvas.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(canvas.scanLine(y) + std::size_t{4} * area.left(),
                    picture.constScanLine(y - at.y()) + std::size_t{4} * (area.left() - at.x()),
                    std::size_t{4} * area.width());
}

// The picture contained over its blurred fill, over a background that is not opaque.
QImage PlaceOverFill(const QImage& picture, const Scaled& placed, QSize size, const QColor& background)
{
    QImage canvas(size, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, BlurredFill(picture, size));
    painter.drawImage(placed.at, placed.picture);
    painter.end();
    canvas.convertTo(QImage::Format_RGBA8888);
    return canvas;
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
    CopyRows(placed.picture, placed.at, canvas);
    return canvas;
}

} // namespace

std::uint32_t PixelWordOf(const QColor& colour)
{
    const QRgb rgb = colour.rgb();
    return std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16 | 0xFF000000u;
}

Qt::AspectRatioMode ScaledModeFor(Fit fit)
{
    return fit == Fit::Cover || fit == Fit::Auto ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
}

QImage BlurredFill(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QImage premultiplied = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const PixelImage fill = BlurredFillOf(ViewOf(premultiplied), {size.width(), size.height()});
    return ImageOf(fill.View(), QImage::Format_RGBA8888_Premultiplied).copy();
}

QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background, std::optional<RectF> focus)
{
    if (background.isValid() && background.alpha() == 255) {
        if (picture.isNull()) {
            QImage canvas(size, QImage::Format_RGBX8888);
            canvas.fill(background);
            return canvas;
        }
        // Over an opaque background the show engine places it, as it does for every front end.
        QImage shown = picture;
        if (ChosenFit(fit, picture.size(), size) == Fit::None
            && (picture.width() > size.width() || picture.height() > size.height()))
            // Only the top-left part shows: converting the rest would only take time.
            shown = picture.copy(0, 0, std::min(picture.width(), size.width()), std::min(picture.height(), size.height()));
        shown.convertTo(QImage::Format_RGBA8888);
        const PixelImage placed
            = PlacedPicture(ViewOf(shown), {size.width(), size.height()}, fit, PixelWordOf(background), focus);
        return ImageOf(placed.View(), QImage::Format_RGBX8888).copy();
    }
    fit = ChosenFit(fit, picture.size(), size);
    Scaled placed = ScaleFor(picture, size, fit, focus);
    if (fit == Fit::Blur)
        return PlaceOverFill(picture, placed, size, background);
    return PlaceOverSeeThrough(std::move(placed), size, background);
}

} // namespace varcanza
