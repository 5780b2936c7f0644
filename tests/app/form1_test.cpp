/*
 * Tests the main window Form1: the size and captions of its two panes and three buttons under
 * several fonts, tab order, the focus frame, Enter handling, accessibility, the fixed window size,
 * and pixel smoothing at fractional screen scales. It also covers the Info box, mnemonics,
 * start-up loading, the placement of a picture in a pane, load failures, and truncated and rotated
 * JPEGs. Most slots build the form with NoPicture, a loader that returns a null image, so no files
 * are needed. The loading tests use a PictureFolder of 02.jpg (upper) and 01.jpg (lower).
 * ModalBoxCloser records and closes each modal box, so dialogs never block a test. Every form
 * shares the one ImmediatePresenter member.
 */
#include "command_button.h"
#include "exif_jpeg.h"
#include "fatal_error.h"
#include "form1.h"
#include "picture_pane.h"
#include "presenter.h"
#include "modal_box_closer.h"
#include "test_pictures.h"

#include <QAccessible>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <set>

using namespace varcanza;
using varcanza::testing::ModalBoxCloser;
using varcanza::testing::BadPicture;
using varcanza::testing::CauseOf;
using varcanza::testing::PictureFolder;
using varcanza::testing::MayReadAnyFile;

namespace {

// Reads the colour at a point of the picture as the pane holds it, not as it appears on screen.
QColor CanvasColour(const PicturePane* pane, QPoint at) { return pane->Canvas().pixelColor(at); }

// A per-channel tolerance, 3 by default, for colours that come through JPEG compression.
bool Near(QColor a, QColor b, int by = 3)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
        && std::abs(a.blue() - b.blue()) <= by;
}

// A loader that loads nothing, for tests where the pictures do not matter.
QImage NoPicture(const QString&) { return {}; }

// The Info box's three lines, as the author wrote them.
const QStringList InfoLines{
    QStringLiteral("Questo progetto mostra come è possibile dare un effetto di varcanza tra due immagini."),
    QStringLiteral("Creato da Zorvedo Zorvedo."),
    QStringLiteral("E.Mail: zorvedo@example.com  o zorvedo@example.org"),
};

// The panes' background: a light grey fixed whatever the desktop's theme.
const QColor FixedBackground(0xef, 0xef, 0xef);

// A picture whose every pixel differs from its neighbours.
QImage Noise(QSize size)
{
    // Neighbouring pixels differ by the channel steps, so any shift or blend changes many pixels.
    // For example, (0,0) is black while (1,0) is (37, 5, 0).
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 73) % 256, (x * y) % 256));
    return picture;
}

// What a pane shows on the screen, its frame included.
QImage Shown(QWidget* pane) { return pane->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Sets the application's font while it lives; the window lays itself out again
// once events are processed.
class ApplicationFont {
public:
    // A pointSize of 0 or less keeps the current size, but the font is still set.
    explicit ApplicationFont(qreal pointSize) : saved_(QApplication::font())
    {
        QFont font = saved_;
        if (pointSize > 0)
            font.setPointSizeF(pointSize);
        QApplication::setFont(font);
    }
    // The saved font comes back when the object leaves its scope. Copying is deleted so that the
    // restore happens only once.
    ~ApplicationFont() { QApplication::setFont(saved_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont saved_;
};

} // namespace

// Qt turns button mnemonics on for real window systems only.
extern Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool enabled);

// Each private slot runs once, in declaration order.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qt_set_sequence_auto_mnemonic(true); }
    void layout_data();
    void layout();
    void captionsShowWholeInOneFont_data();
    void captionsShowWholeInOneFont();
    void aFontChangedLaterLaysTheWindowOutAgain();
    void tabOrderAndNoDefaultButton();
    void aFocusedPaneShowsItAroundThePicture();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void accessibleNamesRolesAndDescriptions_data();
    void accessibleNamesRolesAndDescriptions();
    void theWindowKeepsItsSize();
    void picturesAreSmoothOnlyAtFractionalScales_data();
    void picturesAreSmoothOnlyAtFractionalScales();
    void infoMessageIsThreeLinesJoinedByCarriageReturns();
    void infoShowsThreeLinesInAnInformationBox();
    void mnemonics();
    void loadsBothPicturesFromTheProgramFolder();
    void picturesAreCutOffOrLeaveTheBackground();
    void loadFailures_data();
    void loadFailures();
    void aTruncatedPictureShowsTheRowsThatArrived();
    void picturesAreTurnedUpright_data();
    void picturesAreTurnedUpright();

private:
    // One presenter shared by every Form1 that the slots build.
    ImmediatePresenter presenter_;
};

