/*
 * Lays out a caption or title inside a frame's safe area and paints it once onto a transparent
 * overlay, as a rounded dark band with the text on it. DrawOn then blends that overlay into any
 * frame at a given opacity. The constructor tries sizes from the asked one downward in 5% steps,
 * breaking lines at spaces only. Failing that, it makes one last layout at half size that may also
 * break inside words, and throws CaptionTooLong if even that does not fit. The band's place
 * follows the style's position, or else the role.
 */
#include "caption.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace varcanza {

namespace {

// The start of a text, for a one-line message: its line ends as " / ", at
// most 40 characters, then "...".
std::string Quoted(const QString& text)
{
    constexpr int Most = 40;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    if (shown.size() > Most) {
        int cut = Most;
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // cut moves back one.
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("...");
    }
    return shown.toStdString();
}

// Each margin of the safe area is this share of the frame's side, rounded up: a 1920 x 1080 frame
// loses 96 and 54 pixels.
constexpr double SafeMargin = 0.05;
constexpr double CaptionLetters = 0.05;
constexpr double TitleLetters = 0.09;
// How far a text too long for its lines is made smaller, and in what steps.
constexpr double SmallestShare = 0.5;
constexpr double ShrinkStep = 0.95;
// The band: this dark, and this far around the text, in ems.
const QColor BandColour(0, 0, 0, 140);
constexpr double BandPaddingAcross = 0.5;
constexpr double BandPaddingDown = 0.25;

// A text laid out at one size, and whether it fits.
struct Layout {
    std::unique_ptr<QTextLayout> text;
    double paddingAcross = 0, paddingDown = 0;
    double height = 0;
    bool fits = false;
};

// Lays out `text` in `font` within `safe`: in lines as wide as the band
// leaves, broken at spaces only unless `anywhere`.
Layout LayOut(const QString& text, const QFont& font, QRect safe, int mostLines, bool anywhere)
{
    Layout layout;
    // The padding scales with the pixel size: at 54 pixels it is 27 across and 14 down (13.5
    // rounded up).
    layout.paddingAcross = std::ceil(BandPaddingAcross * font.pixelSize());
    layout.paddingDown = std::ceil(BandPaddingDown * font.pixelSize());
    const double lineWidth = safe.width() - 2 * layout.paddingAcross;
    const double mostHeight = safe.height() - 2 * layout.paddingDown;
    // The layout is returned with fits false and no text, so the caller shrinks further or throws.
    if (lineWidth < 1 || mostHeight < 1)
        return layout;
    layout.text = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.text->setTextOption(option);
    layout.text->setCacheEnabled(true);
    layout.text->beginLayout();
    bool wordTooWide = false;
    for (QTextLine line = layout.text->createLine(); line.isValid(); line = layout.text->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, layout.height));
        layout.height += line.height();
        // A line wider than lineWidth holds a word that could not be broken where it was allowed;
        // such a layout does not fit.
        wordTooWide = wordTooWide || line.naturalTextWidth() > lineWidth;
    }
    layout.text->endLayout();
    layout.fits = !wordTooWide && layout.text->lineCount() <= mostLines && layout.height <= mostHeight;
    return layout;
}

} // namespace

QRect Caption::SafeArea(QSize frame)
{
    const int across = int(std::ceil(frame.width() * SafeMargin));
    const int down = int(std::ceil(frame.height() * SafeMargin));
    return QRect(QPoint(0, 0), frame).adjusted(across, down, -across, -down);
}

int Caption::MostLines(CaptionRole role) { return role == CaptionRole::Title ? 4 : 3; }

Caption::Caption(const QString& text, QSize frame, CaptionRole role, const QString& family)
    : Caption(text, frame, role, CaptionStyle{.family = family})
{
}

