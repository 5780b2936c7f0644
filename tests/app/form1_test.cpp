#include "fatal_error.h"
#include "form1.h"
#include "picture_pane.h"
#include "presenter.h"
#include "modal_box_closer.h"
#include "test_pictures.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace varcanza;
using varcanza::testing::ModalBoxCloser;
using varcanza::testing::BadPicture;
using varcanza::testing::CauseOf;
using varcanza::testing::PictureFolder;
using varcanza::testing::MayReadAnyFile;

namespace {

QColor CanvasColour(const PicturePane* pane, QPoint at) { return pane->Canvas().pixelColor(at); }

bool Near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

// Qt turns button mnemonics on for real window systems only.
extern Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool enabled);

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qt_set_sequence_auto_mnemonic(true); }
    void layout_data();
    void layout();
    void captionsFitTheirButtons();
    void tabOrderAndNoDefaultButton();
    void controlsStayWhenTheWindowIsResized();
    void infoMessageIsThreeLinesJoinedByCarriageReturns();
    void infoShowsThreeLinesInAnInformationBox();
    void mnemonics();
    void loadsBothPicturesFromTheProgramFolder();
    void picturesAreCutOffOrLeaveTheBackground();
    void loadFailures_data();
    void loadFailures();
    void aTruncatedPictureShowsTheRowsThatArrived();

private:
    ImmediatePresenter presenter_;
};

void Form1Test::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Picture1") << "Picture1" << QRect(0, 0, 401, 267) << QString();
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

    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    QCOMPARE(form.windowTitle(), QStringLiteral("Varcanza"));
    QCOMPARE(form.size(), QSize(511, 544));
    QVERIFY(!form.windowIcon().isNull());

    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* pane = qobject_cast<PicturePane*>(control)) {
        QCOMPARE(pane->contentsRect(), QRect(2, 2, 397, 263));
        QCOMPARE(pane->ScaleMode(), ScaleUnit::Twips);
        QCOMPARE(pane->ScaleWidth(), 397.0f * 15);
        QCOMPARE(pane->ScaleHeight(), 263.0f * 15);
    }
}

void Form1Test::captionsFitTheirButtons()
{
    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    for (auto* button : form.findChildren<QPushButton*>()) {
        const QString shown = QString(button->text()).remove(QLatin1Char('&'));
        const QFontMetrics metrics(button->font());
        QVERIFY2(metrics.horizontalAdvance(shown) < button->width() - 4, qPrintable(shown));
        QVERIFY2(metrics.height() < button->height() - 4, qPrintable(shown));
    }
}

void Form1Test::tabOrderAndNoDefaultButton()
{
    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QStringList order{"Picture1", "Command1", "Picture2", "Command2", "Command3", "Picture1"};
    form.findChild<QWidget*>(order.first())->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    for (auto* button : form.findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void Form1Test::controlsStayWhenTheWindowIsResized()
{
    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    QList<QRect> before;
    for (auto* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before << child->geometry();
    for (const QSize size : {QSize(900, 700), QSize(200, 150)}) {
        form.resize(size);
        QList<QRect> after;
        for (auto* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            after << child->geometry();
        QCOMPARE(after, before);
    }
}

void Form1Test::infoMessageIsThreeLinesJoinedByCarriageReturns()
{
    QCOMPARE(Form1::InfoMessage(),
             QStringLiteral("Questo progetto mostra come è possibile dare un effetto di varcanza tra due immagini.\r"
                            "Creato da Zorvedo Zorvedo.\r"
                            "E.Mail: zorvedo@example.com  o zorvedo@example.org"));
}

void Form1Test::infoShowsThreeLinesInAnInformationBox()
{
    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    form.show();
    ModalBoxCloser seen;
    form.findChild<QPushButton*>(QStringLiteral("Command3"))->click();

    QCOMPARE(seen.title, QStringLiteral("Informazioni"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(seen.lines, 3);
    for (const QString& line : Form1::InfoMessage().split(QLatin1Char('\r')))
        QVERIFY2(seen.text.contains(line.toHtmlEscaped()), qPrintable(line));
    QVERIFY(form.isVisible());
}

void Form1Test::mnemonics()
{
    Form1 form(QString(), presenter_, [](const QString&) { return QImage(); });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    ModalBoxCloser seen;
    QTest::keyClick(form.windowHandle(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(seen.closed, 1);
    QCOMPARE(seen.title, QStringLiteral("Informazioni"));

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

    QCOMPARE(opened, (QStringList{folder.File("02.jpg"), folder.File("01.jpg")}));
    const auto* upper = form.findChild<PicturePane*>(QStringLiteral("Picture1"));
    const auto* lower = form.findChild<PicturePane*>(QStringLiteral("Picture2"));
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
    QCOMPARE(background, PaneBackground());

    QImage small(10, 5, QImage::Format_RGB32);
    small.fill(Qt::green);
    pane.SetPicture(small);
    QCOMPARE(pane.Canvas().pixelColor(9, 4), QColor(Qt::green));
    QCOMPARE(pane.Canvas().pixelColor(10, 4), background);
    QCOMPARE(pane.Canvas().pixelColor(9, 5), background);

    QImage large(500, 400, QImage::Format_RGB32);
    large.fill(Qt::black);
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
        QSKIP("this process may read any file");

    PictureFolder folder;
    folder.WriteBoth();
    folder.WriteBad(file, kind);
    const QFileInfo before(folder.File(file));

    QStringList opened;
    Form1 form(folder.Path(), presenter_, [&](const QString& path) {
        opened << QFileInfo(path).fileName();
        return LoadPanePicture(path);
    });
    ModalBoxCloser seen;
    QVERIFY(!form.LoadAtStartUp());

    const QStringList expectOpened = file == "02.jpg" ? QStringList{"02.jpg"} : QStringList{"02.jpg", "01.jpg"};
    QCOMPARE(opened, expectOpened);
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
    QVERIFY(file.resize(file.size() / 2));

    Form1 form(folder.Path(), presenter_);
    ModalBoxCloser seen;
    QVERIFY(form.LoadAtStartUp());
    QCOMPARE(seen.closed, 0);
    const QImage shown = form.findChild<PicturePane*>(QStringLiteral("Picture1"))->Canvas();
    const QRect firstRows(0, 0, 397, 64);
    QCOMPARE(shown.copy(firstRows).convertToFormat(QImage::Format_RGB32),
             whole.copy(firstRows).convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
