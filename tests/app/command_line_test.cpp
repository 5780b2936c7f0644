// The window program's command line, and the window showing the pictures it names.

#include "command_line.h"
#include "defaults.h"
#include "face_portrait.h"
#include "form1.h"
#include "modal_box_closer.h"
#include "picture_pane.h"
#include "presenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza;
using namespace varcanza::testing;

// Lets the request and fit enums be QTest column types, so the data rows below can carry them and
// QFETCH can read them back.
Q_DECLARE_METATYPE(varcanza::CommandLine::Request)
Q_DECLARE_METATYPE(varcanza::Fit)

namespace {

// A photo in four quarters of their own grey, red-free, so that where each
// quarter lands in a pane shows how the photo was placed: top-left 40, top-right
// 100, bottom-left 160, bottom-right 220.
void WriteQuarters(const QString& path, QSize size)
{
    // Grayscale8 stores each pixel as its own grey value. The JPEG saved at quality 95 comes back
    // with greys a little off, which the caller allows for with its tolerance of 3.
    QImage photo(size, QImage::Format_Grayscale8);
    // These are integer halves, so with an odd size the right or bottom part gets the extra pixel.
    // For example, a width of 601 gives a left half of 300 columns and a right half of 601 - 300 =
    // 301.
    const int halfWidth = size.width() / 2, halfHeight = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = photo.scanLine(y);
        // Rows above halfHeight get 40 on the left and 100 on the right; the rows below get 160
        // and 220.
        std::fill_n(row, halfWidth, uchar(y < halfHeight ? 40 : 160));
        std::fill_n(row + halfWidth, size.width() - halfWidth, uchar(y < halfHeight ? 100 : 220));
    }
    // A failed save is recorded as a test failure, and QVERIFY then returns from this helper only.
    QVERIFY(photo.save(path, "jpeg", 95));
}

// Whether the focus module is loaded in this process.
bool FocusModuleLoaded()
{
    // This reads the list of files mapped into this process; the module counts as loaded when any
    // mapped path contains its name. If the list cannot be opened the answer is false, which is
    // why the test skips when the file is absent.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("varcanza-focus");
}

} // namespace

// QTEST_MAIN runs these private slots once each, in the order they are declared. Each *_data slot
// supplies the rows for the slot of the same name.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void passesOverQtsOwnOptions_data();
    void passesOverQtsOwnOptions();
    // This is declared ahead of every other slot that loads a covered picture, because the check
    // looks at the whole process's mapped libraries and slots run in declaration order.
    void theFocusModuleIsLoadedOnlyToCrop();
    void namedPicturesAreShownAndReloadedAfterEachRun();
    void largePhotosAreShownWholeCoveringThePanes_data();
    void largePhotosAreShownWholeCoveringThePanes();
    void aBadNamedPictureIsAFatalError();
    void aCoverKeepsTheFaceWhole_data();
    void aCoverKeepsTheFaceWhole();
};

