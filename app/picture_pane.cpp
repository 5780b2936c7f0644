#include "picture_pane.h"

#include <QPainter>
#include <QPaintEvent>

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
    Attach(reinterpret_cast<std::uint32_t*>(canvas_.bits()), canvas_.width(), canvas_.height(),
           canvas_.bytesPerLine() / 4);
    ClearChanged();
}

void PicturePane::SetPicture(QImage picture)
{
    // In the canvas's own format, drawing is a plain copy of the rows.
    picture.convertTo(canvas_.format());
    canvas_.fill(palette().color(QPalette::Button));
    QPainter painter(&canvas_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.end();
    ClearChanged();
    update();
}

QRegion PicturePane::TakeChangedRegion()
{
    QRegion changed;
    for (const Bounds& bounds : changed_) {
        if (bounds.right >= bounds.left)
            changed += QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right, bounds.bottom));
    }
    ClearChanged();
    return changed.translated(contentsRect().topLeft());
}

void PicturePane::ClearChanged()
{
    changed_.fill({canvas_.width(), canvas_.height(), -1, -1});
}

void PicturePane::WatchSteps(StepObserver* observer, std::int64_t steps)
{
    observer_ = observer;
    stepsToObserver_ = steps;
}

void PicturePane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect target = event->rect() & contentsRect();
    painter.drawImage(target, canvas_, target.translated(-contentsRect().topLeft()));
}

} // namespace varcanza
