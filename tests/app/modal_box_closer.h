#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace varcanza::testing {

// Closes every modal box that opens while it lives and keeps what the last one showed.
class ModalBoxCloser {
public:
    ModalBoxCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { CloseOpenBox(); });
        timer_.start(5);
    }

    int closed = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    int lines = 0;
    // Whether the application's cursor was overridden, such as by the busy cursor, while the box showed.
    bool cursorOverridden = false;

private:
    void CloseOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons.clear();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            lines = label->height() / label->fontMetrics().lineSpacing();
        cursorOverridden = QGuiApplication::overrideCursor() != nullptr;
        ++closed;
        box->accept();
    }

    QTimer timer_;
};

} // namespace varcanza::testing
