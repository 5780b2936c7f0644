// varcanza-render export: the frames it captures, against the effects run
// over in-memory panes, and the files the built tool writes (and does not
// leave behind on errors).

#include "demonstration.h"
#include "effects.h"
#include "export.h"
#include "image_pixels.h"
#include "memory_pane.h"
#include "pacing.h"
#include "pane_canvas.h"
#include "placement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <webp/demux.h>

#include <vector>

using namespace varcanza;
using namespace varcanza::render;

namespace {

const QSize Canvas = PaneInnerSize;

// A picture of its own size whose every pixel differs from its neighbours.
QImage Pattern(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 13 + seed * 3) & 255, (x * y + seed * 5) & 255));
    }
    return picture;
}

// A pane over pixels in memory that stops the run (by throwing) once a given
// number of points has been set on it: the state after exactly that many steps.
class StoppingPane final : public SurfacePane {
public:
    struct Stopped {};

    explicit StoppingPane(const QImage& canvas) : image_(canvas.copy()) { Attach(PixelsOf(image_)); }
    void PSet(float x, float y, Colour colour)
    {
        if (steps_ == limit)
            throw Stopped{};
        ++steps_;
        Put(x, y, colour);
    }
    const QImage& Image() const { return image_; }

    std::int64_t limit = -1;

private:
    QImage image_;
    std::int64_t steps_ = 0;
};

ExportOptions Sweep(bool byRows)
{
    ExportOptions options;
    options.effect = Effect::Sweep;
    options.byRows = byRows;
    return options;
}

ExportOptions Demo()
{
    ExportOptions options;
    options.effect = Effect::Demo;
    return options;
}

// The runs of an export: the demonstration's, or the one row sweep.
template <class P>
std::vector<RevealRun<P>> RunsOf(const ExportOptions& options)
{
    if (options.effect == Effect::Demo) {
        const auto runs = DemonstrationRuns<P>();
        return {runs.begin(), runs.end()};
    }
    if (options.effect != Effect::Sweep || !options.byRows)
        qFatal("RunsOf: only the demonstration and a row sweep are modelled here");
    return {[](P& Src, P& Dst) { SweepReveal(Src, Dst, true); }};
}

// The destination after `steps` steps of the effect (for the demo: of the
// whole demonstration, each run from the untouched `to`; a count that ends a
// run shows that run finished), run over panes of the test's own.
QImage StateAfter(const ExportOptions& options, const QImage& from, const QImage& to, std::int64_t steps)
{
    std::vector<std::int64_t> counts;
    for (const auto run : RunsOf<TracePane>(options))
        counts.push_back(CountSteps(to.width(), to.height(), run));
    std::size_t r = 0;
    while (r + 1 < counts.size() && steps > counts[r])
        steps -= counts[r++];
    StoppingPane source(from);
    StoppingPane destination(to);
    destination.limit = steps;
    try {
        RunsOf<StoppingPane>(options)[r](source, destination);
    } catch (const StoppingPane::Stopped&) {
    }
    return destination.Image().copy();
}

struct Decoded {
    int width = 0, height = 0, loops = -1;
    std::vector<QImage> frames;
    std::vector<int> endsMs;
};

