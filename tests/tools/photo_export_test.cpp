// varcanza-render export with pictures of one's own: the size and length it
// picks for a photo, the hold at the end and how often an animation plays.

#include "composite.h"
#include "decoded_animation.h"
#include "defaults.h"
#include "export.h"
#include "image_pixels.h"
#include "pane_canvas.h"
#include "read_picture.h"
#include "render_tool.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza;
using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

// A picture with a gradient, which a JPEG keeps close and small.
QImage Gradient(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255 / size.width() + seed) & 255, (y * 255 / size.height()) & 255, seed & 255);
    }
    return picture;
}

// A grey gradient, for a large picture at a quarter of the memory.
QImage GreyGradient(QSize size, int seed)
{
    QImage picture(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = static_cast<uchar>((x * 160 / size.width() + y * 60 / size.height() + seed) & 255);
    }
    return picture;
}

} // namespace

class PhotoExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(pictures_.isValid());
        QVERIFY(Gradient({200, 150}, 0).save(pictures_.filePath("small.png")));
        QVERIFY(Gradient({160, 120}, 90).save(pictures_.filePath("other.png")));
    }

    // The animation's size: the one asked for, else the --from picture's made
    // to fit inside 1920 x 1080 (never enlarged), else the window's panes.
    void layout_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fit");

        const int cover = int(Fit::Cover), none = int(Fit::None);
        QTest::newRow("a 50-megapixel photo") << true << QSize() << QSize(8160, 6120) << QSize(1440, 1080) << cover;
        QTest::newRow("a 3:2 photo") << true << QSize() << QSize(6000, 4000) << QSize(1620, 1080) << cover;
        QTest::newRow("a portrait") << true << QSize() << QSize(1080, 1920) << QSize(608, 1080) << cover;
        QTest::newRow("a wide panorama") << true << QSize() << QSize(9000, 1000) << QSize(1920, 213) << cover;
        QTest::newRow("a small picture, never enlarged") << true << QSize() << QSize(640, 480) << QSize(640, 480)
                                                          << cover;
        QTest::newRow("exactly 1080p") << true << QSize() << QSize(1920, 1080) << QSize(1920, 1080) << cover;
        QTest::newRow("a size asked for, covered") << true << QSize(1280, 720) << QSize(8160, 6120)
                                                   << QSize(1280, 720) << cover;
        QTest::newRow("a size larger than the picture") << true << QSize(1920, 1080) << QSize(800, 600)
                                                        << QSize(1920, 1080) << cover;
        QTest::newRow("the window's own pictures") << false << QSize() << QSize(397, 263) << QSize(397, 263) << none;
    }

    void layout()
    {
        QFETCH(bool, pictures);
        QFETCH(QSize, asked);
        QFETCH(QSize, from);
        QFETCH(QSize, size);
        QFETCH(int, fit);
        ExportOptions options;
        if (pictures)
            options.from = "photo.jpg";
        if (asked.isValid()) {
            options.output.width = asked.width();
            options.output.height = asked.height();
        }
        const Layout layout = LayoutOf(options, from);
        QCOMPARE(layout.size, size);
        QCOMPARE(int(layout.fit), fit);
    }

    // Frames, length and loops of a WebP, by what the command says.
    void defaults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("endMs");
        QTest::addColumn<int>("loops");

        const QStringList pictures{"--from", "{small.png}", "--to", "{other.png}"};
        // 200 x 151 steps (the last row is off the grid) at 52,000 a second.
        QTest::newRow("photos: 2 s") << pictures << QSize(200, 150) << 60 << 2000 << 0;
        QTest::newRow("photos at the window's pace") << (QStringList(pictures) << "--duration" << "pace")
                                                     << QSize(200, 150) << 19 << 633 << 0;
        QTest::newRow("photos for 1 s") << (QStringList(pictures) << "--duration" << "1") << QSize(200, 150) << 30
                                        << 1000 << 0;
        QTest::newRow("only --to: the size of the window's lower picture")
            << QStringList{"--to", "{other.png}"} << QImage(ShippedLower()).size() << 60 << 2000 << 0;
        QTest::newRow("held for a second, played three times")
            << (QStringList(pictures) << "--hold" << "1" << "--loop" << "3") << QSize(200, 150) << 60 << 3000 << 3;
        QTest::newRow("29.97 frames a second") << (QStringList(pictures) << "--fps" << "29.97") << QSize(200, 150) << 60
                                               << 2002 << 0;
        QTest::newRow("the window's pictures: its pace") << QStringList{} << PaneInnerSize << 62 << 2067 << 0;
    }

    void defaults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(int, endMs);
        QFETCH(int, loops);
        QTemporaryDir out;
        const QString file = out.filePath("x.webp");
        const ToolRun run = RunRender(QStringList{"export", "sweep"} << Resolved(arguments) << "-q" << "-o" << file);
        QCOMPARE(run.exitCode, 0);
        const Decoded decoded = DecodeWebP(file);
        QCOMPARE(QSize(decoded.width, decoded.height), size);
        QCOMPARE(int(decoded.frames.size()), frames);
        QCOMPARE(int(decoded.endsMs.back()), endMs);
        QCOMPARE(decoded.loops, loops);
    }

    // The hold in every format: an animation's last frame lasts it, a video
    // and PNG frames repeat the last frame; GIF counts the plays after the first.
    void holdAndLoops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("endMs");
        QTest::addColumn<int>("storedLoops"); // -1: none stored, plays once

        QTest::newRow("GIF, for ever") << "x.gif" << QStringList{"--hold", "0.5"} << 10 << 1500 << 0;
        QTest::newRow("GIF, once") << "x.gif" << QStringList{"--loop", "1"} << 10 << 1000 << -1;
        QTest::newRow("GIF, three times") << "x.gif" << QStringList{"--loop", "3"} << 10 << 1000 << 2;
        QTest::newRow("WebP, once") << "x.webp" << QStringList{"--loop", "1", "--hold", "2"} << 10 << 3000 << 1;
        QTest::newRow("MP4") << "x.mp4" << QStringList{"--hold", "0.5"} << 15 << 1500 << -2;
        QTest::newRow("PNG frames") << "frames/" << QStringList{"--hold", "0.5"} << 15 << 1500 << -2;
    }

    void holdAndLoops()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(int, frames);
        QFETCH(int, endMs);
        QFETCH(int, storedLoops);
        QTemporaryDir out;
        const QString file = out.filePath(name);
        const ToolRun run = RunRender(QStringList{"export", "curtain", "--from", Path("small.png"), "--to",
                                                  Path("other.png"), "--size", "64x48", "--fps", "10",
                                                  "--duration", "1", "-q", "-o", file}
                                      << arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        if (name.endsWith('/')) {
            const QStringList written = QDir(file).entryList(QDir::Files, QDir::Name);
            QCOMPARE(written.size(), frames);
            QCOMPARE(QImage(file + written.last()), QImage(file + written[frames - 6]));
            QVERIFY(QImage(file + written[frames - 6]) != QImage(file + written[frames - 7]));
            return;
        }
        if (name.endsWith(".mp4")) {
            const DecodedVideo video = DecodeVideo(file);
            QCOMPARE(int(video.frames.size()), frames);
            QCOMPARE(qRound(video.startsS.back() * 1000), endMs - 100);
            QVERIFY(Close(video.frames.back(), video.frames[frames - 6]));
            return;
        }
        const Decoded decoded = name.endsWith(".gif") ? DecodeGif(file) : DecodeWebP(file);
        QCOMPARE(int(decoded.frames.size()), frames);
        QCOMPARE(int(decoded.endsMs.back()), endMs);
        QCOMPARE(int(decoded.endsMs[frames - 2]), 900);
        QCOMPARE(decoded.loops, storedLoops);
    }

    // --quality reaches the WebP encoder: at 5 the file is smaller and further
    // from the pictures than at 95 (the default, 90, would give one file twice).
    void webpQuality()
    {
        QTemporaryDir out;
        const auto write = [&](const QString& quality) {
            const QString file = out.filePath("q" + quality + ".webp");
            const ToolRun run = RunRender({"export", "curtain", "--from", Path("small.png"), "--to", Path("other.png"),
                                           "--size", "64x48", "--fps", "10", "--duration", "0.3", "--quality", quality,
                                           "-q", "-o", file});
            return run.exitCode == 0 ? QFileInfo(file).size() : -1;
        };
        const qint64 low = write("5"), high = write("95");
        QVERIFY2(low > 0 && high > low, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
    }

    // A pair with --motion in PNG frames: every frame, the hold's included, is
    // the compositing step at the frame's steps over both pictures at the
    // middle of the frame's share of the animation (the --from picture as a
    // show's first, the --to picture as its second); the hold keeps moving.
    void movingPair()
    {
        QTemporaryDir out;
        // Moved from the middle, as the paths below are.
        const ToolRun run = RunRender({"export", "curtain", "--from", Path("small.png"), "--to", Path("other.png"),
                                       "--size", "64x48", "--fps", "10", "--duration", "1", "--hold", "0.5",
                                       "--motion", "ken-burns", "--zoom", "1.3", "--focus", "none", "-q", "-o",
                                       out.filePath("frames/")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const QDir frames(out.filePath("frames"));
        const QStringList written = frames.entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 15);

        const QSize size(64, 48);
        const MotionOptions motion{MotionKind::KenBurns, 1.3, 0};
        // The pictures as the tool reads them: decoded for the deepest zoom.
        const QSize decoded = DecodeSizeFor(size, motion);
        const auto from = ShownPicture(ReadPicture(Path("small.png"), "a", decoded, Fit::Cover), size, Fit::Cover,
                                       Qt::black, motion, 0);
        const auto to = ShownPicture(ReadPicture(Path("other.png"), "b", decoded, Fit::Cover), size, Fit::Cover,
                                     Qt::black, motion, 1);
        const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Curtain), size.width(), size.height());
        const FrameTiming timing(map.Steps(), FrameRate(10, 1), 1.0, Easing::Linear, 0.5);
        QCOMPARE(timing.Frames() + timing.HeldFrames(), 15);
        QImage expected(size, QImage::Format_RGBX8888);
        for (int k = 0; k < 15; ++k) {
            const double share = (k + 0.5) / 15;
            const std::int64_t steps = timing.StepsAt(std::min<std::int64_t>(k, timing.Frames() - 1));
            const ImageView lower = from->At({0, share}), upper = to->At({1, share});
            Composite(lower.Rows(), upper.Rows(), map, {steps, 0.0}, RowsOf(expected));
            QVERIFY2(QImage(frames.filePath(written[k])) == expected.convertToFormat(QImage::Format_RGB32),
                     qPrintable(written[k]));
        }
        QVERIFY(QImage(frames.filePath(written[14])) != QImage(frames.filePath(written[10])));
    }

    // Two photos of 8160 x 6120 with nothing said but the output: a 1440 x
    // 1080 video of 2 s, its first frame the one photo, its last the other.
    void photosToAVideo()
    {
        // Two 50-megapixel photos, made here alone: each test function runs in a process of its own.
        QVERIFY(GreyGradient({8160, 6120}, 20).save(pictures_.filePath("large.jpg"), "JPEG", 90));
        QVERIFY(GreyGradient({8160, 6120}, 90).save(pictures_.filePath("other.jpg"), "JPEG", 90));
        QTemporaryDir out;
        const QString file = out.filePath("x.mp4");
        const ToolRun run = RunRender({"export", "sweep", "--from", Path("large.jpg"), "--to", Path("other.jpg"), "-q",
                                       "-o", file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const DecodedVideo video = DecodeVideo(file);
        QCOMPARE(QSize(video.width, video.height), QSize(1440, 1080));
        QCOMPARE(int(video.frames.size()), 60);
        QCOMPARE(qRound(video.startsS.back() * 30), 59);
        const QImage from = GreyGradient({1440, 1080}, 20), to = GreyGradient({1440, 1080}, 90);
        QVERIFY(Close(video.frames.front(), from));
        QVERIFY(Close(video.frames.back(), to));
    }

private:
    // The picture shown first when --from is not given, beside the program.
    static QString ShippedLower()
    {
        return QFileInfo(QStringLiteral(VARCANZA_RENDER)).dir().filePath(QString(LowerPictureName));
    }

    QString Path(const QString& name) const { return pictures_.filePath(name); }

    // "{name}" stands for a picture of the test's.
    QStringList Resolved(QStringList arguments) const
    {
        for (QString& argument : arguments) {
            if (argument.startsWith('{') && argument.endsWith('}'))
                argument = Path(argument.mid(1, argument.size() - 2));
        }
        return arguments;
    }

    // Within what H.264 at its usual quality keeps of a smooth gradient.
    static bool Close(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return false;
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int row = 0; row < x.height(); row += 7) {
            for (int column = 0; column < x.width(); column += 7) {
                const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            }
        }
        const double mean = sum / (3.0 * ((x.height() + 6) / 7) * ((x.width() + 6) / 7));
        if (mean > 4.0)
            qWarning("mean error %.2f", mean);
        return mean <= 4.0;
    }

    QTemporaryDir pictures_;
};

QTEST_GUILESS_MAIN(PhotoExportTest)
#include "photo_export_test.moc"
