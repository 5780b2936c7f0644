// The transitions in the real hosts: melt (MLT) mixing two flat pictures
// through each frei0r plugin and through its own luma transition with a map
// from varcanza-render wipe-map, and a gst-launch-1.0 pipeline through the
// GStreamer frei0r wrapper. Every frame must show the second picture on
// exactly the first pixels of the effect's order, as many as the position
// asks for. MLT mixes in YUV 4:2:2, whose pairs of pixels share their colour:
// a pixel beside the edge of what is revealed (left or right) may come out
// mixed, and only there. A soft edge through melt is compared exactly with
// the compositing step run here.

#include "catalogue.h"
#include "composite.h"
#include "reveal_map.h"
#include "steps_made.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

using namespace varcanza;

namespace {

constexpr int Width = 80, Height = 48;
constexpr QRgb First = 0xFFFF0000, Second = 0xFF0000FF; // red under blue

enum class Host { MeltFrei0r, MeltLuma, Gst };

// Each pixel's place in the order (0 for the first revealed), or -1 for a
// pixel never reached.
std::vector<std::int64_t> Ranks(const RevealMap& map)
{
    std::vector<std::size_t> pixels(map.FirstSteps().size());
    std::iota(pixels.begin(), pixels.end(), std::size_t{0});
    std::sort(pixels.begin(), pixels.end(),
              [&map](std::size_t a, std::size_t b) { return map.FirstSteps()[a] < map.FirstSteps()[b]; });
    std::vector<std::int64_t> ranks(pixels.size(), -1);
    for (std::size_t r = 0; r < pixels.size(); ++r) {
        if (map.FirstSteps()[pixels[r]] != RevealMap::Never)
            ranks[pixels[r]] = static_cast<std::int64_t>(r);
    }
    return ranks;
}

// A binary 16-bit PGM as wipe-map writes it: "P5\nW H\n65535\n" and the samples.
std::vector<int> ReadPgm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const QByteArray header = "P5\n" + QByteArray::number(Width) + " " + QByteArray::number(Height) + "\n65535\n";
    if (!bytes.startsWith(header) || bytes.size() != header.size() + 2 * Width * Height)
        return {};
    std::vector<int> levels(static_cast<std::size_t>(Width * Height));
    const auto* samples = reinterpret_cast<const unsigned char*>(bytes.constData() + header.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = samples[2 * i] << 8 | samples[2 * i + 1];
    return levels;
}

// The pixels that break the rule: shown wrongly and not beside an edge of
// `revealed` in their row (where `tolerateEdge`).
int WrongPixels(const QImage& frame, const std::vector<bool>& revealed, bool tolerateEdge, QString& first)
{
    int wrong = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * Width + x);
            const QRgb pixel = frame.pixel(x, y);
            const bool second = qBlue(pixel) > qRed(pixel);
            if (second == revealed[i])
                continue;
            const bool edge = (x > 0 && revealed[i - 1] != revealed[i])
                || (x + 1 < Width && revealed[i + 1] != revealed[i]);
            if (tolerateEdge && edge)
                continue;
            if (wrong++ == 0)
                first = QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(second ? "second" : "first");
        }
    }
    return wrong;
}

} // namespace

class EditorHostsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void softEdge_data();
    void softEdge();

private:
    QString Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs = 120'000);
    QString RunMelt(const QStringList& arguments, const QProcessEnvironment& environment, const QString& out,
                    int frames);

    QTemporaryDir dir_;
    QString melt_, gst_;
};

void EditorHostsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    melt_ = QStandardPaths::findExecutable("melt");
    gst_ = QStandardPaths::findExecutable("gst-launch-1.0");
    QVERIFY2(!melt_.isEmpty() && !gst_.isEmpty(), "melt and gst-launch-1.0 are needed: run ./scripts/setup");
    for (const auto& [name, colour] : {std::pair{"first.png", First}, std::pair{"second.png", Second}}) {
        QImage picture(Width, Height, QImage::Format_RGB32);
        picture.fill(colour);
        QVERIFY(picture.save(dir_.filePath(name)));
    }
    // A profile without a description line crashes Debian's melt 7.12.
    QFile profile(dir_.filePath("profile"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(QStringLiteral("description=%1x%2 progressive\nframe_rate_num=25\nframe_rate_den=1\nwidth=%1\n"
                                 "height=%2\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                                 "display_aspect_num=%1\ndisplay_aspect_den=%2\ncolorspace=709\n")
                      .arg(Width)
                      .arg(Height)
                      .toUtf8());
}

QString EditorHostsTest::Run(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir_.path());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return program + " did not finish";
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()).right(600);
    return {};
}

