#include "picture_pane.h"

#include <QPainter>
#include <QPaintEvent>

namespace varcanza {

PicturePane::PicturePane(QWidget* parent)
    : QFrame(parent), canvas_(PaneInnerSize, palette().color(QPalette::Button))
{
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
    return canvas_.TakeChanged().translated(contentsRect().topLeft());
}

void PicturePane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect target = event->rect() & contentsRect();
    painter.drawImage(target, canvas_.Image(), target.translated(-contentsRect().topLeft()));
}

} // namespace varcanza
