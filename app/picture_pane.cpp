#include "picture_pane.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <bit>

namespace varcanza {

// The pane's pixel words are 0xFFBBGGRR: RGBX8888 read as one word on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

PicturePane::PicturePane(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    resize(OuterSize);

    canvas_ = QImage(contentsRect().size(), QImage::Format_RGBX8888);
    canvas_.fill(palette().color(QPalette::Button));
    surface_.Attach(reinterpret_cast<std::uint32_t*>(canvas_.bits()), canvas_.width(), canvas_.height(),
                    canvas_.bytesPerLine() / 4);
}

void PicturePane::SetPicture(const QImage& picture)
{
    canvas_.fill(palette().color(QPalette::Button));
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.end();
    TakeChangedRect();
    update();
}

void PicturePane::PSet(float x, float y, Colour colour)
{
    const PaneSurface::Point p = surface_.ToPixel(x, y);
    if (!surface_.Put(p, colour))
        return;
    changedLeft_ = std::min(changedLeft_, p.x);
    changedTop_ = std::min(changedTop_, p.y);
    changedRight_ = std::max(changedRight_, p.x);
    changedBottom_ = std::max(changedBottom_, p.y);
}

QRect PicturePane::TakeChangedRect()
{
    QRect changed;
    if (changedRight_ >= changedLeft_ && changedBottom_ >= changedTop_) {
        changed = QRect(QPoint(changedLeft_, changedTop_), QPoint(changedRight_, changedBottom_))
                      .translated(contentsRect().topLeft());
    }
    changedLeft_ = canvas_.width();
    changedTop_ = canvas_.height();
    changedRight_ = -1;
    changedBottom_ = -1;
    return changed;
}

void PicturePane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect target = event->rect() & contentsRect();
    painter.drawImage(target, canvas_, target.translated(-contentsRect().topLeft()));
}

} // namespace varcanza