// Each row: the arguments after the program's name, what they ask for, and
// the pictures named (relative to the current folder).
void CommandLineTest::readsTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<Fit>("fit");

    using Request = CommandLine::Request;
    // upper and lower default to empty, which means no pictures are expected. fit defaults to
    // Cover, the fit these rows expect whenever --fit is not given.
    const auto row = [](const char* name, QStringList arguments, Request request, const char* upper = "",
                        const char* lower = "", Fit fit = Fit::Cover) {
        QTest::newRow(name) << arguments << request << QString::fromUtf8(upper) << QString::fromUtf8(lower) << fit;
    };
    // With no arguments the request is still the window, but Pictures() is empty.
    row("nothing: the pictures beside the program", {}, Request::Window);
    row("two pictures", {"su.png", "giù.webp"}, Request::Window, "su.png", "giù.webp");
    row("absolute paths", {"/tmp/a b/su.jpg", "/giù.jpg"}, Request::Window, "/tmp/a b/su.jpg", "/giù.jpg");
    // Once "--" has been seen, every later argument is a path, even one that starts with dashes,
    // such as "--help".
    row("paths after --", {"--", "-su.jpg", "--help"}, Request::Window, "-su.jpg", "--help");
    row("--help", {"--help"}, Request::Help);
    // -h asks for help even with pictures before and after it.
    row("-h among pictures", {"su.jpg", "-h", "giù.jpg"}, Request::Help);
    row("--version", {"--version"}, Request::Version);
    // A later -v still asks for the version after an unknown option.
    row("-v after a mistake", {"--nope", "-v"}, Request::Version);
    // Only zero or two pictures are accepted; this row and the next show that one or three
    // pictures is a mistake.
    row("one picture", {"su.jpg"}, Request::Mistake);
    row("three pictures", {"a.jpg", "b.jpg", "c.jpg"}, Request::Mistake);
    row("an unknown option", {"--sizes", "a.jpg", "b.jpg"}, Request::Mistake);
    row("--fit none: the top-left corners", {"--fit", "none", "a.jpg", "b.jpg"}, Request::Window, "a.jpg", "b.jpg",
        Fit::None);
    row("--fit=blur after the pictures", {"a.jpg", "b.jpg", "--fit=blur"}, Request::Window, "a.jpg", "b.jpg",
        Fit::Blur);
    row("--fit contain, no pictures", {"--fit", "contain"}, Request::Window, "", "", Fit::Contain);
    // "auto" is taken as the value of --fit, so the two names after it remain the pictures.
    row("--fit's value is not a picture", {"--fit", "auto", "a.jpg", "b.jpg"}, Request::Window, "a.jpg", "b.jpg",
        Fit::Auto);
    // A trailing --fit with nothing after it is a mistake, as is a value it does not know (next
    // row).
    row("--fit without its value", {"a.jpg", "b.jpg", "--fit"}, Request::Mistake);
    row("--fit with an unknown value", {"--fit", "stretch", "a.jpg", "b.jpg"}, Request::Mistake);
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(Fit, fit);

    // This constructor takes the arguments without the program's name, unlike the argc/argv one
    // used further down.
    const CommandLine line(arguments);
    QCOMPARE(line.Asks(), request);
    // The fit is checked only for window requests; for help, version and mistakes the fit column
    // keeps its default and means nothing.
    if (request == CommandLine::Request::Window)
        QCOMPARE(line.PictureFit(), fit);
    // The mistake text is non-empty exactly when the request is a mistake.
    QCOMPARE(line.Mistake().isEmpty(), request != CommandLine::Request::Mistake);
    // An empty expected upper name stands for "no pictures". Pictures come as a pair, so checking
    // upper alone is enough.
    QCOMPARE(line.Pictures().has_value(), !upper.isEmpty());
    if (line.Pictures()) {
        // Relative names are resolved against the current folder, and absolute ones pass through
        // unchanged. For example, "su.png" becomes the current folder plus "/su.png", while
        // "/giù.jpg" stays as it is.
        QCOMPARE(line.Pictures()->upper, QDir::current().absoluteFilePath(upper));
        QCOMPARE(line.Pictures()->lower, QDir::current().absoluteFilePath(lower));
    }
}

// main's arguments read before QApplication has taken its own options out:
// those options and their values are neither pictures nor mistakes, so that a
// mistake is answered before Qt looks for a display.
void CommandLineTest::passesOverQtsOwnOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    // The number of pictures expected: 2 when Pictures() is set, 0 when it is not.
    QTest::addColumn<int>("pictures");

    using Request = CommandLine::Request;
    // -platform takes the next argument, "offscreen", as its value, so only a.jpg and b.jpg count
    // as pictures.
    QTest::newRow("-platform and its value") << QStringList{"-platform", "offscreen", "a.jpg", "b.jpg"}
                                             << Request::Window << 2;
    // -reverse takes no value, so the a.jpg after it is a picture. -qwindowtitle takes "Prova" as
    // its value, and --style takes "Fusion".
    QTest::newRow("--style, -reverse, -qwindowtitle") << QStringList{"--style", "Fusion", "-reverse", "a.jpg",
                                                                     "-qwindowtitle", "Prova", "b.jpg"}
                                                      << Request::Window << 2;
    // -stylesheet carries its value after '=', while -display takes ":3" from the next argument.
    // That leaves no pictures, which is still a window request.
    QTest::newRow("-stylesheet=FILE, -display") << QStringList{"-stylesheet=x.qss", "-display", ":3"}
                                                << Request::Window << 0;
    // An unknown option is still a mistake when it appears among Qt's options.
    QTest::newRow("an unknown option among Qt's") << QStringList{"-platform", "xcb", "--bogus"} << Request::Mistake << 0;
    // Once "offscreen" is taken as a value only one picture is left, and that is a mistake.
    QTest::newRow("a Qt option's value is not a picture") << QStringList{"-platform", "offscreen", "a.jpg"}
                                                          << Request::Mistake << 0;
    // After "--", even a Qt option such as -reverse is read as a picture path.
    QTest::newRow("after --, Qt's options are paths") << QStringList{"--", "-reverse", "b.jpg"} << Request::Window << 2;
}

