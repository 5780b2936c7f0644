#include "picture_pane.h"

#include "accessible_role.h"
#include "defaults.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <cmath>

namespace varcanza {

namespace {

bool IsWhole(qreal scale)
{
    return scale == std::round(scale);
}

} // namespace

PicturePane::PicturePane(QWidget* parent)
    : QFrame(parent), canvas_(PaneInnerSize, DefaultBackground())
{
    ShowAccessibleAs<PicturePane, QAccessible::Graphic>();

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(FrameWidth);
    setFocusPolicy(Qt::StrongFocus);
    resize(OuterSize);
}

void PicturePane::SetPicture(const QImage& picture)
{
    canvas_.SetPicture(picture);
    update();
}

QRegion PicturePane::TakeChangedRegion()
{
    const QRegion changed = canvas_.TakeChanged().translated(contentsRect().topLeft());
    if (IsWhole(devicePixelRatioF()))
        return changed;
    // Smoothing blends each pixel into its neighbours' screen pixels.
    QRegion grown;
    for (const QRect& rect : changed)
        grown += rect.adjusted(-1, -1, 1, 1);
    return grown & contentsRect();
}

void PicturePane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // At a whole device pixel ratio each picture pixel becomes a square block
    // of screen pixels, crisp; at a fractional one the blocks would be uneven,
    // so the picture is drawn smoothly instead. The painter keeps to the
    // region being repainted.
    const QTransform toDevice = painter.deviceTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !IsWhole(toDevice.m11()) || !IsWhole(toDevice.m22()));
    painter.drawImage(contentsRect(), canvas_.Image());
    if (hasFocus())
        DrawFocusFrame(painter);
}

void PicturePane::DrawFocusFrame(QPainter& painter) const
{
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    // Some styles show focus only once the keyboard has moved it; a pane has
    // no other sign of focus, so it shows it however the focus came.
    option.state |= QStyle::State_KeyboardFocusChange;
    painter.save();
    painter.setClipRegion(QRegion(rect()) - contentsRect());
    // The style's focus rectangle on each line of the frame, as thick as the frame.
    for (int inset = 0; inset < frameWidth(); ++inset) {
        option.rect = rect().adjusted(inset, inset, -inset, -inset);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.restore();
}

} // namespace varcanza

#include "moc_picture_pane.cpp"
