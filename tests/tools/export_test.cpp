// varcanza-render export: the frames it captures, against the effects run
// over in-memory panes; how it places the pictures; the files the built tool
// writes in each format, read back with the formats' own libraries; and the
// targets it leaves as they were when it fails or is stopped.

#include "decoded_animation.h"
#include "catalogue.h"
#include "composite.h"
#include "demonstration.h"
#include "exif_jpeg.h"
#include "defaults.h"
#include "export.h"
#include "read_picture.h"
#include "image_pixels.h"
#include "memory_pane.h"
#include "pacing.h"
#include "pane_canvas.h"
#include "placement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <map>
#include <vector>

using namespace varcanza;
using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

const QSize Pane = PaneInnerSize;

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

// A picture of four flat quarters, which lossy formats keep close.
QImage Quarters(QSize size, QRgb a, QRgb b, QRgb c, QRgb d)
{
    QImage picture(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    picture.fill(a);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (x >= w || y >= h)
                picture.setPixel(x, y, x >= w && y >= h ? d : x >= w ? b : c);
        }
    }
    return picture;
}

// Random pixels, which no format compresses much.
QImage Noise(QSize size, quint32 seed)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return picture;
}

QImage Rgbx(const QImage& image) { return image.convertToFormat(QImage::Format_RGBX8888); }

// The mean absolute difference of two pictures' channels, over a rectangle.
double MeanError(const QImage& a, const QImage& b, QRect rect = {})
{
    if (a.size() != b.size())
        return 1e9;
    if (rect.isNull())
        rect = a.rect();
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * rect.width() * rect.height());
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

// An export of an effect with its defaults, or of the demonstration (nothing).
RevealOptions Options(std::optional<EffectId> effect)
{
    RevealOptions options;
    options.effect.reset();
    if (effect)
        options.effect.emplace(*effect);
    return options;
}

// The runs of an export, as the test models them: the demonstration's seven,
// or the one row sweep, each an effect of the catalogue with its options.
const std::vector<EffectSettings> DemonstrationModel(DemonstrationEffects.begin(), DemonstrationEffects.end());
const std::vector<EffectSettings> SweepModel{EffectSettings(EffectId::Sweep)};

// What is shown after `steps` steps of the runs, `to` spreading over `from`
// (each run from the untouched `from`; a count that ends a run shows that
// run finished), run over panes of the test's own.
QImage StateAfter(const std::vector<EffectSettings>& runs, const QImage& from, const QImage& to, std::int64_t steps)
{
    std::size_t r = 0;
    for (; r + 1 < runs.size(); ++r) {
        const std::int64_t count = CountSteps(from.width(), from.height(),
                                              [&](auto& Src, auto& Dst) { PlayEffect(runs[r], Src, Dst); });
        if (steps <= count)
            break;
        steps -= count;
    }
    StoppingPane source(to);
    StoppingPane destination(from);
    destination.limit = steps;
    try {
        PlayEffect(runs[r], source, destination);
    } catch (const StoppingPane::Stopped&) {
    }
    return destination.Image().copy();
}

std::vector<QImage> Frames(const RevealOptions& options, const QImage& from, const QImage& to, const FrameTiming& timing)
{
    std::vector<QImage> frames;
    PlayFrames(options, from, to, timing,
               [&](std::int64_t, const QImage& canvas, const QRegion&) { frames.push_back(canvas.copy()); });
    return frames;
}

// What is wrong with the frames a lossless animated WebP stores, if anything:
// the first is whole; each later one's opaque pixels are exactly those that
// differ from the frame before, and a frame that changes nothing is one
// transparent pixel; a pixel changes once, to what it shows at the end.
QString StoredFault(const std::vector<StoredFrame>& stored, const Decoded& decoded)
{
    if (stored.size() != decoded.frames.size())
        return QStringLiteral("%1 frames stored, %2 shown").arg(stored.size()).arg(decoded.frames.size());
    const QSize size(decoded.width, decoded.height);
    if (stored.front().rect != QRect(QPoint(0, 0), size))
        return QStringLiteral("the first frame is not whole");
    std::vector<bool> changedBefore(static_cast<std::size_t>(size.width() * size.height()));
    for (std::size_t k = 1; k < stored.size(); ++k) {
        const StoredFrame& frame = stored[k];
        const QImage& now = decoded.frames[k];
        const QImage& before = decoded.frames[k - 1];
        const auto at = [k](int x, int y) { return QStringLiteral("frame %1 at (%2, %3): ").arg(k).arg(x).arg(y); };
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const bool differs = now.pixel(x, y) != before.pixel(x, y);
                const bool opaque = frame.rect.contains(x, y)
                    && qAlpha(frame.pixels.pixel(QPoint(x, y) - frame.rect.topLeft())) == 255;
                if (differs != opaque)
                    return at(x, y) + (differs ? "changed, but not stored" : "stored, but unchanged");
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width()) + x;
                if (differs && (changedBefore[i] || now.pixel(x, y) != decoded.frames.back().pixel(x, y)))
                    return at(x, y) + "changed again, or not to its last colour";
                changedBefore[i] = changedBefore[i] || differs;
            }
        }
        if (now == before && frame.rect.size() != QSize(1, 1))
            return QStringLiteral("frame %1 changes nothing, but stores more than one pixel").arg(k);
    }
    return {};
}

// Every file and folder in a folder, hidden ones too.
QStringList Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