void CommandLineTest::passesOverQtsOwnOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(int, pictures);

    // The first entry is the program's name, as argv[0] is in main. bytes owns every encoded
    // argument for as long as argv points into it.
    std::vector<QByteArray> bytes{"varcanza"};
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    // argc is argv.size(), which counts the program's name.
    const CommandLine line(static_cast<int>(argv.size()), argv.data());
    QCOMPARE(line.Asks(), request);
    QCOMPARE(line.Pictures() ? 2 : 0, pictures);
}

void CommandLineTest::namedPicturesAreShownAndReloadedAfterEachRun()
{
    // The temporary folder and the pictures in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Formats other than the window's own JPEG, in colours that tell them apart.
    const PicturePaths named{dir.filePath(QStringLiteral("sopra.png")), dir.filePath(QStringLiteral("sotto.webp"))};
    // Solid red upper and solid blue lower pictures, 500 x 300, so the colour at any point of a
    // pane shows which file it came from.
    QImage upper(500, 300, QImage::Format_RGB32);
    upper.fill(qRgb(250, 0, 0));
    QVERIFY(upper.save(named.upper));
    QImage lower(500, 300, QImage::Format_RGB32);
    lower.fill(qRgb(0, 0, 250));
    QVERIFY(lower.save(named.lower, "webp", 100));

    QStringList log;
    // Two runs that only log "run", so the log shows where each run falls among the reloads.
    std::vector<PaneRun> runs(2, [&log](PicturePane&, PicturePane&) { log << QStringLiteral("run"); });
    ImmediatePresenter presenter;
    // The loader logs each file's name, then loads it with a cover fit.
    Form1 form(named, presenter, [&log](const QString& path) {
        log << QFileInfo(path).fileName();
        return LoadNamedPicture(path, Fit::Cover);
    }, runs);
    // LoadAtStartUp reports success here, with both named files loaded.
    QVERIFY(form.LoadAtStartUp());
    // At start-up the upper picture is loaded first, then the lower.
    QCOMPARE(log, (QStringList{"sopra.png", "sotto.webp"}));

    auto* upperPane = form.findChild<PicturePane*>(QStringLiteral("Picture1"));
    auto* lowerPane = form.findChild<PicturePane*>(QStringLiteral("Picture2"));
    QVERIFY(upperPane && lowerPane);
    // A 500 x 300 picture covers the 397 x 263 pane, so point (100, 100) is inside the picture on
    // both panes.
    QCOMPARE(upperPane->Canvas().pixel(100, 100), qRgb(250, 0, 0));
    QCOMPARE(lowerPane->Canvas().pixel(100, 100), qRgb(0, 0, 250));
    // Each pane's accessible name ends with the name of the file it shows.
    QVERIFY(upperPane->accessibleName().endsWith(QLatin1String("sopra.png")));
    QVERIFY(lowerPane->accessibleName().endsWith(QLatin1String("sotto.webp")));

    log.clear();
    form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    // Each run is followed by a reload of both named pictures, upper first. With two runs the
    // pattern therefore appears twice.
    QCOMPARE(log, (QStringList{"run", "sopra.png", "sotto.webp", "run", "sopra.png", "sotto.webp"}));
}

// Each row: two photos of one size named, placed as --fit says; the grey of
// each pane's corners and middle edges (-1 where the background shows).
void CommandLineTest::largePhotosAreShownWholeCoveringThePanes_data()
{
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<Fit>("fit");
    // The greys are listed clockwise, so bottom-right (220) comes before bottom-left (160).
    QTest::addColumn<QList<int>>("greys"); // at the four corners, top-left first, clockwise

    // 4:3 photos cover the 397 x 263 panes with 6 % of their height cut:
    // every quarter shows, each in its corner.
    QTest::newRow("8000 x 6000, covered") << QSize(8000, 6000) << Fit::Cover << QList<int>{40, 100, 220, 160};
    // With no fit the photo keeps its own size from the top-left corner. A 4000 x 3000 quarter is
    // larger than the whole pane, so every sampled point falls in the top-left quarter.
    QTest::newRow("8000 x 6000, none: the top-left corner")
        << QSize(8000, 6000) << Fit::None << QList<int>{40, 40, 40, 40};
    // A 600 x 900 portrait covered takes the pane's width: the scale is 397 / 600 ≈ 0.66, giving
    // about 397 x 596. Only the height is cut, and each corner still lands in its own quarter.
    QTest::newRow("a portrait, covered") << QSize(600, 900) << Fit::Cover << QList<int>{40, 100, 220, 160};
    // Contained, the scale is 263 / 900 ≈ 0.29, giving a picture about 175 px wide. Both sampled
    // columns, x 3 and x 393, show the background, so the picture touches neither side.
    QTest::newRow("a portrait, contained") << QSize(600, 900) << Fit::Contain << QList<int>{-1, -1, -1, -1};
}

