/*
 * Filters every event in the application while a block lives, but acts only on the blocked
 * window's widgets and its native window: close requests are refused and the listed input events
 * are swallowed, while everything else passes on. The constructor pushes the wait cursor and the
 * destructor pops it again.
 */
#include "user_input_block.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace varcanza {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

UserInputBlock::UserInputBlock(QWidget* window) : window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

UserInputBlock::~UserInputBlock()
{
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool UserInputBlock::BelongsToWindow(QObject* object) const
{
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget == window_ || window_->isAncestorOf(widget);
    // An object that is not a widget matches only the window's own native window.
    return object == window_->windowHandle();
}

bool UserInputBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (!BelongsToWindow(watched))
        return false;
    if (event->type() == QEvent::Close) {
        // Ignoring the event as well as filtering it tells the sender that the close was refused.
        event->ignore();
        return true;
    }
    return IsUserInput(event->type());
}

} // namespace varcanza
