/*
 * Tests the seven-run demonstration that Command1 plays: the exact pixel order of each run, a
 * reload after every run, the whole source picture shown at each run's end, and a fresh start once
 * it is over. It also covers input dropped while playing, the busy cursor, and a fatal error when
 * a file is spoilt mid-sequence. ScriptedPresenter plays each run at once and calls an optional
 * hook, numbered from 1, just before each one. Tests use that hook to click, type, replace files
 * or read the cursor in the middle of the sequence. ScriptedWindow bundles a folder of the two
 * test pictures, that presenter and a Form1 over them; the tests call LoadAtStartUp afterwards.
 */
#include "demonstration.h"
#include "fatal_error.h"
#include "form1.h"
#include "memory_pane.h"
#include "modal_box_closer.h"
#include "picture_pane.h"
#include "presenter.h"
#include "test_pictures.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace varcanza;
using varcanza::testing::ModalBoxCloser;
using varcanza::testing::BadPicture;
using varcanza::testing::CauseOf;
using varcanza::testing::PictureFolder;
using varcanza::testing::MayReadAnyFile;

namespace {

// Plays each run at once, and lets a test act just before a chosen run.
class ScriptedPresenter final : public Presenter {
public:
    // The hook receives the 1-based number of the run about to play.
    std::function<void(int run)> beforeRun;
    int runs = 0;

    // The counter is raised before the hook sees it, so the first run is reported as 1. The run
    // then plays synchronously.
    void Present(PicturePane& shown, const std::function<void()>& run) override
    {
        if (beforeRun)
            beforeRun(++runs);
        else
            ++runs;
        run();
        // Asks for a repaint of just the region the pane reports as changed by the run.
        shown.update(shown.TakeChangedRegion());
    }
};

// A window over a folder of two test pictures, played through a ScriptedPresenter.
struct ScriptedWindow {
    // Members are built before this body runs, so the form exists before the files are written.
    // The tests call LoadAtStartUp only afterwards.
    ScriptedWindow() { folder.WriteBoth(); }

    PictureFolder folder;
    ScriptedPresenter presenter;
    // The form uses folder and presenter, so both must be declared above it; members are built in
    // declaration order.
    Form1 form{folder.Path(), presenter};
};

// Looks up a child by object name; the result is null when there is none.
PicturePane* PaneNamed(const Form1& form, const char* name) { return form.findChild<PicturePane*>(name); }
QPushButton* Button(const Form1& form, const char* name) { return form.findChild<QPushButton*>(name); }

} // namespace

extern Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool enabled);

class DemonstrationTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before any test slot.
    void initTestCase() { qt_set_sequence_auto_mnemonic(true); }
    void runsAreTheSevenEffectsInOrder();
    void eachRunIsFollowedByOneReload();
    void everyRunRevealsTheWholePictureAndTheEndIsAFreshStart();
    void inputDuringTheSequenceIsDropped();
    void theBusyCursorShowsWhileTheSequencePlays();
    void aReplacedFileShowsAfterTheNextRun();
    void aBadFileEndsTheProgramAtTheNextReload_data();
    void aBadFileEndsTheProgramAtTheNextReload();
};

// Each run's whole order on a 4 x 3 pane, written out by hand from the scans:
// positions on row 3 or column 4 lie off the grid.
void DemonstrationTest::runsAreTheSevenEffectsInOrder()
{
    // Each string lists the x,y of every destination pixel the run visits, in order. Repeats are
    // real, such as the middle column of the first curtain or the passes that visit the same rows
    // again.
    const char* const expected[] = {
        // curtain from the left and right edges
        "0,3 4,3 0,2 4,2 0,1 4,1 0,0 4,0 1,3 3,3 1,2 3,2 1,1 3,1 1,0 3,0 2,3 2,3 2,2 2,2 2,1 2,1 2,0 2,0",
        // curtain from the top and bottom edges
        "4,0 4,2 3,0 3,2 2,0 2,2 1,0 1,2 0,0 0,2 4,1 4,1 3,1 3,1 2,1 2,1 1,1 1,1 0,1 0,1",
        // the four quarters
        "0,0 1,0 0,1 1,1 2,0 2,1 3,0 3,1 0,1 0,2 0,3 1,1 1,2 1,3 2,1 3,1 2,2 3,2 2,3 3,3",
        // interlaced rows over passes 5, 4, 3, 2, 1
        "0,0 1,0 2,0 3,0 0,0 1,0 2,0 3,0 0,0 1,0 2,0 3,0 0,3 1,3 2,3 3,3 0,0 1,0 2,0 3,0 0,2 1,2 2,2 3,2 "
        "0,0 1,0 2,0 3,0 0,1 1,1 2,1 3,1 0,2 1,2 2,2 3,2 0,3 1,3 2,3 3,3",
        // the same passes column by column
        "0,0 1,0 2,0 3,0 0,0 1,0 2,0 3,0 0,0 0,3 1,0 1,3 2,0 2,3 3,0 3,3 0,0 0,2 1,0 1,2 2,0 2,2 3,0 3,2 "
        "0,0 0,1 0,2 0,3 1,0 1,1 1,2 1,3 2,0 2,1 2,2 2,3 3,0 3,1 3,2 3,3",
        // sweep by rows
        "0,0 1,0 2,0 3,0 0,1 1,1 2,1 3,1 0,2 1,2 2,2 3,2 0,3 1,3 2,3 3,3",
        // sweep by columns
        "0,0 0,1 0,2 0,3 1,0 1,1 1,2 1,3 2,0 2,1 2,2 2,3 3,0 3,1 3,2 3,3",
    };
    // The runs are built over TracePane, so every visit can be logged without drawing.
    const auto runs = DemonstrationRuns<TracePane>();
    QCOMPARE(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QStringList visited;
        TracePane source(4, 3);
        // Only the destination logs its visits; the source is read but not traced.
        TracePane destination(4, 3, [&visited](int x, int y) { visited << QStringLiteral("%1,%2").arg(x).arg(y); });
        runs[i](source, destination);
        QCOMPARE(visited.join(QLatin1Char(' ')), QString::fromLatin1(expected[i]));
    }
}