// Debian's melt 7.12 now and then ends at once with status 0 having written
// nothing, or never ends, whatever the mixer (a race in its own start-up,
// seen a few times in a hundred runs on a busy machine). Such a run is tried
// again; a run that writes frames is checked in full by the caller.
QString EditorHostsTest::RunMelt(const QStringList& arguments, const QProcessEnvironment& environment,
                                 const QString& out, int frames)
{
    const QString last = out + QStringLiteral("/f%1.png").arg(frames, 4, 10, QLatin1Char('0'));
    QString failure;
    for (int attempt = 0; attempt < 4; ++attempt) {
        failure = Run(melt_, arguments, environment, 30'000);
        if (failure.isEmpty() && QFile::exists(last))
            return {};
        if (failure.isEmpty())
            failure = "melt wrote no " + last;
        else if (!failure.endsWith("did not finish"))
            return failure;
    }
    return failure;
}

void EditorHostsTest::frames_data()
{
    QTest::addColumn<Host>("host");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<int>("frames");

    // A crossfade has no edge to find: softEdge checks its mixes.
    for (const EffectInfo& effect : Catalogue) {
        if (!effect.fades)
            QTest::addRow("melt frei0r %s", effect.name.data()) << Host::MeltFrei0r << QString::fromLatin1(effect.name) << 5;
    }
    QTest::addRow("melt frei0r interlace, options") << Host::MeltFrei0r << "interlace,passes=3,by-columns" << 5;
    QTest::addRow("melt luma curtain top-bottom") << Host::MeltLuma << "curtain,from-top-bottom" << 4;
    QTest::addRow("melt luma interlace 3 by columns") << Host::MeltLuma << "interlace,passes=3,by-columns" << 4;
    QTest::addRow("gst sweep") << Host::Gst << "sweep" << 1;
}

void EditorHostsTest::frames()
{
    QFETCH(Host, host);
    QFETCH(QString, effect);
    QFETCH(int, frames);

    const ParsedEffect parsed = ParseEffect(effect.toStdString());
    QVERIFY2(parsed.settings, parsed.error.c_str());
    const EffectSettings& settings = *parsed.settings;
    const RevealMap map = RevealMap::Of(settings, Width, Height);
    const std::vector<std::int64_t> ranks = Ranks(map);
    const QString name = QString::fromLatin1(settings.Info().name);
    const QString out = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
    QVERIFY(QDir().mkpath(out));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FREI0R_PATH", VARCANZA_FREI0R_DIR);
    // The plugins' own registry: GStreamer finds them on a scan of its own.
    environment.insert("GST_REGISTRY", dir_.filePath("gst-registry.bin"));

    // The positions of the frames, and the pixels each reveals.
    std::vector<std::vector<bool>> expected;
    const auto revealedBelowRank = [&ranks](std::int64_t count) {
        std::vector<bool> revealed(ranks.size());
        for (std::size_t i = 0; i < ranks.size(); ++i)
            revealed[i] = ranks[i] >= 0 && ranks[i] < count;
        return revealed;
    };
    const auto revealedBelowStep = [&map](double position) {
        const auto steps = StepsMade(Easing::Linear, position, map.Steps());
        std::vector<bool> revealed(map.FirstSteps().size());
        for (std::size_t i = 0; i < revealed.size(); ++i)
            revealed[i] = map.FirstSteps()[i] < steps;
        return revealed;
    };

    QStringList meltMix{"-silent", "-profile", dir_.filePath("profile"),
                        "pixbuf:" + dir_.filePath("first.png"), QStringLiteral("out=%1").arg(frames - 1),
                        "pixbuf:" + dir_.filePath("second.png"), QStringLiteral("out=%1").arg(frames - 1),
                        "-mix", QString::number(frames)};
    const QStringList meltOut{"-consumer", "avformat:" + out + "/f%04d.png", "vcodec=png", "real_time=-1"};
    switch (host) {
    case Host::MeltFrei0r: {
        // MLT animates the position over the mix: frame i of n at i / (n - 1).
        QStringList arguments = meltMix;
        arguments << "-mixer" << "frei0r.varcanza_" + name << "position=0=0;-1=1";
        for (std::size_t i = 0; i < settings.Info().optionCount; ++i) {
            const EffectOption& option = settings.Info().optionSlots[i];
            const double value = option.kind == OptionKind::Switch
                ? settings.Value(i)
                : static_cast<double>(settings.Value(i) - option.usualMin) / (option.usualMax - option.usualMin);
            arguments << QStringLiteral("%1=%2").arg(QString::fromLatin1(option.name)).arg(value, 0, 'g', 17);
        }
        QCOMPARE(RunMelt(arguments + meltOut, environment, out, frames), QString());
        for (int i = 0; i < frames; ++i)
            expected.push_back(revealedBelowStep(static_cast<double>(i) / (frames - 1)));
        break;
    }
    case Host::MeltLuma: {
        const QString pgm = out + "/map.pgm";
        // "interlace --passes=3 --by-columns": the effect and its options as the tool takes them.
        const QStringList effectArguments = QString::fromStdString(settings.Describe()).split(' ');
        QCOMPARE(Run(VARCANZA_RENDER,
                     QStringList{"wipe-map"} + effectArguments
                         + QStringList{"--size", QStringLiteral("%1x%2").arg(Width).arg(Height), "-o", pgm, "-q"},
                     environment),
                 QString());
        const std::vector<int> levels = ReadPgm(pgm);
        QVERIFY2(!levels.empty(), "the map is not a 16-bit PGM of the size asked for");
        QStringList arguments = meltMix;
        arguments << "-mixer" << "luma" << "resource=" + pgm << "softness=0" << "progressive=1";
        QCOMPARE(RunMelt(arguments + meltOut, environment, out, frames), QString());
        // MLT's luma runs frame i of n at i / n, and shows the second
        // picture where the map is at or below that share of its range (so
        // its black pixels from the first frame on).
        for (int i = 0; i < frames; ++i) {
            const double threshold = 65536.0 * i / frames;
            std::int64_t count = 0;
            for (const int level : levels)
                count += level <= threshold;
            const std::vector<bool> revealed = revealedBelowRank(count);
            // The map's darker pixels are exactly the first of the order.
            for (std::size_t p = 0; p < levels.size(); ++p)
                QVERIFY2((levels[p] <= threshold) == revealed[p], "the map is not a prefix of the order");
            expected.push_back(revealed);
        }
        break;
    }
    case Host::Gst: {
        const QString frame = out + "/f0001.png";
        const QStringList pipeline{"-q", "frei0r-mixer-varcanza-" + name, "name=mix", "position=0.5", "!",
                                   "videoconvert", "!", "pngenc", "!", "filesink", "location=" + frame,
                                   "filesrc", "location=" + dir_.filePath("first.png"), "!", "pngdec", "!",
                                   "videoconvert", "!", "imagefreeze", "num-buffers=1", "!", "mix.sink_0",
                                   "filesrc", "location=" + dir_.filePath("second.png"), "!", "pngdec", "!",
                                   "videoconvert", "!", "imagefreeze", "num-buffers=1", "!", "mix.sink_1"};
        QCOMPARE(Run(gst_, pipeline, environment), QString());
        expected.push_back(revealedBelowStep(0.5));
        break;
    }
    }

    // RGBA all the way through GStreamer: exact, edges and all.
    const bool tolerateEdge = host != Host::Gst;
    for (int i = 0; i < frames; ++i) {
        const QString path = out + QStringLiteral("/f%1.png").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QImage frame(path);
        QVERIFY2(!frame.isNull(), qPrintable("no frame " + path));
        QCOMPARE(frame.size(), QSize(Width, Height));
        QString first;
        const int wrong = WrongPixels(frame, expected[static_cast<std::size_t>(i)], tolerateEdge, first);
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("frame %1: %2 pixels wrong, first %3").arg(i).arg(wrong).arg(first)));
    }
    QVERIFY2(!QFile::exists(out + QStringLiteral("/f%1.png").arg(frames + 1, 4, 10, QLatin1Char('0'))),
             "more frames than the mix has");
}