void Form1Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    // Each pane is 401 x 267 with a 2 px frame, leaving the 397 x 263 inner area checked below.
    QTest::newRow("Picture1") << "Picture1" << QRect(0, 0, 401, 267) << QString();
    // Command1's caption has no '&', so it has no mnemonic. Info sits above Esci even though it is
    // Command3.
    QTest::newRow("Command1") << "Command1" << QRect(408, 8, 97, 33) << "Avvia Conversione";
    QTest::newRow("Picture2") << "Picture2" << QRect(0, 272, 401, 267) << QString();
    QTest::newRow("Command2") << "Command2" << QRect(408, 72, 97, 33) << "&Esci";
    QTest::newRow("Command3") << "Command3" << QRect(408, 40, 97, 33) << "&Info";
}

void Form1Test::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    // An empty folder and NoPicture build the window with nothing loaded.
    Form1 form(QString(), presenter_, NoPicture);
    QCOMPARE(form.windowTitle(), QStringLiteral("Varcanza"));
    // 511 x 544 is the size with the default font, Form1::ClientSize.
    QCOMPARE(form.size(), QSize(511, 544));
    QVERIFY(!form.windowIcon().isNull());

    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* pane = qobject_cast<PicturePane*>(control)) {
        // The inner area is inset 2 px. In twips each pixel counts 15, giving 397 × 15 = 5955 wide
        // and 263 × 15 = 3945 high.
        QCOMPARE(pane->contentsRect(), QRect(2, 2, 397, 263));
        QCOMPARE(pane->ScaleMode(), ScaleUnit::Twips);
        QCOMPARE(pane->ScaleWidth(), 397.0f * 15);
        QCOMPARE(pane->ScaleHeight(), 263.0f * 15);
    }
}

void Form1Test::captionsShowWholeInOneFont_data()
{
    QTest::addColumn<qreal>("pointSize");
    // 0.0 keeps the application's default font size.
    QTest::newRow("default font") << 0.0;
    QTest::newRow("12 pt") << 12.0;
    QTest::newRow("14 pt") << 14.0;
    QTest::newRow("20 pt") << 20.0;
}