// Every entry of a folder with its bytes ("/" for a folder): to see that nothing changed.
std::map<QString, QByteArray> Contents(const QString& folder)
{
    std::map<QString, QByteArray> contents;
    for (const QString& name : Entries(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        contents[name] = QFileInfo(path).isDir() ? QByteArray("/") : ReadAll(path);
    }
    return contents;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), qPrintable(path));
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

// A small file system of its own, full after `size`, for as long as it lives
// (as root; otherwise Mounted() is false).
class SmallDisk {
public:
    SmallDisk(const QString& folder, const QString& size) : folder_(folder)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder});
        mounted_ = mount.waitForFinished(30'000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {folder_});
    }
    bool Mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

} // namespace

Q_DECLARE_METATYPE(varcanza::render::OutputKind)

// Frames of an animation by their number (-1: the last), and what each shows.
using Shown = QMap<int, QImage>;

class ExportTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir pictures_;
    QString firstPath_, secondPath_;
    QImage first_, second_; // as the panes show them: the first is shown first, the second spreads

    QString Picture(const QString& name) const { return pictures_.filePath(name); }

    // The columns of a table of failed exports, and the arguments of a sweep
    // between two of the pictures, at 10 frames a second for a second.
    static QStringList FailureColumns(const QString& from, const QString& to)
    {
        QTest::addColumn<QStringList>("arguments"); // {out}: the target folder, {pictures}: the pictures'
        QTest::addColumn<QStringList>("prepared");  // in {out} first: NAME (a file) or NAME/ (a folder)
        QTest::addColumn<QString>("disk");          // the size of a small disk mounted on {out}, if any
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        return {"export", "sweep", "--from", "{pictures}/" + from, "--to", "{pictures}/" + to, "--fps", "10",
                "--duration", "1"};
    }

    // The base arguments with more: an option given in both takes the value from `more`.
    static QStringList With(QStringList base, const QStringList& more)
    {
        for (int i = 0; i < more.size(); ++i) {
            const qsizetype at = base.indexOf(more[i]);
            if (more[i].startsWith("--") && at >= 0 && i + 1 < more.size())
                base[at + 1] = more[++i];
            else
                base << more[i];
        }
        return base;
    }

    // A row of a table of failed exports: the tool fails as the row says
    // and leaves the target folder exactly as it was.
    void FailureLeavesTheTargetAsItWas()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, prepared);
        QFETCH(QString, disk);
        QFETCH(int, exitCode);
        QFETCH(QString, named);

        Write(Picture("notes.txt"), "not a picture\n");
        Write(Picture("empty.png"), "");
        if (!QFile::exists(Picture("wide.png")))
            QVERIFY(Pattern({20000, 1}, 3).save(Picture("wide.png")));

        QTemporaryDir out;
        std::optional<SmallDisk> small;
        if (!disk.isEmpty()) {
            small.emplace(out.path(), disk);
            if (!small->Mounted())
                QSKIP("cannot mount a small tmpfs here (that needs root)");
        }
        for (const QString& name : prepared) {
            if (name.endsWith('/'))
                QVERIFY(QDir(out.path()).mkdir(name));
            else
                Write(out.filePath(name), "mine: " + name.toUtf8());
        }
        const auto before = Contents(out.path());
        for (QString& argument : arguments) {
            argument.replace(QStringLiteral("{out}"), out.path());
            argument.replace(QStringLiteral("{pictures}"), pictures_.path());
        }
        named.replace(QStringLiteral("{out}"), out.path());
        const Run run = RunTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(QStringLiteral("varcanza-render: ")), qPrintable(run.err));
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
        QVERIFY2(run.err.count(QChar('\n')) == 1, qPrintable(run.err));
        QVERIFY(Contents(out.path()) == before);
        QCOMPARE(run.out, QString());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pictures_.isValid());
        // The first is smaller than the panes (the background shows), the second larger (cut off).
        firstPath_ = Picture(QStringLiteral("first.png"));
        secondPath_ = Picture(QStringLiteral("second.png"));
        QVERIFY(Pattern({40, 30}, 2).save(firstPath_));
        QVERIFY(Pattern({420, 280}, 1).save(secondPath_));
        QVERIFY(Quarters({64, 48}, 0xff2040c0, 0xffe0e020, 0xff20a040, 0xffc02020).save(Picture("a.png")));
        QVERIFY(Quarters({96, 48}, 0xfff0f0f0, 0xff202020, 0xff8040a0, 0xff40c0c0).save(Picture("b.png")));
        first_ = Place(ReadPicture(firstPath_, "--from"), Pane, Fit::None, DefaultBackground());
        second_ = Place(ReadPicture(secondPath_, "--to"), Pane, Fit::None, DefaultBackground());
        QCOMPARE(first_.pixel(100, 100), QColor(0xef, 0xef, 0xef).rgb());
        QCOMPARE(first_.pixel(39, 29), Pattern({40, 30}, 2).pixel(39, 29));
        QCOMPARE(Rgbx(second_), Rgbx(Pattern({420, 280}, 1).copy(0, 0, 397, 263)));
    }

    void framesFollowTheStepsOfADuration()
    {
        const RevealOptions options = Options(EffectId::Sweep);
        const std::int64_t steps = StepsOf(options, Pane);
        QCOMPARE(steps, std::int64_t{397 * 264});
        const FrameTiming timing(steps, 30, 1.0);
        const auto frames = Frames(options, first_, second_, timing);
        QCOMPARE(frames.size(), std::size_t{30});
        QCOMPARE(frames.front(), first_);
        QCOMPARE(frames.back(), second_);
        QCOMPARE(timing.StepsAt(13), 13 * steps / 29);
        for (const std::int64_t k : {1, 13, 28})
            QCOMPARE(frames[static_cast<std::size_t>(k)], StateAfter(SweepModel, first_, second_, timing.StepsAt(k)));
    }

    // The region handed with each frame holds every pixel that changed.
    void demoFramesFollowTheWindowsPace()
    {
        const RevealOptions options = Options(std::nullopt);
        const std::int64_t steps = StepsOf(options, Pane);
        const FrameTiming timing(steps, 30, std::nullopt);
        QCOMPARE(timing.Frames(), (steps * 30 + PacedStepsPerSecond - 1) / PacedStepsPerSecond + 1);
        const std::int64_t last = timing.Frames() - 1;
        const std::vector<std::int64_t> checked{0, 1, last / 7, last / 3, last / 2, 4 * last / 5, last - 1, last};
        std::int64_t count = 0;
        QImage before;
        PlayFrames(options, first_, second_, timing, [&](std::int64_t k, const QImage& canvas, const QRegion& set) {
            ++count;
            if (std::find(checked.begin(), checked.end(), k) != checked.end())
                QCOMPARE(canvas, StateAfter(DemonstrationModel, first_, second_, timing.StepsAt(k)));
            if (k == 0)
                QCOMPARE(set, QRegion(canvas.rect()));
            else if (k % 29 == 0) {
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x)
                        if (canvas.pixel(x, y) != before.pixel(x, y) && !set.contains(QPoint(x, y)))
                            QFAIL(qPrintable(QStringLiteral("frame %1: (%2, %3) changed outside").arg(k).arg(x).arg(y)));
            }
            before = canvas.copy();
        });
        QCOMPARE(count, timing.Frames());
    }

    // The animation's size and how the pictures fill it: the pane's way
    // without pictures of one's own, else the first picture's size or
    // --size, covered unless --fit says otherwise.
    void composition()
    {
        const QSize wide(200, 100);
        struct Case {
            const char* name;
            bool ownPictures;
            QSize size;
            std::optional<Fit> fit;
            QSize expected;
            Fit expectedFit;
        };
        const Case cases[] = {
            {"the window's panes", false, {}, {}, Pane, Fit::None},
            {"the first picture's size", true, {}, {}, {200, 100}, Fit::Cover},
            {"a size of one's own", true, {64, 64}, {}, {64, 64}, Fit::Cover},
            {"a size for the shipped pictures", false, {64, 64}, {}, {64, 64}, Fit::Cover},
            {"contained", true, {64, 64}, Fit::Contain, {64, 64}, Fit::Contain},
            {"own size from the corner", true, {64, 64}, Fit::None, {64, 64}, Fit::None},
            {"the panes, contained", false, {}, Fit::Contain, Pane, Fit::Contain},
        };
        for (const Case& c : cases) {
            ExportOptions options;
            if (c.ownPictures)
                options.from = "wide.png";
            options.output.width = c.size.width();
            options.output.height = c.size.height();
            options.output.fit = c.fit;
            const Layout layout = LayoutOf(options, wide);
            QVERIFY2(layout.size == c.expected && layout.fit == c.expectedFit, c.name);
        }
    }

    // Each format by the issue's own command, at a small size: every frame
    // there at its time, the first showing the first picture, the last the
    // second, the middle one half revealed from the top.
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("tolerance"); // mean difference of a channel, from 0 to 255
        QTest::newRow("webp") << "x.webp" << 0.0;
        QTest::newRow("gif") << "x.gif" << 3.0;
        QTest::newRow("mp4") << "x.mp4" << 6.0;
        QTest::newRow("webm") << "x.webm" << 6.0;
        QTest::newRow("png frames") << "frames/%03d.png" << 0.0;
    }

    void formats()
    {
        QFETCH(QString, name);
        QFETCH(double, tolerance);
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir("frames"));
        const QString target = out.filePath(name);
        // A WebP compared exactly: lossless.
        const Run run = RunTool(QStringList{"export", "sweep", "--by-rows", "--from", Picture("a.png"), "--to",
                                            Picture("b.png"), "--size", "64x48", "--fps", "10", "--duration", "1", "-o",
                                            target}
                                + (name.endsWith(".webp") ? QStringList{"--lossless"} : QStringList{}));
        QCOMPARE(run.exitCode, 0);
        const QString shown = name.contains('%') ? out.filePath("frames/000.png to ") + out.filePath("frames/009.png")
                                                 : target;
        QVERIFY2(QRegularExpression("^wrote " + QRegularExpression::escape(shown)
                                    + ": 10 frames, 1.00 s, 64 x 48, [0-9.]+ (bytes|KB|MB)\n$")
                     .match(run.err)
                     .hasMatch(),
                 qPrintable(run.err));

        const QColor background = DefaultBackground();
        const QImage a = Place(QImage(Picture("a.png")), {64, 48}, Fit::Cover, background);
        const QImage b = Place(QImage(Picture("b.png")), {64, 48}, Fit::Cover, background);
        Decoded decoded;
        std::vector<double> startsS;
        if (name.endsWith(".webp")) {
            decoded = DecodeWebP(target);
            QCOMPARE(decoded.loops, 0);
        } else if (name.endsWith(".gif")) {
            decoded = DecodeGif(target);
            QCOMPARE(decoded.loops, 0);
        } else if (name.endsWith(".png")) {
            for (int k = 0; k < 10; ++k)
                decoded.frames.push_back(Rgbx(QImage(out.filePath(QStringLiteral("frames/%1.png").arg(k, 3, 10, QChar('0'))))));
            decoded.width = decoded.frames.front().width();
            decoded.height = decoded.frames.front().height();
            QCOMPARE(Entries(out.filePath("frames")).size(), 10);
        } else {
            DecodedVideo video = DecodeVideo(target);
            QCOMPARE(video.codec, std::string(name.endsWith(".mp4") ? "h264" : "vp9"));
            QCOMPARE(video.pixelFormat, std::string("yuv420p"));
            startsS = video.startsS;
            decoded = video;
        }
        QCOMPARE(decoded.width, 64);
        QCOMPARE(decoded.height, 48);
        QCOMPARE(decoded.frames.size(), std::size_t{10});
        for (std::size_t k = 0; k < decoded.endsMs.size(); ++k)
            QCOMPARE(decoded.endsMs[k], static_cast<std::int64_t>(100 * (k + 1)));
        for (std::size_t k = 0; k < startsS.size(); ++k)
            QVERIFY(std::abs(startsS[k] - 0.1 * static_cast<double>(k)) < 1e-3);
        QVERIFY2(MeanError(decoded.frames.front(), a) <= tolerance, qPrintable(QString::number(MeanError(decoded.frames.front(), a))));
        QVERIFY2(MeanError(decoded.frames.back(), b) <= tolerance, qPrintable(QString::number(MeanError(decoded.frames.back(), b))));
        // Frame 5 of 10 shows floor(5 * S / 9) of S steps: rows 0 to 25 of 49.
        const QImage& middle = decoded.frames[5];
        QVERIFY(MeanError(middle, b, QRect(0, 0, 64, 24)) <= tolerance);
        QVERIFY(MeanError(middle, a, QRect(0, 28, 64, 20)) <= tolerance);
    }

    // Animated WebP as the tool writes it: every frame there and ending at
    // its time (frame k at round((k + 1) * 1000 / fps) ms), the frames
    // checked as each row says, and, where it is lossless, each stored frame
    // holding what changed and nothing else: the unchanged pixels of its
    // rectangle transparent, so that a curtain's two bands cost little more
    // than the bands, and a frame that changes nothing one transparent pixel.
    void webp_data()
    {
        QTest::addColumn<QStringList>("arguments"); // and "-q -o FILE"
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("frames");
        QTest::addColumn<Shown>("shown"); // frame (-1: the last) and what it shows
        QTest::addColumn<double>("tolerance");        // 0: exactly; else the mean difference of a channel

        const QImage a = Place(QImage(Picture("a.png")), {64, 48}, Fit::Cover, Qt::black);
        const QImage b = Place(QImage(Picture("b.png")), {64, 48}, Fit::Cover, Qt::black);
        const QStringList ab{"--from", Picture("a.png"), "--to", Picture("b.png")};
        const QStringList windowSized{"--from", firstPath_, "--to", secondPath_, "--size", "397x263", "--fit", "none"};

        // At the window's size, every frame against the frames played in process.
        const FrameTiming timing(StepsOf(Options(EffectId::Sweep), Pane), 30, 1.0);
        const auto played = Frames(Options(EffectId::Sweep), first_, second_, timing);
        Shown everyFrame;
        for (std::size_t k = 0; k < played.size(); ++k)
            everyFrame[static_cast<int>(k)] = played[k];
        QTest::newRow("every frame at its time")
            << (QStringList{"export", "sweep", "--by-rows=true", "--fps", "30", "--duration", "1", "--lossless"} + windowSized)
            << QSize(397, 263) << 30 << 30 << everyFrame << 0.0;
        // A curtain from the sides sets each pixel once: every pixel of the
        // quarters changes once, in one frame's stored rectangle.
        QTest::newRow("only what changed")
            << (QStringList{"export", "curtain", "--fps", "30", "--duration", "1", "--lossless"} + ab) << QSize(64, 48) << 30 << 30
            << Shown{{0, a}, {-1, b}} << 0.0;
        // ceil(104808 * 20 / 52000) + 1 frames at the window's pace.
        QTest::newRow("paced") << (QStringList{"export", "sweep", "--by-columns", "--fps", "20", "--duration", "pace",
                                               "--lossless"} + windowSized)
                               << QSize(397, 263) << 20 << 42 << Shown{{0, first_}, {-1, second_}}
                               << 0.0;
        Shown unchanged;
        for (int k = 0; k < 10; ++k)
            unchanged[k] = Rgbx(Pattern({40, 30}, 2));
        QTest::newRow("frames that change nothing")
            << QStringList{"export", "curtain", "--from-sides", "--from", firstPath_, "--to", firstPath_, "--fps", "10",
                           "--duration", "1", "--lossless"}
            << QSize(40, 30) << 10 << 10 << unchanged << 0.0;
        QTest::newRow("lossy")
            << (QStringList{"export", "quadrant", "--fps", "30", "--duration", "0.5", "--quality", "60"} + ab)
            << QSize(64, 48) << 30 << 15 << Shown{{-1, b}} << 4.0;
    }

    void webp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QSize, size);
        QFETCH(int, fps);
        QFETCH(int, frames);
        QFETCH(Shown, shown);
        QFETCH(double, tolerance);

        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("x.webp"));
        const Run run = RunTool(arguments << "-q" << "-o" << file);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(Entries(out.path()), QStringList{"x.webp"});

        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.loops, 0);
        QCOMPARE(QSize(decoded.width, decoded.height), size);
        QCOMPARE(decoded.frames.size(), static_cast<std::size_t>(frames));
        for (std::size_t k = 0; k < decoded.endsMs.size(); ++k) {
            const std::int64_t end = static_cast<std::int64_t>(k + 1) * 1000;
            QCOMPARE(decoded.endsMs[k], (2 * end + fps) / (2 * fps));
        }
        for (auto [k, picture] : shown.asKeyValueRange()) {
            const QImage& got = decoded.frames[static_cast<std::size_t>(k < 0 ? frames + k : k)];
            const QString what = QStringLiteral("frame %1").arg(k);
            if (tolerance == 0)
                QVERIFY2(got == Rgbx(picture), qPrintable(what));
            else
                QVERIFY2(MeanError(got, picture) < tolerance,
                         qPrintable(what + ": " + QString::number(MeanError(got, picture))));
        }
        if (tolerance != 0)
            return;

        const QString fault = StoredFault(StoredWebPFrames(file), decoded);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A GIF's delays are whole hundredths of a second; added up, they end
    // every frame within a hundredth of its time, k * 1000 / fps ms, so
    // that the animation is as long as the run (delays rounded one by one
    // would make 30 frames a second 10% short).
    void gifDelaysAddUpToTheRunsLength_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("frames");
        QTest::newRow("30 fps") << 30 << "2" << 60;
        QTest::newRow("24 fps") << 24 << "1" << 24;
        QTest::newRow("60 fps") << 60 << "1" << 60;
        QTest::newRow("7 fps") << 7 << "1" << 7;
    }

    void gifDelaysAddUpToTheRunsLength()
    {
        QFETCH(int, fps);
        QFETCH(QString, duration);
        QFETCH(int, frames);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("x.gif"));
        const Run run = RunTool({"export", "sweep", "--from", Picture("a.png"), "--to", Picture("b.png"), "--fps",
                                 QString::number(fps), "--duration", duration, "-q", "-o", file});
        QCOMPARE(run.exitCode, 0);
        const Decoded decoded = DecodeGif(file);
        QCOMPARE(decoded.endsMs.size(), static_cast<std::size_t>(frames));
        for (std::size_t k = 0; k < decoded.endsMs.size(); ++k) {
            // |end - (k + 1) * 1000 / fps| <= 10 ms, in whole numbers.
            const std::int64_t off = decoded.endsMs[k] * fps - static_cast<std::int64_t>(k + 1) * 1000;
            QVERIFY2(std::abs(off) <= 10 * fps,
                     qPrintable(QStringLiteral("frame %1 ends at %2 ms").arg(k).arg(decoded.endsMs[k])));
        }
        QCOMPARE(decoded.endsMs.back(), std::int64_t{1000} * frames / fps);
    }

    // Soft edges, the crossfade and the dissolve, written as PNG frames by the
    // built tool: every frame is exactly the compositing step's over the same
    // placed pictures. Half-way, a soft sweep of black to white shows a ramp
    // a quarter of its run wide, and a crossfade the even mix.
    void softFramesAreTheCompositingSteps_data()
    {
        QTest::addColumn<QStringList>("effect"); // as the tool takes it
        QTest::addColumn<QString>("text");       // the same as the catalogue reads it
        QTest::addColumn<double>("softness");
        QTest::addColumn<bool>("flat"); // black to white, else two patterns
        QTest::newRow("sweep 0.25, black to white") << QStringList{"sweep"} << "sweep" << 0.25 << true;
        QTest::newRow("sweep by columns 0.25") << QStringList{"sweep", "--by-columns"} << "sweep,by-columns" << 0.25 << false;
        QTest::newRow("curtain 0.6") << QStringList{"curtain"} << "curtain" << 0.6 << false;
        QTest::newRow("dissolve 0.1") << QStringList{"dissolve", "--seed", "4"} << "dissolve,seed=4" << 0.1 << false;
        QTest::newRow("crossfade") << QStringList{"crossfade"} << "crossfade" << 0.0 << false;
    }

    void softFramesAreTheCompositingSteps()
    {
        QFETCH(QStringList, effect);
        QFETCH(QString, text);
        QFETCH(double, softness);
        QFETCH(bool, flat);
        // A row of 400 pixels: the sweep by rows makes 800 steps, the row below the grid included.
        const QSize size = flat ? QSize(400, 1) : QSize(64, 40);
        const QString from = flat ? Picture("black.png") : firstPath_, to = flat ? Picture("white.png") : secondPath_;
        if (flat) {
            QImage black(1, 1, QImage::Format_RGB32), white(1, 1, QImage::Format_RGB32);
            black.fill(Qt::black);
            white.fill(Qt::white);
            QVERIFY(black.save(from) && white.save(to));
        }
        QTemporaryDir out;
        const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const Run run = RunTool(QStringList{"export"} + effect
                                + QStringList{"--from", from, "--to", to, "--size", sizeText, "--duration", "1", "--fps",
                                              "11", "--softness", QString::number(softness), "--focus", "none", "-q",
                                              "-o", out.filePath("f/")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        // The pictures placed as the export places them (from the middle), and its timing: 11
        // frames, frame 5 at half the run's steps.
        const QImage lower = Place(ReadPicture(from, "--from", size, Fit::Cover), size, Fit::Cover, DefaultBackground());
        const QImage upper = Place(ReadPicture(to, "--to", size, Fit::Cover), size, Fit::Cover, DefaultBackground());
        const ParsedEffect parsed = ParseEffect(text.toStdString());
        QVERIFY2(parsed.settings, parsed.error.c_str());
        const RevealMap map = RevealMap::Of(*parsed.settings, size.width(), size.height());
        const FrameTiming timing(map.Steps(), FrameRate{11}, 1.0);
        QCOMPARE(timing.Frames(), std::int64_t{11});
        QCOMPARE(timing.StepsAt(5) * 2, map.Steps());
        QCOMPARE(Entries(out.filePath("f")).size(), 11);
        for (std::int64_t k = 0; k < timing.Frames(); ++k) {
            QImage expected(size, lower.format());
            Composite(RowsOf(lower), RowsOf(upper), map, {timing.StepsAt(k), softness}, RowsOf(expected));
            const QImage frame(out.filePath(QStringLiteral("f/%1.png").arg(k, 4, 10, QChar('0'))));
            QVERIFY2(Rgbx(frame) == Rgbx(expected), qPrintable(QStringLiteral("frame %1").arg(k)));
        }

        const QImage half = Rgbx(QImage(out.filePath("f/0005.png")));
        if (flat) {
            // Part-way pixels: the ramp, falling from left to right, 200 of the run's 800 steps.
            int ramp = 0;
            for (int x = 0; x < size.width(); ++x) {
                const int level = qRed(half.pixel(x, 0));
                ramp += level != 0 && level != 255;
                if (x > 0)
                    QVERIFY(level <= qRed(half.pixel(x - 1, 0)));
            }
            QCOMPARE(map.Steps(), std::int64_t{800});
            QVERIFY2(std::abs(ramp - 200) <= 2, qPrintable(QString::number(ramp)));
        }
        if (parsed.settings->Info().fades) {
            const QImage a = Rgbx(lower), b = Rgbx(upper);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb p = half.pixel(x, y), l = a.pixel(x, y), u = b.pixel(x, y);
                    for (const int shift : {0, 8, 16}) {
                        const auto byte = [shift](QRgb c) { return static_cast<int>((c >> shift) & 0xFF); };
                        QVERIFY(std::abs(byte(p) - (byte(l) + byte(u)) / 2.0) <= 1.0);
                    }
                }
        }
    }

    // --softness 0 is the hard edge, byte for byte as without it.
    void softnessZeroChangesNoByte()
    {
        QTemporaryDir out;
        const QStringList export_{"export", "curtain", "--from", firstPath_, "--to", secondPath_, "--size", "48x32",
                                  "--duration", "0.5", "--fps", "20", "-q", "-o"};
        QCOMPARE(RunTool(export_ + QStringList{out.filePath("hard/")}).exitCode, 0);
        QCOMPARE(RunTool(export_ + QStringList{out.filePath("zero/"), "--softness", "0"}).exitCode, 0);
        QCOMPARE(RunTool(QStringList{"export", "curtain", "--from", firstPath_, "--to", secondPath_, "--size", "48x32",
                                     "--duration", "0.5", "--fps", "20", "-q", "-o", out.filePath("hard.gif")})
                     .exitCode,
                 0);
        QCOMPARE(RunTool(QStringList{"export", "curtain", "--from", firstPath_, "--to", secondPath_, "--size", "48x32",
                                     "--duration", "0.5", "--fps", "20", "-q", "--softness", "0", "-o",
                                     out.filePath("zero.gif")})
                     .exitCode,
                 0);
        const QStringList frames = Entries(out.filePath("hard"));
        QCOMPARE(frames.size(), 10);
        QCOMPARE(Entries(out.filePath("zero")), frames);
        const auto bytes = [&out](const QString& name) {
            QFile file(out.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (const QString& frame : frames)
            QVERIFY2(bytes("hard/" + frame) == bytes("zero/" + frame), qPrintable(frame));
        QVERIFY(!bytes("hard.gif").isEmpty());
        QCOMPARE(bytes("zero.gif"), bytes("hard.gif"));
    }

    // The default animation: the shipped pictures as the window shows them,
    // 01.jpg first, 02.jpg spreading over it.
    void shippedPicturesSweep()
    {
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("sweep.webp"));
        const Run run = RunTool({"export", "sweep", "--fps", "30", "--duration", "2", "--lossless", "-q", "--out", file});
        QCOMPARE(run.exitCode, 0);
        const QDir bin = QFileInfo(QStringLiteral(VARCANZA_RENDER)).dir();
        const QImage lower = Place(QImage(bin.filePath("01.jpg")), Pane, Fit::None, Qt::black);
        const QImage upper = Place(QImage(bin.filePath("02.jpg")), Pane, Fit::None, Qt::black);
        const auto expected = Frames(Options(EffectId::Sweep), lower, upper, FrameTiming(397 * 264, 30, 2.0));
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(decoded.frames.size(), std::size_t{60});
        QCOMPARE(decoded.endsMs.back(), 2000);
        for (const std::size_t k : {0, 1, 30, 58, 59})
            QVERIFY2(decoded.frames[k] == expected[k], qPrintable(QStringLiteral("frame %1").arg(k)));
    }

    // A phone photo turned by its EXIF orientation; transparency over the
    // background, the default one fixed; an animated picture's first frame.
    void picturesAsPeopleHaveThem()
    {
        const QImage stored = Quarters({80, 40}, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff);
        Write(Picture("phone.jpg"), JpegWithOrientation(stored, 6));
        // Of the animation's own size: opaque blue above, half transparent, then transparent below.
        QImage clear({40, 80}, QImage::Format_ARGB32);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 40; ++x)
                clear.setPixel(x, y, qRgba(0, 0, 255, y < 40 ? 255 : y < 60 ? 128 : 0));
        QVERIFY(clear.save(Picture("clear.png")));

        for (const QString& background : {QString(), QStringLiteral("#336699")}) {
            QTemporaryDir out;
            QStringList arguments{"export", "sweep", "--from", Picture("phone.jpg"), "--to", Picture("clear.png"),
                                  "--fps", "10", "--duration", "0.2", "-q", "-o", out.path()};
            if (!background.isEmpty())
                arguments << "--background" << background;
            const Run run = RunTool(arguments);
            QCOMPARE(run.exitCode, 0);
            const QImage shownFirst(out.filePath("0000.png"));
            const QImage last(out.filePath("0001.png"));
            // Turned a quarter clockwise: 40 x 80, the stored top-left (red) now at the top right.
            QCOMPARE(shownFirst.size(), QSize(40, 80));
            QVERIFY(MeanError(shownFirst, Rgbx(stored.transformed(QTransform().rotate(90)))) < 4);
            const QColor behind = background.isEmpty() ? QColor(0xef, 0xef, 0xef) : QColor(background);
            QCOMPARE(last.pixelColor(5, 5), QColor(0, 0, 255));
            const QColor half = last.pixelColor(5, 50);
            QVERIFY2(std::abs(half.red() - behind.red() / 2) <= 2 && std::abs(half.blue() - (255 + behind.blue()) / 2) <= 2,
                     qPrintable(half.name()));
            QCOMPARE(last.pixelColor(5, 70), behind);
        }

        // An animated GIF: its first frame, and a note.
        QTemporaryDir out;
        const QString animated = out.filePath("animated.gif");
        const Run made = RunTool({"export", "sweep", "--from", Picture("a.png"), "--to", Picture("b.png"), "--fps",
                                  "10", "--duration", "0.5", "-q", "-o", animated});
        QCOMPARE(made.exitCode, 0);
        const Run run = RunTool({"export", "sweep", "--from", animated, "--to", Picture("b.png"), "--fps", "10",
                                 "--duration", "0.2", "-o", out.filePath("again.webp")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.startsWith("varcanza-render: note: --from '" + animated + "' is animated; its first frame is used\n"),
                 qPrintable(run.err));
        QVERIFY(MeanError(DecodeWebP(out.filePath("again.webp")).frames.front(),
                          Place(QImage(Picture("a.png")), {64, 48}, Fit::Cover, Qt::black))
                < 3);
    }

    // With -y an existing output is replaced, and the frames of an earlier,
    // longer run removed once the new run has succeeded.
    void overwriting()
    {
        QTemporaryDir out;
        const QStringList sweep{"export", "sweep", "--from", Picture("a.png"), "--to", Picture("b.png"), "-q"};
        QCOMPARE(RunTool(QStringList(sweep) << "--fps" << "10" << "--duration" << "1" << "-o" << out.path()).exitCode, 0);
        Write(out.filePath("notes.txt"), "mine");
        Write(out.filePath("00010.png"), "mine too"); // not a name the pattern gives
        QCOMPARE(Entries(out.path()).size(), 12);
        const QByteArray frame3 = ReadAll(out.filePath("0003.png"));

        const QStringList shorter = QStringList(sweep) << "--fps" << "4" << "--duration" << "1" << "-o" << out.path();
        Run run = RunTool(shorter);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("'" + out.filePath("0000.png") + "' and 3 more frames already exist; give -y"),
                 qPrintable(run.err));
        QCOMPARE(ReadAll(out.filePath("0003.png")), frame3);

        run = RunTool(QStringList(shorter) << "-y");
        QCOMPARE(run.exitCode, 0);
        QStringList left{"00010.png", "0000.png", "0001.png", "0002.png", "0003.png", "notes.txt"};
        left.sort();
        QCOMPARE(Entries(out.path()), left);
        QCOMPARE(Rgbx(QImage(out.filePath("0003.png"))), Place(QImage(Picture("b.png")), {64, 48}, Fit::Cover, Qt::black));

        const QString file = out.filePath("x.webp");
        Write(file, "an older file");
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(RunTool(QStringList(sweep) << "--fps" << "4" << "--duration" << "1" << "-o" << file).exitCode, 1);
        QCOMPARE(ReadAll(file), QByteArray("an older file"));
        QCOMPARE(RunTool(QStringList(sweep) << "--fps" << "4" << "--duration" << "1" << "-y" << "-o" << file).exitCode, 0);
        QCOMPARE(DecodeWebP(file).frames.size(), std::size_t{4});
        const auto bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile(file).permissions() & bits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // Whatever goes wrong, the target is left exactly as it was: no new
    // file, an existing file untouched, existing frames untouched; the
    // message names the file and the cause.
    void failuresLeaveTargetsAsTheyWere_data()
    {
        const QStringList sweep = FailureColumns(QStringLiteral("a.png"), QStringLiteral("b.png"));
        const QStringList none;
        QTest::newRow("a folder where a frame goes") << With(sweep, {"-y", "-o", "{out}/"})
                                                     << QStringList{"0000.png", "0001.png", "0002.png", "0005.png/"}
                                                     << "" << 1 << "frame '{out}/0005.png': a folder is in the way";
        QTest::newRow("a folder where the file goes") << With(sweep, {"-y", "-o", "{out}/x.gif"}) << QStringList{"x.gif/"}
                                                      << "" << 1 << "x.gif': a folder is in the way";
        QTest::newRow("an existing file") << With(sweep, {"-o", "{out}/x.mp4"}) << QStringList{"x.mp4"} << "" << 1
                                          << "x.mp4' already exists; give -y";
        QTest::newRow("an existing frame") << With(sweep, {"-o", "{out}/f%d.png"}) << QStringList{"f9.png"} << "" << 1
                                           << "f9.png' already exists; give -y";
        QTest::newRow("missing --from") << With(sweep, {"--from", "{pictures}/missing.png", "-o", "{out}/x.webp"}) << none
                                        << "" << 1 << "missing.png': no such file";
        QTest::newRow("empty --to") << With(sweep, {"--to", "{pictures}/empty.png", "-o", "{out}/x.webp"}) << none << ""
                                    << 1 << "empty.png': the file is empty";
        QTest::newRow("--to not a picture") << With(sweep, {"--to", "{pictures}/notes.txt", "-o", "{out}/x.webp"}) << none
                                            << "" << 1 << "notes.txt': not a picture";
        QTest::newRow("--from a folder") << With(sweep, {"--from", "{pictures}", "-o", "{out}/x.webp"}) << none << "" << 1
                                         << "a folder, not a file";
        QTest::newRow("--from too large") << With(sweep, {"--from", "{pictures}/wide.png", "-o", "{out}/"}) << none << ""
                                          << 1 << "wide.png': the picture is too large";
        QTest::newRow("a file where a folder is named") << With(sweep, {"-o", "{pictures}/wide.png/x.webm"}) << none << ""
                                                        << 1 << "wide.png/x.webm'";
        QTest::newRow("a pattern in a file's place") << With(sweep, {"-o", "{pictures}/wide.png/%04d.png"}) << none << ""
                                                     << 1 << "wide.png";
        QTest::newRow("bad background") << With(sweep, {"--background", "sky", "-o", "{out}/x.webp"}) << none << "" << 2
                                         << "--background";
        QTest::newRow("unknown kind of file") << With(sweep, {"-o", "{out}/x.avi"}) << none << "" << 2 << "x.avi";
        QTest::newRow("bad pattern") << With(sweep, {"-o", "{out}/%s.png"}) << none << "" << 2 << "--out";
    }

    void failuresLeaveTargetsAsTheyWere() { FailureLeavesTheTargetAsItWas(); }

    // The same with a disk that fills up while the file is written: a small
    // file system mounted on the target folder, which needs root; elsewhere
    // these cases say they skipped.
    void aFullDiskLeavesTargetsAsTheyWere_data()
    {
        // Random pixels: the frames are too large for the small disk.
        QVERIFY(Noise({640, 480}, 3).save(Picture("noise.png")));
        const QStringList noise = FailureColumns(QStringLiteral("noise.png"), QStringLiteral("a.png"));
        const QStringList none;
        QTest::newRow("webp") << With(noise, {"-o", "{out}/x.webp"}) << none << "200k" << 1 << "x.webp': No space left on device";
        QTest::newRow("gif") << With(noise, {"-o", "{out}/x.gif"}) << none << "200k" << 1 << "x.gif': No space left on device";
        QTest::newRow("mp4") << With(noise, {"-o", "{out}/x.mp4"}) << none << "100k" << 1 << "x.mp4': No space left on device";
        QTest::newRow("frames") << With(noise, {"-o", "{out}/"}) << none << "1m" << 1 << "png': No space left on device";
        QTest::newRow("an existing file") << With(noise, {"-y", "-o", "{out}/x.webp"}) << QStringList{"x.webp"} << "200k"
                                          << 1 << "x.webp";
        QTest::newRow("existing frames") << With(noise, {"-y", "-o", "{out}/%d.png"})
                                         << QStringList{"0.png", "1.png", "12.png"} << "1m" << 1 << "No space";
    }

    void aFullDiskLeavesTargetsAsTheyWere() { FailureLeavesTheTargetAsItWas(); }

    // Stopped half-way, it removes what it wrote and exits with 128 + the signal's number.
    void stoppedLeavesNothingBehind_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void stoppedLeavesNothingBehind()
    {
        QFETCH(int, signal);
        QTemporaryDir out;
        Write(out.filePath("0003.png"), "mine");
        QProcess tool;
        tool.start(QStringLiteral(VARCANZA_RENDER), {"export", "demo", "--fps", "1000", "-y", "--out", out.path()});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Entries(out.path()).size() >= 10, 60'000); // frames on their way
        QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), signal), 0);
        QVERIFY(tool.waitForFinished(60'000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 128 + signal);
        const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("stopped by SIG")), qPrintable(err));
        QCOMPARE(Entries(out.path()), QStringList{"0003.png"});
        QCOMPARE(ReadAll(out.filePath("0003.png")), QByteArray("mine"));
    }

    // x264 writes its settings into the video: the look-ahead, qcomp and
    // threads that bound a 1080p show's memory on any machine.
    void mp4EncoderSettingsBoundMemory()
    {
        QTemporaryDir out;
        const QString target = out.filePath("x.mp4");
        const Run run = RunTool({"export", "sweep", "--size", "64x48", "--fps", "10", "--duration", "1", "-o", target});
        QCOMPARE(run.exitCode, 0);
        const QByteArray video = ReadAll(target);
        QVERIFY2(video.contains(" rc_lookahead=20 "), "x264's look-ahead is not 20 frames");
        QVERIFY2(video.contains(" qcomp=0.40 "), "x264's qcomp is not 0.4");
        const QRegularExpressionMatch threads =
            QRegularExpression(QStringLiteral(" threads=(\\d+) ")).match(QString::fromLatin1(video));
        QVERIFY2(threads.hasMatch(), "no threads in x264's settings");
        QVERIFY2(threads.captured(1).toInt() >= 1 && threads.captured(1).toInt() <= 4, qPrintable(threads.captured(0)));
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