Caption::Caption(const QString& text, QSize frame, CaptionRole role, const CaptionStyle& style)
{
    // A line break of the text's is one of the layout's.
    QString shown = text.trimmed();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QRect safe = SafeArea(frame);
    if (shown.isEmpty() || safe.isEmpty())
        return;

    QFont font(style.family.isEmpty() ? QStringLiteral("sans-serif") : style.family);
    font.setStyleHint(QFont::SansSerif);
    if (role == CaptionRole::Title)
        font.setWeight(QFont::DemiBold);
    // A style size above zero replaces the role's share. For example, a title in a 1920 x 1080
    // frame asks 0.09 x 1080 = 97.2 pixels.
    const double share = style.size > 0 ? style.size : role == CaptionRole::Title ? TitleLetters : CaptionLetters;
    const double asked = share * std::min(frame.width(), frame.height());
    const int mostLines = MostLines(role);

    // The largest size down to half the asked one at which the text fits
    // broken at spaces; else, at that half, words wider than a line broken too.
    Layout layout;
    const auto layOutAt = [&](double size, bool anywhere) {
        font.setPixelSize(std::max(1, int(std::lround(size))));
        layout = LayOut(shown, font, safe, mostLines, anywhere);
        return layout.fits;
    };
    double size = asked;
    // Each shrink goes ahead only while the next size stays at or above half: from 97.2 that is 13
    // steps, ending near 49.8, above 48.6.
    while (!layOutAt(size, false) && size * ShrinkStep >= asked * SmallestShare)
        size *= ShrinkStep;
    // When no size fits, half the size is tried once with breaks inside words; layout then holds
    // that last attempt.
    if (!layout.fits && !layOutAt(asked * SmallestShare, true))
        throw CaptionTooLong("the text '" + Quoted(text) + "' does not fit a " + std::to_string(frame.width())
                             + " x " + std::to_string(frame.height()) + " frame in "
                             + std::to_string(mostLines) + " lines, even at half its size");

    const QTextLayout& words = *layout.text;
    QRectF inked;
    for (int i = 0; i < words.lineCount(); ++i) {
        const QTextLine line = words.lineAt(i);
        inked |= line.naturalTextRect();
        // lines_ keeps each shown line trimmed and without the separators put in above.
        lines_.append(shown.mid(line.textStart(), line.textLength()).trimmed().remove(QChar::LineSeparator));
    }
    const QRectF band = inked.adjusted(-layout.paddingAcross, -layout.paddingDown, layout.paddingAcross,
                                       layout.paddingDown);
    // The band's size is bounded by the safe area's, so the band stays inside the margins.
    const QSize bandSize = QSize(int(std::ceil(band.width())), int(std::ceil(band.height()))).boundedTo(safe.size());
    const CaptionPosition position
        = style.position.value_or(role == CaptionRole::Title ? CaptionPosition::Middle : CaptionPosition::Bottom);
    const int left = safe.left() + (safe.width() - bandSize.width()) / 2;
    // Bottom puts the band's last row on the safe area's last row, since bottom() is inclusive.
    const int top = position == CaptionPosition::Top      ? safe.top()
        : position == CaptionPosition::Middle            ? safe.top() + (safe.height() - bandSize.height()) / 2
                                                         : safe.bottom() + 1 - bandSize.height();
    at_ = QPoint(left, top);

    overlay_ = QImage(bandSize, QImage::Format_ARGB32_Premultiplied);
    overlay_.fill(Qt::transparent);
    QPainter painter(&overlay_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BandColour);
    const double radius = layout.paddingDown;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(bandSize)), radius, radius);
    painter.setPen(style.colour);
    for (int i = 0; i < words.lineCount(); ++i)
        words.lineAt(i).draw(&painter, -band.topLeft());
    painter.end();
}

void Caption::DrawOn(QImage& frame, double opacity) const
{
    // A null overlay means empty text or an empty safe area. The negated test also skips a NaN
    // opacity.
    if (overlay_.isNull() || !(opacity > 0))
        return;
    QPainter painter(&frame);
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(at_, overlay_);
}

} // namespace varcanza