// Every caption is drawn in the application's font, whole: on one line or on
// two broken at a space, within its button. A larger font makes the buttons
// larger, the panes and the window's other places staying as they are.
void Form1Test::captionsShowWholeInOneFont()
{
    QFETCH(qreal, pointSize);
    const ApplicationFont applicationFont(pointSize);
    Form1 form(QString(), presenter_, NoPicture);

    const QFontMetrics metrics(QApplication::font());
    for (auto* button : form.findChildren<CommandButton*>()) {
        QCOMPARE(button->font(), QApplication::font());
        // The '&' is removed from both sides, so only the visible text is compared.
        const QString caption = QString(button->text()).remove(QLatin1Char('&'));
        const QString shown = button->CaptionShownAt(button->size()).remove(QLatin1Char('&'));
        // Putting a space back in place of any line break must give the caption again. So a
        // caption breaks only at a space and loses nothing.
        QCOMPARE(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')), caption);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() <= 2, qPrintable(shown));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) < button->width() - 4, qPrintable(line));
        QVERIFY2(lines.size() * metrics.lineSpacing() < button->height() - 2, qPrintable(shown));
        QVERIFY(form.rect().contains(button->geometry()));
        // The button column stays at x 408 whatever the font; only the buttons grow.
        QCOMPARE(button->x(), 408);
    }

    QCOMPARE(form.findChild<QWidget*>("Picture1")->geometry(), QRect(0, 0, 401, 267));
    QCOMPARE(form.findChild<QWidget*>("Picture2")->geometry(), QRect(0, 272, 401, 267));
    const QRect start = form.findChild<QWidget*>("Command1")->geometry();
    const QRect info = form.findChild<QWidget*>("Command3")->geometry();
    const QRect exit = form.findChild<QWidget*>("Command2")->geometry();
    QVERIFY(start.top() < info.top() && info.top() < exit.top());
    QCOMPARE(info.size(), start.size());
    QCOMPARE(exit.size(), start.size());
    // The buttons keep the 97:33 shape, so width × 33 / height stays within 1.5 of 97.
    QVERIFY(qAbs(start.width() * 33.0 / start.height() - 97) <= 1.5);
    // The default font keeps the exact client size. Fonts whose line spacing is above 20 px must
    // widen the window, while its height never changes.
    if (pointSize == 0)
        QCOMPARE(form.size(), Form1::ClientSize);
    else if (QFontMetrics(QApplication::font()).lineSpacing() > 20)
        QVERIFY(form.width() > Form1::ClientSize.width());
    QCOMPARE(form.height(), Form1::ClientSize.height());
}

void Form1Test::aFontChangedLaterLaysTheWindowOutAgain()
{
    Form1 form(QString(), presenter_, NoPicture);
    const QRect start = form.findChild<QWidget*>("Command1")->geometry();
    {
        // Scoped so that its destructor puts the font back at the closing brace.
        const ApplicationFont larger(16);
        // QTRY waits for the layout that follows the font change to happen.
        QTRY_VERIFY(form.width() > Form1::ClientSize.width());
        QVERIFY(form.findChild<QWidget*>("Command1")->width() > start.width());
    }
    // With the font restored, the window and Command1 return to exactly their first geometry.
    QTRY_COMPARE(form.size(), Form1::ClientSize);
    QCOMPARE(form.findChild<QWidget*>("Command1")->geometry(), start);
}

void Form1Test::tabOrderAndNoDefaultButton()
{
    Form1 form(QString(), presenter_, NoPicture);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Tab goes through Picture1, Command1, Picture2, Command2 and Command3, then wraps back to
    // Picture1. Esci comes before Info although Info sits above it.
    const QStringList order{"Picture1", "Command1", "Picture2", "Command2", "Command3", "Picture1"};
    form.findChild<QWidget*>(order.first())->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    // No default or autoDefault buttons, so Enter never presses a button that lacks the focus.
    for (auto* button : form.findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

// With the keyboard focus, a pane shows a focus frame on its own frame: at
// start-up, where the window gave it the focus, and once Tab brings it there.
// The picture's pixels stay as they are.
void Form1Test::aFocusedPaneShowsItAroundThePicture()
{
    // A noise picture in both panes. Form_Load is called directly instead of LoadAtStartUp.
    Form1 form(QString(), presenter_, [](const QString&) { return Noise({400, 300}); });
    form.Form_Load();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* upper = form.findChild<QWidget*>("Picture1");
    auto* lower = form.findChild<QWidget*>("Picture2");
    // At start-up the window gives the focus to the upper pane.
    QCOMPARE(QApplication::focusWidget(), upper);

    const QRect inner(2, 2, 397, 263);
    const auto differsOnlyAround = [&inner](const QImage& focused, const QImage& unfocused) {
        QCOMPARE(focused.size(), unfocused.size());
        QCOMPARE(focused.copy(inner), unfocused.copy(inner));
        int differing = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                differing += !inner.contains(x, y) && focused.pixel(x, y) != unfocused.pixel(x, y);
        // A one-pixel ring around the 401 x 267 pane is 1332 pixels, so more than 2 × (401 + 267)
        // = 1336 changed pixels means a frame wider than one pixel.
        QVERIFY2(differing > 2 * (401 + 267), qPrintable(QString::number(differing)));
    };

    const QImage upperAtStart = Shown(upper);
    const QImage lowerUnfocused = Shown(lower);
    // Tab moves the focus to Command1, so the upper pane is captured again unfocused and compared
    // with its focused start.
    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));
    differsOnlyAround(upperAtStart, Shown(upper));
    // A failed QCOMPARE inside the lambda returns only from the lambda, so this check stops the
    // test.
    if (QTest::currentTestFailed())
        return;

    QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), lower);
    // The lower pane is compared focused against its own unfocused capture from earlier.
    differsOnlyAround(Shown(lower), lowerUnfocused);
}

