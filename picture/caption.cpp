#include "caption.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varcanza {

namespace {

constexpr double SafeMargin = 0.05;
constexpr double CaptionLetters = 0.05;
constexpr double TitleLetters = 0.09;
// The band: this dark, and this far around the text, in ems.
const QColor BandColour(0, 0, 0, 140);
constexpr double BandPaddingAcross = 0.5;
constexpr double BandPaddingDown = 0.25;

} // namespace

QRect Caption::SafeArea(QSize frame)
{
    const int across = int(std::ceil(frame.width() * SafeMargin));
    const int down = int(std::ceil(frame.height() * SafeMargin));
    return QRect(QPoint(0, 0), frame).adjusted(across, down, -across, -down);
}

Caption::Caption(const QString& text, QSize frame, CaptionRole role, const QString& family)
{
    const QString shown = text.trimmed();
    const QRect safe = SafeArea(frame);
    if (shown.isEmpty() || safe.isEmpty())
        return;

    QFont font(family.isEmpty() ? QStringLiteral("sans-serif") : family);
    font.setStyleHint(QFont::SansSerif);
    const double letters = (role == CaptionRole::Title ? TitleLetters : CaptionLetters) * frame.height();
    font.setPixelSize(std::max(1, int(std::lround(letters))));
    if (role == CaptionRole::Title)
        font.setWeight(QFont::DemiBold);
    const double paddingAcross = std::ceil(BandPaddingAcross * font.pixelSize());
    const double paddingDown = std::ceil(BandPaddingDown * font.pixelSize());
    const double lineWidth = safe.width() - 2 * paddingAcross;
    const double mostHeight = safe.height() - 2 * paddingDown;
    if (lineWidth < 1 || mostHeight < 1)
        return;

    QTextLayout layout(shown, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    double height = 0;
    int kept = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        if (height + line.height() > mostHeight)
            break;
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++kept;
    }
    layout.endLayout();
    if (kept == 0)
        return;

    QRectF words;
    for (int i = 0; i < kept; ++i)
        words |= layout.lineAt(i).naturalTextRect();
    const QRectF band = words.adjusted(-paddingAcross, -paddingDown, paddingAcross, paddingDown);
    const QSize size = QSize(int(std::ceil(band.width())), int(std::ceil(band.height()))).boundedTo(safe.size());
    const int left = safe.left() + (safe.width() - size.width()) / 2;
    const int top = role == CaptionRole::Title ? safe.top() + (safe.height() - size.height()) / 2
                                               : safe.bottom() + 1 - size.height();
    at_ = QPoint(left, top);

    overlay_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    overlay_.fill(Qt::transparent);
    QPainter painter(&overlay_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BandColour);
    const double radius = paddingDown;
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setPen(Qt::white);
    for (int i = 0; i < kept; ++i)
        layout.lineAt(i).draw(&painter, -band.topLeft());
    painter.end();
}

void Caption::DrawOn(QImage& frame, double opacity) const
{
    if (overlay_.isNull() || !(opacity > 0))
        return;
    QPainter painter(&frame);
    painter.setOpacity(std::min(opacity, 1.0));
    painter.drawImage(at_, overlay_);
}

} // namespace varcanza
