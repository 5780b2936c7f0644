#include "placement.h"

#include "image_pixels.h"
#include "region_sampler.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace varcanza {

namespace {

// The blurred fill is made at this long side, whatever the canvas's size, and
// blurred by three passes of a box of this radius each way: about 3.5 % of
// the canvas's long side, enough that no detail of the picture reads in it.
constexpr int FillLongSide = 128;
constexpr int FillBoxRadius = 4;
constexpr int FillBoxPasses = 3;
// Its brightness, in 256ths: dark enough that the picture stands out.
constexpr int FillBrightness = 150;

// One pass of a box blur along a line of `count` premultiplied pixels, `step`
// words apart; beyond the ends the end pixels repeat.
void BoxBlurLine(std::uint32_t* line, int count, int step, int radius, std::vector<std::uint32_t>& scratch)
{
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[std::ptrdiff_t(i) * step];
    const auto at = [&](int i) { return scratch[std::size_t(std::clamp(i, 0, count - 1))]; };
    const int width = 2 * radius + 1;
    std::array<std::uint32_t, 4> sums{};
    for (int i = -radius; i <= radius; ++i)
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += (at(i) >> (8 * c)) & 0xFFu;
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= ((sums[std::size_t(c)] + std::uint32_t(width / 2)) / std::uint32_t(width)) << (8 * c);
        line[std::ptrdiff_t(i) * step] = pixel;
        const std::uint32_t leaving = at(i - radius), coming = at(i + radius + 1);
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += ((coming >> (8 * c)) & 0xFFu) - ((leaving >> (8 * c)) & 0xFFu);
    }
}

// Every row, then every column, blurred by a box; repeated, it approaches a
// Gaussian blur.
void BoxBlur(QImage& image, int radius, int passes)
{
    auto* words = reinterpret_cast<std::uint32_t*>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    std::vector<std::uint32_t> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            BoxBlurLine(words + std::ptrdiff_t(y) * stride, image.width(), 1, radius, scratch);
        for (int x = 0; x < image.width(); ++x)
            BoxBlurLine(words + x, image.height(), stride, radius, scratch);
    }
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
        QImage scaled = scaledSize == picture.size()
            ? picture
            : picture.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

// The picture contained over its blurred fill, over the background.
QImage PlaceOverFill(const QImage& picture, Scaled placed, QSize size, const QColor& background)
{
    const bool opaque = background.isValid() && background.alpha() == 255;
    if (opaque && !picture.hasAlphaChannel()) {
        // The fill of an opaque picture is opaque: it is the canvas, and the
        // picture's rows are copied onto it.
        QImage canvas = BlurredFill(picture, size);
        canvas.reinterpretAsFormat(QImage::Format_RGBX8888);
        placed.picture.convertTo(QImage::Format_RGBX8888);
        CopyRows(placed.picture, placed.at, canvas);
        return canvas;
    }
    QImage canvas(size, opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&canvas);
    painter.drawImage(0, 0, BlurredFill(picture, size));
    painter.drawImage(placed.at, placed.picture);
    painter.end();
    if (!opaque)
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

Qt::AspectRatioMode ScaledModeFor(Fit fit)
{
    return fit == Fit::Cover || fit == Fit::Auto ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
}

QImage BlurredFill(const QImage& picture, QSize size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    const QSize small = size.scaled(std::min(size.width(), FillLongSide), std::min(size.height(), FillLongSide),
                                    Qt::KeepAspectRatio)
                            .expandedTo({1, 1});
    const QSize covering = picture.size().scaled(small, Qt::KeepAspectRatioByExpanding).expandedTo({1, 1});
    // A large photo is first thinned to twice the size: what aliasing that
    // leaves, the blur takes away, at a fraction of smooth scaling's time.
    QImage reduced = picture;
    if (picture.width() > 4 * covering.width() && picture.height() > 4 * covering.height())
        reduced = picture.scaled(covering * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage fill = reduced.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .copy(QRect(QPoint((covering.width() - small.width()) / 2,
                                         (covering.height() - small.height()) / 2),
                                  small))
                      .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    BoxBlur(fill, FillBoxRadius, FillBoxPasses);
    for (int y = 0; y < fill.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(fill.scanLine(y));
        for (int x = 0; x < fill.width(); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t rb = (((p & 0x00FF00FFu) * FillBrightness) >> 8) & 0x00FF00FFu;
            const std::uint32_t g = (((p & 0x0000FF00u) * FillBrightness) >> 8) & 0x0000FF00u;
            row[x] = (p & 0xFF000000u) | rb | g;
        }
    }
    QImage scaled(size, fill.format());
    SampleRegion(ViewOf(fill), {0, 0, double(fill.width()), double(fill.height())}, ViewOf(scaled));
    return scaled;
}

QImage Place(const QImage& picture, QSize size, Fit fit, const QColor& background, std::optional<RectF> focus)
{
    fit = ChosenFit(fit, picture.size(), size);
    Scaled placed = ScaleFor(picture, size, fit, focus);
    if (fit == Fit::Blur)
        return PlaceOverFill(picture, std::move(placed), size, background);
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