void DemonstrationTest::eachRunIsFollowedByOneReload()
{
    PictureFolder folder;
    folder.WriteBoth();
    QStringList log;
    std::vector<PaneRun> runs;
    for (int i = 1; i <= 7; ++i) {
        // Each run logs its number and the names of the panes it was given, which shows Picture1
        // as the source and Picture2 as the destination.
        runs.push_back([&log, i](PicturePane& Src, PicturePane& Dst) {
            log << QStringLiteral("run %1 %2->%3").arg(i).arg(Src.objectName(), Dst.objectName());
        });
    }
    ImmediatePresenter presenter;
    // The loader logs each file's name before loading it as the window does.
    Form1 form(folder.Path(), presenter, [&log](const QString& path) {
        log << QFileInfo(path).fileName();
        return LoadPanePicture(path);
    }, runs);
    QVERIFY(form.LoadAtStartUp());

    QStringList onePress;
    for (int i = 1; i <= 7; ++i)
        onePress << QStringLiteral("run %1 Picture1->Picture2").arg(i) << "02.jpg" << "01.jpg";

    // A second press plays the same sequence again in full.
    for (int press = 1; press <= 2; ++press) {
        log.clear();
        Button(form, "Command1")->click();
        QCOMPARE(log, onePress);
    }
}

void DemonstrationTest::everyRunRevealsTheWholePictureAndTheEndIsAFreshStart()
{
    // The pictures beside the test program serve as the window's own pictures.
    const QString programFolder = QCoreApplication::applicationDirPath();
    ImmediatePresenter immediate;
    // This form stays as it is after loading and gives the canvases of a window just started.
    Form1 fresh(programFolder, immediate);
    QVERIFY(fresh.LoadAtStartUp());

    // After each run, this presenter checks whether the pane shown matches the start-up canvas of
    // Picture1.
    class CheckingPresenter final : public Presenter {
    public:
        explicit CheckingPresenter(const QImage& source) : source_(source) {}
        QList<bool> revealed;
        void Present(PicturePane& shown, const std::function<void()>& run) override
        {
            run();
            revealed << (shown.Canvas() == source_);
        }

    private:
        QImage source_;
    } checking(PaneNamed(fresh, "Picture1")->Canvas());

    Form1 form(programFolder, checking);
    QVERIFY(form.LoadAtStartUp());
    Button(form, "Command1")->click();

    // Each of the seven runs ended with the whole source picture in the pane.
    QCOMPARE(checking.revealed, QList<bool>(7, true));
    for (const char* name : {"Picture1", "Picture2"}) {
        // Once the runs and reloads are over, both panes match a fresh window, and their scale is
        // still twips.
        QCOMPARE(PaneNamed(form, name)->Canvas(), PaneNamed(fresh, name)->Canvas());
        QCOMPARE(PaneNamed(form, name)->ScaleMode(), ScaleUnit::Twips);
    }
}