void Form1Test::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("effect");

    QTest::newRow("Return on Info") << "Command3" << int(Qt::Key_Return) << int(Qt::NoModifier) << "info";
    QTest::newRow("keypad Enter on Info") << "Command3" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "info";
    QTest::newRow("Return on Start") << "Command1" << int(Qt::Key_Return) << int(Qt::NoModifier) << "start";
    QTest::newRow("keypad Enter on Esci") << "Command2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "exit";
    QTest::newRow("Return on the upper pane") << "Picture1" << int(Qt::Key_Return) << int(Qt::NoModifier) << "";
    QTest::newRow("keypad Enter on the lower pane") << "Picture2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                    << "";
    // Ctrl+Return must do nothing, even on a button.
    QTest::newRow("Ctrl+Return on Info") << "Command3" << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
}

// Enter and keypad Enter press the focused button as Space does, and with a
// pane focused do nothing; still no button is the window's default.
void Form1Test::enterPressesTheFocusedButton()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, effect);

    int runs = 0;
    // Seven counting runs stand in place of the demonstration, so a started sequence shows as runs
    // == 7.
    std::vector<PaneRun> demonstration(7, [&runs](PicturePane&, PicturePane&) { ++runs; });
    Form1 form(QString(), presenter_, NoPicture, demonstration);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // TabFocusReason gives the button the focus as the keyboard would.
    form.findChild<QWidget*>(focused)->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    ModalBoxCloser seen;
    // The key goes to the window, which passes it to the focused widget.
    QTest::keyClick(form.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (effect == "info") {
        QTRY_COMPARE(seen.closed, 1);
        QCOMPARE(seen.title, QStringLiteral("Informazioni"));
    } else if (effect == "start") {
        QTRY_COMPARE(runs, 7);
    } else if (effect == "exit") {
        QTRY_VERIFY(!form.isVisible());
    } else {
        // Nothing should happen, so the test waits out an animated click to let any wrong press
        // take effect.
        QTest::qWait(300); // longer than a button's animated click
    }
    // All three effects are checked on every row, so exactly the expected one, or none, took
    // place.
    QCOMPARE(seen.closed, effect == "info" ? 1 : 0);
    QCOMPARE(runs, effect == "start" ? 7 : 0);
    QCOMPARE(form.isVisible(), effect != "exit");
    for (auto* button : form.findChildren<QPushButton*>())
        QVERIFY(!button->isDefault() && !button->autoDefault());
}

void Form1Test::accessibleNamesRolesAndDescriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    // An empty control means the window itself.
    QTest::newRow("window") << "" << QAccessible::Window << "Varcanza";
    // The pane names carry the file names 02.jpg and 01.jpg even though NoPicture loads nothing.
    QTest::newRow("Picture1") << "Picture1" << QAccessible::Graphic << "Immagine superiore: 02.jpg";
    QTest::newRow("Command1") << "Command1" << QAccessible::Button << "Avvia Conversione";
    QTest::newRow("Picture2") << "Picture2" << QAccessible::Graphic << "Immagine inferiore: 01.jpg";
    QTest::newRow("Command2") << "Command2" << QAccessible::Button << "Esci";
    QTest::newRow("Command3") << "Command3" << QAccessible::Button << "Info";
}

// What assistive technology reads of the window and each control: a role,
// an Italian name, a description that says more than the name; the controls
// are the window's children, and each can take the focus.
void Form1Test::accessibleNamesRolesAndDescriptions()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    Form1 form(QString(), presenter_, NoPicture);
    QObject* object = control.isEmpty() ? static_cast<QObject*>(&form) : form.findChild<QWidget*>(control);
    QVERIFY(object);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QVERIFY(accessible && accessible->isValid());
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    const QString description = accessible->text(QAccessible::Description);
    // The description must say more than the name, without repeating it.
    QVERIFY2(description.size() > name.size() && !description.contains(name), qPrintable(description));

    if (!control.isEmpty()) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
        // Each control is a direct accessible child of the window and can take the focus.
        QVERIFY(window->indexOfChild(accessible) >= 0);
        QCOMPARE(accessible->parent(), window);
        QVERIFY(accessible->state().focusable);
    }
}

