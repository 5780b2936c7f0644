#pragma once

// CommandButton: the window's push buttons (Start, Info, Exit).

#include <QPushButton>
#include <QString>

namespace varcanza {

// One of the window's push buttons. The window has no default button, yet
// Enter and keypad Enter press the button that has the focus, as Space does.
// A caption too wide for one line is shown on two, broken at a space, in the
// same font as every other caption.
class CommandButton final : public QPushButton {
    Q_OBJECT

public:
    CommandButton(const QString& caption, QWidget* parent = nullptr);

    // The caption as a button of `size` shows it: on one line, or broken at
    // the space nearest its middle; empty when it fits whole in neither way.
    QString CaptionShownAt(QSize size) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace varcanza