Decoded DecodeWebP(const QString& path)
{
    Decoded decoded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return decoded;
    const QByteArray bytes = file.readAll();
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return decoded;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    decoded.width = static_cast<int>(info.canvas_width);
    decoded.height = static_cast<int>(info.canvas_height);
    decoded.loops = static_cast<int>(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
            break;
        decoded.frames.push_back(
            QImage(pixels, decoded.width, decoded.height, QImage::Format_RGBA8888).convertToFormat(QImage::Format_RGBX8888));
        decoded.endsMs.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

QImage Rgbx(const QImage& image) { return image.convertToFormat(QImage::Format_RGBX8888); }

// Every file and folder in a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run RunTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VARCANZA_RENDER), arguments);
    Run run;
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir pictures_;
    QString fromPath_, toPath_;
    QImage from_, to_; // as the panes show them

    std::vector<QImage> Frames(const ExportOptions& options, const FrameTiming& timing)
    {
        std::vector<QImage> frames;
        PlayFrames(options, from_, to_, timing, [&](std::int64_t k, const QImage& canvas) {
            QCOMPARE(k, static_cast<std::int64_t>(frames.size()));
            frames.push_back(canvas.copy());
        });
        return frames;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pictures_.isValid());
        // The spreading picture is larger than the panes (cut off), the covered one smaller (background shows).
        fromPath_ = pictures_.filePath(QStringLiteral("from.png"));
        toPath_ = pictures_.filePath(QStringLiteral("to.png"));
        QVERIFY(Pattern({420, 280}, 1).save(fromPath_));
        QVERIFY(Pattern({40, 30}, 2).save(toPath_));
        from_ = Place(ReadPicture(fromPath_, "--from"), Canvas, Fit::None, PaneBackground());
        to_ = Place(ReadPicture(toPath_, "--to"), Canvas, Fit::None, PaneBackground());
        QCOMPARE(from_.size(), Canvas);
        QCOMPARE(to_.pixel(100, 100), PaneBackground().rgb());
        QCOMPARE(to_.pixel(39, 29), Pattern({40, 30}, 2).pixel(39, 29));
    }

    void composedAsThePaneShowsIt()
    {
        QCOMPARE(Rgbx(from_), Rgbx(Pattern({420, 280}, 1).copy(0, 0, 397, 263)));
    }

    void framesFollowTheStepsOfADuration()
    {
        const ExportOptions options = Sweep(true);
        const std::int64_t steps = StepsOf(options, Canvas);
        QCOMPARE(steps, std::int64_t{397 * 264});
        const FrameTiming timing(steps, 30, 1.0);
        const auto frames = Frames(options, timing);
        QCOMPARE(frames.size(), std::size_t{30});
        QCOMPARE(frames.front(), to_);
        QCOMPARE(frames.back(), from_);
        QCOMPARE(timing.StepsAt(13), 13 * steps / 29);
        for (const std::int64_t k : {1, 13, 28})
            QCOMPARE(frames[static_cast<std::size_t>(k)], StateAfter(options, from_, to_, timing.StepsAt(k)));
    }

    void demoFramesFollowTheWindowsPace()
    {
        const ExportOptions options = Demo();
        const std::int64_t steps = StepsOf(options, Canvas);
        const FrameTiming timing(steps, 30, std::nullopt);
        QCOMPARE(timing.Frames(), (steps * 30 + PacedStepsPerSecond - 1) / PacedStepsPerSecond + 1);
        const std::int64_t last = timing.Frames() - 1;
        const std::vector<std::int64_t> checked{0, 1, last / 7, last / 3, last / 2, 4 * last / 5, last - 1, last};
        std::int64_t count = 0;
        PlayFrames(options, from_, to_, timing, [&](std::int64_t k, const QImage& canvas) {
            ++count;
            if (std::find(checked.begin(), checked.end(), k) != checked.end())
                QCOMPARE(canvas, StateAfter(options, from_, to_, timing.StepsAt(k)));
        });
        QCOMPARE(count, timing.Frames());
    }

    void webpHasEveryFrameAtItsTime()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("sweep.webp"));
        const Run run = RunTool({"export", "sweep", "--by-rows=true", "--from", fromPath_, "--to", toPath_, "--fps",
                                 "30", "--duration", "1", "--out", file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString()); // no progress bar off a terminal
        QCOMPARE(Entries(out.path()), QStringList{"sweep.webp"});

        const FrameTiming timing(StepsOf(Sweep(true), Canvas), 30, 1.0);
        const auto expected = Frames(Sweep(true), timing);
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.width, 397);
        QCOMPARE(decoded.height, 263);
        QCOMPARE(decoded.loops, 0);
        QCOMPARE(decoded.frames.size(), std::size_t{30});
        for (std::size_t k = 0; k < decoded.frames.size(); ++k) {
            QCOMPARE(decoded.endsMs[k], timing.StartMs(static_cast<std::int64_t>(k) + 1));
            QVERIFY2(decoded.frames[k] == expected[k], qPrintable(QStringLiteral("frame %1").arg(k)));
        }
        QCOMPARE(decoded.endsMs.back(), 1000);
    }

    void webpPacedFrameCount()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("paced.webp"));
        const Run run = RunTool({"export", "sweep", "--by-rows=false", "--from", fromPath_, "--to", toPath_, "--fps",
                                 "20", "--quiet", "--out", file});
        QCOMPARE(run.exitCode, 0);
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.frames.size(), std::size_t{42}); // ceil(104808 * 20 / 52000) + 1
        QCOMPARE(decoded.endsMs.back(), 2100);
        QCOMPARE(decoded.frames.front(), to_);
        QCOMPARE(decoded.frames.back(), from_);
    }

    void webpKeepsFramesThatChangeNothing()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("same.webp"));
        const Run run = RunTool({"export", "curtain", "--from-sides=true", "--from", toPath_, "--to", toPath_,
                                 "--fps", "10", "--duration", "1", "--out", file});
        QCOMPARE(run.exitCode, 0);
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.frames.size(), std::size_t{10});
        for (std::size_t k = 0; k < decoded.frames.size(); ++k) {
            QCOMPARE(decoded.endsMs[k], static_cast<int>(100 * (k + 1)));
            QCOMPARE(decoded.frames[k], to_);
        }
    }

    void lossyWebp()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("lossy.webp"));
        const Run run = RunTool({"export", "quadrant", "--from", fromPath_, "--to", toPath_, "--fps", "30",
                                 "--duration", "0.5", "--quality", "60", "--out", file});
        QCOMPARE(run.exitCode, 0);
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.width, 397);
        QCOMPARE(decoded.height, 263);
        QCOMPARE(decoded.frames.size(), std::size_t{15});
    }

    void pngFramesInAFolder()
    {
        QTemporaryDir out;
        const Run run = RunTool({"export", "sweep", "--by-rows=true", "--from", fromPath_, "--to", toPath_, "--fps",
                                 "10", "--duration", "1", "--out", out.path()});
        QCOMPARE(run.exitCode, 0);
        const auto expected = Frames(Sweep(true), FrameTiming(StepsOf(Sweep(true), Canvas), 10, 1.0));
        QStringList names;
        for (int k = 0; k < 10; ++k)
            names << QStringLiteral("%1.png").arg(k, 4, 10, QChar('0'));
        QCOMPARE(Entries(out.path()), names);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(Rgbx(QImage(out.filePath(names[k]))), expected[static_cast<std::size_t>(k)]);
    }

    void pngFramesByPattern()
    {
        QTemporaryDir out;
        const Run run = RunTool({"export", "sweep", "--by-rows=true", "--from", fromPath_, "--to", toPath_, "--fps",
                                 "4", "--duration", "1", "--out", out.filePath(QStringLiteral("f%%_%02d.png"))});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Entries(out.path()), (QStringList{"f%_00.png", "f%_01.png", "f%_02.png", "f%_03.png"}));
        QCOMPARE(Rgbx(QImage(out.filePath(QStringLiteral("f%_00.png")))), to_);
        QCOMPARE(Rgbx(QImage(out.filePath(QStringLiteral("f%_03.png")))), from_);
    }

    // The issue's own example, on the shipped pictures beside the tool.
    void shippedPicturesSweep()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("sweep.webp"));
        const Run run = RunTool(
            {"export", "sweep", "--by-rows=true", "--fps", "30", "--duration", "2", "--out", file});
        QCOMPARE(run.exitCode, 0);
        const QDir bin = QFileInfo(QStringLiteral(VARCANZA_RENDER)).dir();
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.frames.size(), std::size_t{60});
        QCOMPARE(decoded.endsMs.back(), 2000);
        QCOMPARE(decoded.frames.front(), Place(QImage(bin.filePath("01.jpg")), Canvas, Fit::None, PaneBackground()));
        QCOMPARE(decoded.frames.back(), Place(QImage(bin.filePath("02.jpg")), Canvas, Fit::None, PaneBackground()));
    }

    // Stopped half-way (SIGTERM, as Ctrl-C's SIGINT), it removes what it wrote.
    void interruptedLeavesNothingBehind()
    {
        QTemporaryDir out;
        QProcess tool;
        tool.start(QStringLiteral(VARCANZA_RENDER), {"export", "demo", "--fps", "1000", "--out", out.path()});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Entries(out.path()).size() >= 10, 60'000); // frames on their way
        tool.terminate();
        QVERIFY(tool.waitForFinished(60'000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(tool.readAllStandardError()).contains(QStringLiteral("interrupted")));
        QCOMPARE(Entries(out.path()), QStringList{});
    }

    void errorsLeaveNothingBehind_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {out} is the target folder, {pictures} the pictures'
        QTest::addColumn<QStringList>("prepared");  // folders made in {out} first
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");

        const QStringList sweep{"export", "sweep", "--by-rows=true", "--from", "{pictures}/from.png", "--to",
                                "{pictures}/to.png", "--fps", "10", "--duration", "1"};
        const auto with = [&](QStringList more) { return QStringList(sweep) << more; };
        QTest::newRow("missing --from") << QStringList{"export", "sweep", "--by-rows=true", "--from",
                                                       "{pictures}/missing.png", "--out", "{out}/x.webp"}
                                        << QStringList{} << 1 << "missing.png";
        QTest::newRow("--to not a picture") << QStringList{"export", "demo", "--to", "{pictures}/notes.txt",
                                                           "--out", "{out}/x.webp"}
                                            << QStringList{} << 1 << "notes.txt";
        QTest::newRow("--from a folder") << QStringList{"export", "demo", "--from", "{pictures}", "--out",
                                                        "{out}/x.webp"}
                                         << QStringList{} << 1 << "--from";
        QTest::newRow("--from too large") << QStringList{"export", "demo", "--from", "{pictures}/wide.png", "--out",
                                                         "{out}/"}
                                          << QStringList{} << 1 << "wide.png";
        QTest::newRow("webp in a missing folder") << with({"--out", "{out}/missing/x.webp"}) << QStringList{} << 1
                                                  << "missing/x.webp";
        QTest::newRow("pattern in a missing folder") << with({"--out", "{out}/missing/%04d.png"}) << QStringList{}
                                                     << 1 << "missing";
        QTest::newRow("a frame cannot be put in place") << with({"--out", "{out}/"}) << QStringList{"0005.png"} << 1
                                                        << "0005.png";
        QTest::newRow("bad pattern") << with({"--out", "{out}/%s.png"}) << QStringList{} << 2 << "--out";
        QTest::newRow("pattern without a number") << with({"--out", "{out}/frames.png"}) << QStringList{} << 2
                                                  << "--out";
        QTest::newRow("unknown kind of file") << with({"--out", "{out}/x.gif"}) << QStringList{} << 2 << "x.gif";
        QTest::newRow("quality above 100") << with({"--quality", "101", "--out", "{out}/x.webp"}) << QStringList{}
                                           << 2 << "--quality";
        QTest::newRow("quality for PNG") << with({"--quality", "50", "--out", "{out}/"}) << QStringList{} << 2
                                         << "--quality";
        QTest::newRow("no frames a second") << QStringList{"export", "demo", "--fps", "0", "--out", "{out}/x.webp"}
                                            << QStringList{} << 2 << "--fps";
        QTest::newRow("too short") << QStringList{"export", "demo", "--duration", "0.01", "--out", "{out}/x.webp"}
                                   << QStringList{} << 2 << "--duration";
        QTest::newRow("no --out") << QStringList{"export", "demo"} << QStringList{} << 2 << "--out";
        QTest::newRow("unknown option") << QStringList{"export", "demo", "--speed", "2", "--out", "{out}/x.webp"}
                                         << QStringList{} << 2 << "--speed";
    }

    void errorsLeaveNothingBehind()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, prepared);
        QFETCH(int, exitCode);
        QFETCH(QString, named);

        QFile notes(pictures_.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a picture\n") > 0);
        notes.close();
        if (!QFile::exists(pictures_.filePath(QStringLiteral("wide.png"))))
            QVERIFY(Pattern({20000, 1}, 3).save(pictures_.filePath(QStringLiteral("wide.png"))));

        QTemporaryDir out;
        for (const QString& folder : prepared)
            QVERIFY(QDir(out.path()).mkdir(folder));
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{out}"), out.path());
            argument.replace(QStringLiteral("{pictures}"), pictures_.path());
        }
        const Run run = RunTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(QStringLiteral("varcanza-render: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QVERIFY2(run.err.count(QChar('\n')) == 1, qPrintable(run.err));
        QCOMPARE(Entries(out.path()), prepared);
        QCOMPARE(run.out, QString());
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