void EditorHostsTest::softEdge_data()
{
    QTest::addColumn<int>("effect");
    QTest::addColumn<double>("softness");
    QTest::addRow("sweep softness 0.5") << static_cast<int>(EffectId::Sweep) << 0.5;
    QTest::addRow("curtain softness 0.2") << static_cast<int>(EffectId::Curtain) << 0.2;
    QTest::addRow("crossfade") << static_cast<int>(EffectId::Crossfade) << 0.0;
}

// melt with a plugin at a softness, over two pictures whose every pixel
// differs, gives the frames that the compositing step draws here. MLT hands
// a frei0r mixer RGBA and the PNG consumer takes RGB back, with no YUV between
// them for pictures read by pixbuf: no rounding but ours, so exact.
void EditorHostsTest::softEdge()
{
    QFETCH(int, effect);
    QFETCH(double, softness);
    const EffectInfo& info = InfoOf(static_cast<EffectId>(effect));
    constexpr int Frames = 5;
    QImage first(Width, Height, QImage::Format_RGBA8888), second(Width, Height, QImage::Format_RGBA8888);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            first.setPixel(x, y, qRgb(200, x * 3 % 256, y * 5 % 256));
            second.setPixel(x, y, qRgb(y * 5 % 256, 40, (x * 3 + 100) % 256));
        }
    QVERIFY(first.save(dir_.filePath("soft-first.png")));
    QVERIFY(second.save(dir_.filePath("soft-second.png")));
    const QString out = dir_.filePath("soft-" + QString::fromLatin1(info.name));
    QVERIFY(QDir().mkpath(out));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FREI0R_PATH", VARCANZA_FREI0R_DIR);
    const QStringList arguments{"-silent", "-profile", dir_.filePath("profile"),
                                "pixbuf:" + dir_.filePath("soft-first.png"), QStringLiteral("out=%1").arg(Frames - 1),
                                "pixbuf:" + dir_.filePath("soft-second.png"), QStringLiteral("out=%1").arg(Frames - 1),
                                "-mix", QString::number(Frames), "-mixer", "frei0r.varcanza_" + QString::fromLatin1(info.name),
                                "position=0=0;-1=1", QStringLiteral("softness=%1").arg(softness),
                                "-consumer", "avformat:" + out + "/f%04d.png", "vcodec=png", "real_time=-1"};
    QCOMPARE(RunMelt(arguments, environment, out, Frames), QString());

    const RevealMap map = RevealMap::Of(EffectSettings(info.id), Width, Height);
    const auto rows = [](const QImage& image) {
        return ConstPixelRows{reinterpret_cast<const std::uint32_t*>(image.constBits()), image.bytesPerLine() / 4};
    };
    for (int i = 0; i < Frames; ++i) {
        // MLT animates the position over the mix: frame i of n at i / (n - 1).
        const auto steps = StepsMade(Easing::Linear, static_cast<double>(i) / (Frames - 1), map.Steps());
        QImage expected(Width, Height, QImage::Format_RGBA8888);
        Composite(rows(first), rows(second), map, {steps, softness},
                  {reinterpret_cast<std::uint32_t*>(expected.bits()), expected.bytesPerLine() / 4});
        const QString path = out + QStringLiteral("/f%1.png").arg(i + 1, 4, 10, QLatin1Char('0'));
        const QImage frame = QImage(path).convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(frame.size(), QSize(Width, Height));
        int wrong = 0;
        QString firstWrong;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                if (frame.pixel(x, y) != expected.pixel(x, y) && wrong++ == 0)
                    firstWrong = QStringLiteral("(%1, %2) is %3, not %4")
                                     .arg(x).arg(y).arg(frame.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16);
            }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("frame %1: %2 pixels differ, first %3").arg(i).arg(wrong).arg(firstWrong)));
    }
}

QTEST_GUILESS_MAIN(EditorHostsTest)
#include "editor_hosts_test.moc"