void CommandLineTest::largePhotosAreShownWholeCoveringThePanes()
{
    QFETCH(QSize, photo);
    QFETCH(Fit, fit);
    QFETCH(QList<int>, greys);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const PicturePaths named{dir.filePath(QStringLiteral("sopra.jpg")), dir.filePath(QStringLiteral("sotto.jpg"))};
    // The same photo is used for both panes.
    WriteQuarters(named.upper, photo);
    QVERIFY(QFile::copy(named.upper, named.lower));

    // Turns the row's fit back into its option word. Only the Cover, None and Contain rows exist,
    // and anything else falls to "contain".
    const CommandLine line({QStringLiteral("--fit"), QString::fromLatin1(fit == Fit::Cover ? "cover"
                                                                          : fit == Fit::None ? "none"
                                                                                             : "contain"),
                            named.upper, named.lower});
    // Confirms the option word reads back as the row's fit before it drives the loader.
    QCOMPARE(line.PictureFit(), fit);
    ImmediatePresenter presenter;
    // NamedPictureLoader builds the loader that places each file with the fit read from the
    // command line.
    Form1 form(named, presenter, NamedPictureLoader(line.PictureFit()));
    QVERIFY(form.LoadAtStartUp());
    for (const char* name : {"Picture1", "Picture2"}) {
        const QImage canvas = form.findChild<PicturePane*>(QLatin1String(name))->Canvas();
        // Whatever the photo's size, the canvas is always the pane's inner size.
        QCOMPARE(canvas.size(), PaneInnerSize);
        // The sample points sit 3 px inside each corner of the 397 x 263 canvas, whose last
        // indices are 396 and 262. They are listed in the same clockwise order as greys.
        const QPoint corners[] = {{3, 3}, {393, 3}, {393, 259}, {3, 259}};
        for (int i = 0; i < 4; ++i) {
            const QColor got = canvas.pixelColor(corners[i]);
            // A negative grey means the point must be exactly the background colour.
            if (greys[i] < 0) {
                QCOMPARE(got, DefaultBackground());
                continue;
            }
            // A tolerance of 3 on red absorbs JPEG and scaling error. Equal channels confirm the
            // pixel is still grey.
            QVERIFY2(std::abs(got.red() - greys[i]) <= 3 && got.red() == got.green() && got.green() == got.blue(),
                     qPrintable(QStringLiteral("%1 at corner %2: %3, not grey %4").arg(QLatin1String(name)).arg(i).arg(got.name()).arg(greys[i])));
        }
    }
}

void CommandLineTest::aBadNamedPictureIsAFatalError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // manca.jpg is never written, so only the upper file is missing; the lower file exists.
    const PicturePaths named{dir.filePath(QStringLiteral("manca.jpg")), dir.filePath(QStringLiteral("sotto.png"))};
    QImage lower(10, 10, QImage::Format_RGB32);
    lower.fill(Qt::white);
    QVERIFY(lower.save(named.lower));

    ImmediatePresenter presenter;
    Form1 form(named, presenter, NamedPictureLoader(Fit::Cover));
    // seen records the modal box raised during loading: how many were closed, and the icon and
    // text of the box.
    testing::ModalBoxCloser seen;
    // A failed load makes LoadAtStartUp return false, and exactly one critical box has been shown.
    QVERIFY(!form.LoadAtStartUp());
    QCOMPARE(seen.closed, 1);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The message quotes the full path, followed by the cause.
    QVERIFY2(seen.text.contains(named.upper + QStringLiteral("\": il file non esiste")), qPrintable(seen.text));
}

