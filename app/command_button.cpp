/*
 * Shows a push button's caption on one line or, when too wide, broken at the space nearest its
 * middle, and lets Enter press the focused button. CaptionShownAt measures both forms against the
 * style's content area less padding, and paintEvent draws the first form that fits.
 */
#include "command_button.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cstdlib>

namespace varcanza {

namespace {

// Room kept between a caption and the button's edge, so that no letter touches it.
constexpr QSize CaptionPadding{4, 2};

// The caption broken at the space nearest its middle; unchanged without a space.
QString BrokenInTwo(const QString& caption)
{
    qsizetype best = -1;
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        // Doubling i and comparing with the length keeps to integers; for "Avvia Conversione"
        // (17), the only space at 5 gives "Avvia\nConversione". Ties keep the earlier space, as
        // the test is strict.
        if (best < 0 || std::abs(caption.size() - 2 * i) < std::abs(caption.size() - 2 * best))
            best = i;
    }
    if (best < 0)
        return caption;
    return QString(caption).replace(best, 1, QLatin1Char('\n'));
}

} // namespace

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
}

QString CommandButton::CaptionShownAt(QSize size) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), size);
    const QSize room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).size() - CaptionPadding;
    for (const QString& shown : {text(), BrokenInTwo(text())}) {
        const QSize needed = fontMetrics().size(Qt::TextShowMnemonic, shown);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return shown;
    }
    return {};
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Masking the keypad flag lets keypad Enter count; Enter with any other modifier goes to
    // QPushButton.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key clicks once, yet every repeat is still consumed.
        if (!event->isAutoRepeat())
            animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Empty means neither form fits, so the style draws the plain caption as it is.
    if (const QString shown = CaptionShownAt(size()); !shown.isEmpty())
        option.text = shown;
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace varcanza

#include "moc_command_button.cpp"