// The window has one size, the one its layout needs; should the window system
// make it larger all the same (maximised without a window manager to refuse
// it), the controls stay together in its middle.
void Form1Test::theWindowKeepsItsSize()
{
    Form1 form(QString(), presenter_, NoPicture);
    // The minimum and maximum sizes are both ClientSize, so the window has one size only.
    QCOMPARE(form.minimumSize(), Form1::ClientSize);
    QCOMPARE(form.maximumSize(), Form1::ClientSize);

    QList<QRect> before;
    for (auto* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before << child->geometry();
    // Resizing, whether larger or smaller, is refused.
    for (const QSize size : {QSize(900, 700), QSize(300, 200)}) {
        form.resize(size);
        QCOMPARE(form.size(), Form1::ClientSize);
    }

    form.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(form.width() > Form1::ClientSize.width() && form.height() > Form1::ClientSize.height());
    // The controls are centred in the larger window. Taking away half the extra size must give
    // back their first geometry; for example, 611 x 644 gives an offset of (50, 50).
    const QPoint offset((form.width() - 511) / 2, (form.height() - 544) / 2);
    QList<QRect> after;
    for (auto* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        after << child->geometry().translated(-offset);
    QCOMPARE(after, before);
}

void Form1Test::picturesAreSmoothOnlyAtFractionalScales_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("smooth");
    QTest::newRow("1") << 1.0 << false;
    QTest::newRow("1.25") << 1.25 << true;
    QTest::newRow("1.5") << 1.5 << true;
    QTest::newRow("2") << 2.0 << false;
    QTest::newRow("3") << 3.0 << false;
}

// A picture of one-pixel black and white columns, drawn at a scale: at whole
// scales each column becomes a band of exactly that many screen pixels, black
// or white; at fractional ones the columns blend into greys instead of
// becoming bands of uneven widths.
void Form1Test::picturesAreSmoothOnlyAtFractionalScales()
{
    QFETCH(qreal, scale);
    QFETCH(bool, smooth);

    // Even columns are black and odd columns white, one pixel each.
    QImage columns(397, 263, QImage::Format_RGB32);
    for (int x = 0; x < columns.width(); ++x)
        for (int y = 0; y < columns.height(); ++y)
            columns.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    PicturePane pane;
    pane.SetPicture(columns);

    // The image is sized in device pixels, and the device pixel ratio makes render draw in logical
    // coordinates. The red fill would show any pixel left unpainted.
    QImage screen(PicturePane::OuterSize * scale, QImage::Format_RGB32);
    screen.setDevicePixelRatio(scale);
    screen.fill(Qt::red);
    pane.render(&screen);

    // One row across the inner area, away from its edges.
    const int y = qRound(100 * scale);
    std::set<int> greys;
    // Starts with one empty band. Each change of grey opens a new band, and each pixel widens the
    // current one.
    QList<int> bandWidths{0};
    int previous = -1;
    // From 4 to 396 logical pixels, inside the inner area that runs from 2 to 399, so the frame
    // never enters the scan.
    for (int x = qCeil(4 * scale); x < qFloor(396 * scale); ++x) {
        const int grey = qGray(screen.pixel(x, y));
        greys.insert(grey);
        if (previous >= 0 && grey != previous)
            bandWidths << 0;
        ++bandWidths.last();
        previous = grey;
    }
    // The first and last bands are cut by the ends of the scan, so they are dropped.
    bandWidths.removeFirst();
    bandWidths.removeLast();

    if (smooth) {
        // At a fractional scale, blending gives more than just black and white.
        QVERIFY2(greys.size() > 2, qPrintable(QString::number(greys.size())));
    } else {
        // At a whole scale only pure black and white appear, and every band is exactly scale
        // pixels wide; at scale 2, for example, every band is 2 px.
        QCOMPARE(greys, (std::set<int>{0, 255}));
        QCOMPARE(QSet<int>(bandWidths.begin(), bandWidths.end()), QSet<int>{int(scale)});
    }
}

void Form1Test::infoMessageIsThreeLinesJoinedByCarriageReturns()
{
    // The three lines are joined with '\r' only.
    QCOMPARE(Form1::InfoMessage(), InfoLines.join(QLatin1Char('\r')));
}

void Form1Test::infoShowsThreeLinesInAnInformationBox()
{
    Form1 form(QString(), presenter_, NoPicture);
    form.show();
    ModalBoxCloser seen;
    form.findChild<QPushButton*>(QStringLiteral("Command3"))->click();

    QCOMPARE(seen.title, QStringLiteral("Informazioni"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    // The box has one OK button and shows three lines. Each line appears in its text in
    // HTML-escaped form.
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seen.lines, 3);
    for (const QString& line : InfoLines)
        QVERIFY2(seen.text.contains(line.toHtmlEscaped()), qPrintable(line));
    // The window stays open once the box has closed.
    QVERIFY(form.isVisible());
}

void Form1Test::mnemonics()
{
    Form1 form(QString(), presenter_, NoPicture);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    ModalBoxCloser seen;
    QTest::keyClick(form.windowHandle(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(seen.closed, 1);
    QCOMPARE(seen.title, QStringLiteral("Informazioni"));

    // The window is activated again after the Info box, so that Alt+E reaches it.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(!form.isVisible());
}

void Form1Test::loadsBothPicturesFromTheProgramFolder()
{
    PictureFolder folder;
    folder.WriteBoth();
    QStringList opened;
    Form1 form(folder.Path(), presenter_, [&opened](const QString& path) {
        opened << path;
        return LoadPanePicture(path);
    });
    QVERIFY(form.LoadAtStartUp());

    // The upper pane loads 02.jpg first, then the lower pane loads 01.jpg, each by its full path.
    QCOMPARE(opened, (QStringList{folder.File("02.jpg"), folder.File("01.jpg")}));
    const auto* upper = form.findChild<PicturePane*>(QStringLiteral("Picture1"));
    const auto* lower = form.findChild<PicturePane*>(QStringLiteral("Picture2"));
    // These are the colours the folder writes into its test pictures, read with the JPEG
    // tolerance.
    QVERIFY(Near(CanvasColour(upper, {0, 0}), QColor(200, 40, 30)));
    QVERIFY(Near(CanvasColour(lower, {0, 0}), QColor(20, 60, 180)));
}

void Form1Test::picturesAreCutOffOrLeaveTheBackground()
{
    PicturePane pane;
    QCOMPARE(pane.contentsRect().size(), PaneInnerSize);
    QCOMPARE(pane.Canvas().size(), PaneInnerSize);
    // The colour that varcanza-render takes for the panes' background, too.
    const QColor background = pane.Canvas().pixelColor(0, 0);
    // The background is this fixed grey, not the theme's colour.
    QCOMPARE(background, FixedBackground);

    QImage small(10, 5, QImage::Format_RGB32);
    small.fill(Qt::green);
    // A small picture sits at its own size from the top-left corner. (9,4) is its last pixel,
    // while (10,4) and (9,5) are background.
    pane.SetPicture(small);
    QCOMPARE(pane.Canvas().pixelColor(9, 4), QColor(Qt::green));
    QCOMPARE(pane.Canvas().pixelColor(10, 4), background);
    QCOMPARE(pane.Canvas().pixelColor(9, 5), background);

    QImage large(500, 400, QImage::Format_RGB32);
    large.fill(Qt::black);
    // A large picture is cut at the canvas's edge: red at (396, 262) is the last pixel kept, and
    // the blue just right of it is cut off.
    large.setPixelColor(396, 262, Qt::red);
    large.setPixelColor(397, 262, Qt::blue);
    pane.SetPicture(large);
    QCOMPARE(pane.Canvas().size(), QSize(397, 263));
    QCOMPARE(pane.Canvas().pixelColor(396, 262), QColor(Qt::red));
    QCOMPARE(pane.Canvas().pixelColor(10, 4), QColor(Qt::black));
}

void Form1Test::loadFailures_data()
{
    varcanza::testing::AddBadPictureRows();
}

// Whatever lies where a picture belongs, loading ends in the fatal error box
// naming the file and the cause, leaves the file as it was and shows no window.
void Form1Test::loadFailures()
{
    QFETCH(QString, file);
    QFETCH(BadPicture, kind);
    if (kind == BadPicture::Unreadable && MayReadAnyFile())
        QSKIP("this process may read any file, as root may "
              "(the test *_unprivileged runs this case without that power)");

    PictureFolder folder;
    folder.WriteBoth();
    folder.WriteBad(file, kind);
    // A snapshot taken before loading, to show that loading left the file exactly as it was.
    const QFileInfo before(folder.File(file));

    QStringList opened;
    Form1 form(folder.Path(), presenter_, [&](const QString& path) {
        opened << QFileInfo(path).fileName();
        return LoadPanePicture(path);
    });
    ModalBoxCloser seen;
    QVERIFY(!form.LoadAtStartUp());

    // 02.jpg is loaded first. When it fails, 01.jpg is never opened.
    const QStringList expectOpened = file == "02.jpg" ? QStringList{"02.jpg"} : QStringList{"02.jpg", "01.jpg"};
    QCOMPARE(opened, expectOpened);
    // No window is shown after a failed load.
    QVERIFY(!form.isVisible());
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(folder.File(file)), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(CauseOf(kind)), qPrintable(seen.text));
    const QFileInfo after(folder.File(file));
    QCOMPARE(after.exists(), before.exists());
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.lastModified(), before.lastModified());
}

// A JPEG cut off half-way loads as browsers and viewers show it: the rows that
// arrived are the whole file's rows, and no error is reported.
void Form1Test::aTruncatedPictureShowsTheRowsThatArrived()
{
    PictureFolder folder;
    folder.WriteBoth();
    QImage picture(400, 296, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QVERIFY(picture.save(folder.File("02.jpg"), "JPEG", 90));
    const QImage whole(folder.File("02.jpg"));
    QVERIFY(!whole.isNull());
    QFile file(folder.File("02.jpg"));
    // Cuts the file to half its size.
    QVERIFY(file.resize(file.size() / 2));

    // A Form1 without a loader argument loads files as the window does.
    Form1 form(folder.Path(), presenter_);
    ModalBoxCloser seen;
    QVERIFY(form.LoadAtStartUp());
    QCOMPARE(seen.closed, 0);
    const QImage shown = form.findChild<PicturePane*>(QStringLiteral("Picture1"))->Canvas();
    // Compares the top 64 rows across the pane's width.
    const QRect firstRows(0, 0, 397, 64);
    QCOMPARE(shown.copy(firstRows).convertToFormat(QImage::Format_RGB32),
             whole.copy(firstRows).convertToFormat(QImage::Format_RGB32));
}

void Form1Test::picturesAreTurnedUpright_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pane");
    QTest::newRow("02.jpg") << "02.jpg" << "Picture1";
    QTest::newRow("01.jpg") << "01.jpg" << "Picture2";
}

// A picture stored on its side with EXIF orientation 6, as phones store
// photos, shows upright, at its own size from the pane's top-left corner.
void Form1Test::picturesAreTurnedUpright()
{
    QFETCH(QString, file);
    QFETCH(QString, pane);

    // Stored 300 x 200, red on the left and blue on the right: upright it is
    // 200 x 300, red above and blue below.
    QImage stored(300, 200, QImage::Format_RGB32);
    // Red fills the whole picture, then blue overwrites the columns from 150 on.
    stored.fill(QColor(220, 20, 20));
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 150; x < stored.width(); ++x)
            stored.setPixelColor(x, y, QColor(20, 20, 220));
    PictureFolder folder;
    folder.WriteBoth();
    QFile jpeg(folder.File(file));
    // The file is written as a JPEG tagged with EXIF orientation 6.
    const QByteArray data = varcanza::testing::JpegWithOrientation(stored, 6);
    QVERIFY(!data.isEmpty() && jpeg.open(QIODevice::WriteOnly) && jpeg.write(data) == data.size());
    jpeg.close();

    Form1 form(folder.Path(), presenter_);
    QVERIFY(form.LoadAtStartUp());
    const auto* shown = form.findChild<PicturePane*>(pane);
    // Turned upright, the picture is 200 x 300 from the top-left corner: (100, 50) lies in the red
    // top half and (100, 220) in the blue bottom half. The tolerance of 40 absorbs JPEG error.
    QVERIFY(Near(CanvasColour(shown, {100, 50}), QColor(220, 20, 20), 40));
    QVERIFY(Near(CanvasColour(shown, {100, 220}), QColor(20, 20, 220), 40));
    // x 250 is past the upright width of 200, so that point shows the background.
    QCOMPARE(CanvasColour(shown, {250, 50}), FixedBackground);
}

// QTEST_MAIN builds the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
