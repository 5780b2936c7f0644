// The window program's command line, and the window showing the pictures it names.

#include "command_line.h"
#include "form1.h"
#include "modal_box_closer.h"
#include "picture_pane.h"
#include "presenter.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::CommandLine::Request)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void namedPicturesAreShownAndReloadedAfterEachRun();
    void aBadNamedPictureIsAFatalError();
};

// Each row: the arguments after the program's name, what they ask for, and
// the pictures named (relative to the current folder).
void CommandLineTest::readsTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");

    using Request = CommandLine::Request;
    const auto row = [](const char* name, QStringList arguments, Request request, const char* upper = "",
                        const char* lower = "") {
        QTest::newRow(name) << arguments << request << QString::fromUtf8(upper) << QString::fromUtf8(lower);
    };
    row("nothing: the pictures beside the program", {}, Request::Window);
    row("two pictures", {"su.png", "giù.webp"}, Request::Window, "su.png", "giù.webp");
    row("absolute paths", {"/tmp/a b/su.jpg", "/giù.jpg"}, Request::Window, "/tmp/a b/su.jpg", "/giù.jpg");
    row("paths after --", {"--", "-su.jpg", "--help"}, Request::Window, "-su.jpg", "--help");
    row("--help", {"--help"}, Request::Help);
    row("-h among pictures", {"su.jpg", "-h", "giù.jpg"}, Request::Help);
    row("--version", {"--version"}, Request::Version);
    row("-v after a mistake", {"--nope", "-v"}, Request::Version);
    row("one picture", {"su.jpg"}, Request::Mistake);
    row("three pictures", {"a.jpg", "b.jpg", "c.jpg"}, Request::Mistake);
    row("an unknown option", {"--sizes", "a.jpg", "b.jpg"}, Request::Mistake);
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QString, upper);
    QFETCH(QString, lower);

    const CommandLine line(arguments);
    QCOMPARE(line.Asks(), request);
    QCOMPARE(line.Mistake().isEmpty(), request != CommandLine::Request::Mistake);
    QCOMPARE(line.Pictures().has_value(), !upper.isEmpty());
    if (line.Pictures()) {
        QCOMPARE(line.Pictures()->upper, QDir::current().absoluteFilePath(upper));
        QCOMPARE(line.Pictures()->lower, QDir::current().absoluteFilePath(lower));
    }
}

void CommandLineTest::namedPicturesAreShownAndReloadedAfterEachRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Formats other than the window's own JPEG, in colours that tell them apart.
    const PicturePaths named{dir.filePath(QStringLiteral("sopra.png")), dir.filePath(QStringLiteral("sotto.webp"))};
    QImage upper(500, 300, QImage::Format_RGB32);
    upper.fill(qRgb(250, 0, 0));
    QVERIFY(upper.save(named.upper));
    QImage lower(500, 300, QImage::Format_RGB32);
    lower.fill(qRgb(0, 0, 250));
    QVERIFY(lower.save(named.lower, "webp", 100));

    QStringList log;
    std::vector<PaneRun> runs(2, [&log](PicturePane&, PicturePane&) { log << QStringLiteral("run"); });
    ImmediatePresenter presenter;
    Form1 form(named, presenter, [&log](const QString& path) {
        log << QFileInfo(path).fileName();
        return LoadNamedPicture(path);
    }, runs);
    QVERIFY(form.LoadAtStartUp());
    QCOMPARE(log, (QStringList{"sopra.png", "sotto.webp"}));

    auto* upperPane = form.findChild<PicturePane*>(QStringLiteral("Picture1"));
    auto* lowerPane = form.findChild<PicturePane*>(QStringLiteral("Picture2"));
    QVERIFY(upperPane && lowerPane);
    QCOMPARE(upperPane->Canvas().pixel(100, 100), qRgb(250, 0, 0));
    QCOMPARE(lowerPane->Canvas().pixel(100, 100), qRgb(0, 0, 250));
    QVERIFY(upperPane->accessibleName().endsWith(QLatin1String("sopra.png")));
    QVERIFY(lowerPane->accessibleName().endsWith(QLatin1String("sotto.webp")));

    log.clear();
    form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    QCOMPARE(log, (QStringList{"run", "sopra.png", "sotto.webp", "run", "sopra.png", "sotto.webp"}));
}

void CommandLineTest::aBadNamedPictureIsAFatalError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const PicturePaths named{dir.filePath(QStringLiteral("manca.jpg")), dir.filePath(QStringLiteral("sotto.png"))};
    QImage lower(10, 10, QImage::Format_RGB32);
    lower.fill(Qt::white);
    QVERIFY(lower.save(named.lower));

    ImmediatePresenter presenter;
    Form1 form(named, presenter, LoadNamedPicture);
    testing::ModalBoxCloser seen;
    QVERIFY(!form.LoadAtStartUp());
    QCOMPARE(seen.closed, 1);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(seen.text.contains(named.upper + QStringLiteral("\": il file non esiste")), qPrintable(seen.text));
}

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