// The window's own pictures, and named pictures that no cover crops, are
// shown without loading the focus module (nor OpenCV's libraries); the first
// picture a cover crops loads it. Run before any other test that covers.
void CommandLineTest::theFocusModuleIsLoadedOnlyToCrop()
{
    // Without /proc/self/maps the mapped libraries cannot be seen, so the test skips rather than
    // fails.
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("no /proc/self/maps to see the libraries loaded");
    // Nothing earlier in this process may have loaded the module.
    QVERIFY(!FocusModuleLoaded());
    ImmediatePresenter presenter;
    // A Form1 given only a folder and a presenter loads the window's own pictures from that
    // folder.
    Form1 own(QCoreApplication::applicationDirPath(), presenter);
    QVERIFY(own.LoadAtStartUp());
    QVERIFY(!FocusModuleLoaded());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The portrait is 600 x 900 with the face in the given rectangle. Its picture is null when the
    // source image cannot be found.
    const FacePortrait portrait = MakeFacePortrait(QSize(600, 900), QRect(120, 20, 360, 360));
    QVERIFY2(!portrait.picture.isNull(), "astronaut.png is missing: scripts/setup installs python3-skimage");
    const QString tall = dir.filePath(QStringLiteral("tall.png"));
    QVERIFY(portrait.picture.save(tall));
    // Of the pane's own size, and of its shape at twice its size: a cover crops nothing.
    const QString paneSized = dir.filePath(QStringLiteral("pane.png"));
    // At exactly the pane's size, and below at twice its size with the same shape, a cover only
    // scales and cuts nothing.
    QVERIFY(portrait.picture.scaled(PaneInnerSize).save(paneSized));
    const QString twice = dir.filePath(QStringLiteral("twice.png"));
    QVERIFY(portrait.picture.scaled(PaneInnerSize * 2).save(twice));
    // Fits other than Cover on the tall picture, plus Cover on pictures of the pane's shape: none
    // of these should load the module.
    const std::pair<QString, Fit> uncropped[] = {
        {tall, Fit::None}, {tall, Fit::Contain}, {tall, Fit::Blur}, {paneSized, Fit::Cover}, {twice, Fit::Cover}};
    for (const auto& [path, fit] : uncropped) {
        QVERIFY(!LoadNamedPicture(path, fit).isNull());
        QVERIFY2(!FocusModuleLoaded(), qPrintable(QFileInfo(path).fileName()));
    }
    // The tall 600 x 900 picture covered must lose some of its height, and that first crop is what
    // loads the module.
    QVERIFY(!LoadNamedPicture(tall, Fit::Cover).isNull());
    QVERIFY(FocusModuleLoaded());
}

// Each row: a picture with a face away from its middle, where a centred
// cover would cut it; the pane shows all four corners of the face.
void CommandLineTest::aCoverKeepsTheFaceWhole_data()
{
    QTest::addColumn<QSize>("size");
    // place is the rectangle of the face within the picture.
    QTest::addColumn<QRect>("place"); // of the photograph
    QTest::addColumn<QString>("fit");
    QTest::newRow("portrait, face at the top") << QSize(600, 900) << QRect(120, 20, 360, 360) << "cover";
    // "auto" on a 2:1 picture must resolve to a cover, as the ChosenFit check below asserts.
    QTest::newRow("2:1, auto covers it, face at the right") << QSize(800, 400) << QRect(600, 100, 200, 200) << "auto";
    QTest::newRow("panorama, face at the right") << QSize(1200, 400) << QRect(820, 20, 360, 360) << "cover";
}

void CommandLineTest::aCoverKeepsTheFaceWhole()
{
    QFETCH(QSize, size);
    QFETCH(QRect, place);
    QFETCH(QString, fit);

    const FacePortrait portrait = MakeFacePortrait(size, place);
    QVERIFY2(!portrait.picture.isNull(), "astronaut.png is missing: scripts/setup installs python3-skimage");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const PicturePaths named{dir.filePath(QStringLiteral("volto.png")), dir.filePath(QStringLiteral("sotto.png"))};
    QVERIFY(portrait.picture.save(named.upper));
    QVERIFY(portrait.picture.save(named.lower));
    const CommandLine line({QStringLiteral("--fit"), fit, named.upper, named.lower});
    // ChosenFit resolves the command-line fit for this picture size and pane size. Every row has
    // to come to Cover for the test to mean anything.
    QVERIFY(ChosenFit(line.PictureFit(), size, PaneInnerSize) == Fit::Cover);
    // The picture is one a centred cover cuts the face of.
    QCOMPARE_LT(MarksShown(Place(portrait.picture, PaneInnerSize, Fit::Cover, DefaultBackground())), 4);

    ImmediatePresenter presenter;
    // The loader uses the fit from the command line, so Auto goes through the same resolution as
    // above.
    Form1 form(named, presenter, NamedPictureLoader(line.PictureFit()));
    QVERIFY(form.LoadAtStartUp());
    for (const char* name : {"Picture1", "Picture2"}) {
        const QImage canvas = form.findChild<PicturePane*>(QLatin1String(name))->Canvas();
        QCOMPARE(canvas.size(), PaneInnerSize);
        // All four marks of the face show in both panes, where the centred cover above showed
        // fewer.
        QCOMPARE(MarksShown(canvas), 4);
    }
}

// QTEST_MAIN builds the application object and runs the slots. The .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