void DemonstrationTest::inputDuringTheSequenceIsDropped()
{
    ScriptedWindow window;
    // The bindings refer to the members of window.
    auto& [folder, presenter, form] = window;
    QVERIFY(form.LoadAtStartUp());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // boxes counts message boxes, so an Info box opened by the input during playback would show
    // up.
    ModalBoxCloser boxes;
    presenter.beforeRun = [&form = form](int run) {
        if (run != 3)
            return;
        QTest::mouseClick(Button(form, "Command3"), Qt::LeftButton);
        QTest::mouseClick(Button(form, "Command1"), Qt::LeftButton);
        QTest::keyClick(form.windowHandle(), Qt::Key_I, Qt::AltModifier);
        QTest::keyClick(form.windowHandle(), Qt::Key_E, Qt::AltModifier);
        QTest::keyClick(Button(form, "Command2"), Qt::Key_Space);
        Button(form, "Command3")->setFocus();
        QTest::keyClick(form.windowHandle(), Qt::Key_Return);
        form.close();
        // Delivers the events queued above now, while the sequence is still playing.
        QCoreApplication::processEvents();
    };
    Button(form, "Command1")->click();
    // Waits long enough that a delayed click would already have fired.
    QTest::qWait(300); // longer than a mnemonic's animated click

    // Still exactly seven runs, so the second Start was not queued. No box appeared and the window
    // was not closed.
    QCOMPARE(presenter.runs, 7);
    QCOMPARE(boxes.closed, 0);
    QVERIFY(form.isVisible());

    // Afterwards the window answers again.
    presenter.beforeRun = nullptr;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.windowHandle(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(boxes.closed, 1);
    QCOMPARE(boxes.title, QStringLiteral("Informazioni"));
}

void DemonstrationTest::theBusyCursorShowsWhileTheSequencePlays()
{
    ScriptedWindow window;
    auto& [folder, presenter, form] = window;
    QVERIFY(form.LoadAtStartUp());
    QList<int> cursors;
    // Records the override cursor's shape before each run, or -1 when no override is set.
    presenter.beforeRun = [&cursors](int) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursors << (cursor ? int(cursor->shape()) : -1);
    };
    for (int press = 1; press <= 2; ++press) {
        cursors.clear();
        Button(form, "Command1")->click();
        // Every run plays under the wait cursor, and on both presses the override is gone
        // afterwards.
        QCOMPARE(cursors, QList<int>(7, Qt::WaitCursor));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
}

void DemonstrationTest::aReplacedFileShowsAfterTheNextRun()
{
    ScriptedWindow window;
    auto& [folder, presenter, form] = window;
    QVERIFY(form.LoadAtStartUp());

    // The upper file is replaced just before the last run. The reload after run 7 must read the
    // new white picture.
    presenter.beforeRun = [&folder = folder](int run) {
        if (run == 7)
            folder.Write(QStringLiteral("02.jpg"), {400, 296}, Qt::white);
    };
    Button(form, "Command1")->click();
    // Picture1 now shows white where the old picture had its colour.
    QCOMPARE(PaneNamed(form, "Picture1")->Canvas().pixelColor(100, 100), QColor(Qt::white));
}

void DemonstrationTest::aBadFileEndsTheProgramAtTheNextReload_data()
{
    // The shared rows each name a file and a kind of damage.
    varcanza::testing::AddBadPictureRows();
}

// A file spoilt while the second run plays ends the program at the reload
// after it, through the fatal error box that names it.
void DemonstrationTest::aBadFileEndsTheProgramAtTheNextReload()
{
    QFETCH(QString, file);
    QFETCH(BadPicture, kind);
    // A process that may read any file can open a file made unreadable, so that case cannot fail
    // here.
    if (kind == BadPicture::Unreadable && MayReadAnyFile())
        QSKIP("this process may read any file, as root may "
              "(the test *_unprivileged runs this case without that power)");

    ScriptedWindow window;
    auto& [folder, presenter, form] = window;
    QVERIFY(form.LoadAtStartUp());
    form.show();

    // The file is spoilt just before run 2 plays, so the reload after run 2 is the first to meet
    // it.
    presenter.beforeRun = [&folder = folder, &file, kind](int run) {
        if (run == 2)
            folder.WriteBad(file, kind);
    };
    ModalBoxCloser boxes;
    // The click is queued so that it happens inside exec's event loop, which the fatal error ends.
    QTimer::singleShot(0, Button(form, "Command1"), &QPushButton::click);
    // A guard that ends the loop with -1 if no fatal error comes, so the comparison fails instead
    // of hanging.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(-1); }); // in case nothing ends it
    // The loop ends with the fatal exit status.
    QCOMPARE(QApplication::exec(), FatalExitStatus);

    // The sequence stops at the failing reload, and no third run plays.
    QCOMPARE(presenter.runs, 2);
    QCOMPARE(boxes.closed, 1);
    QCOMPARE(boxes.icon, QMessageBox::Critical);
    // The busy cursor has gone before the error shows.
    QVERIFY(!boxes.cursorOverridden);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The box names the damaged file's full path and the cause that belongs to its kind of damage.
    QVERIFY2(boxes.text.contains(folder.File(file)), qPrintable(boxes.text));
    QVERIFY2(boxes.text.contains(CauseOf(kind)), qPrintable(boxes.text));
}

QTEST_MAIN(DemonstrationTest)
#include "demonstration_test.moc"
