// varcanza-render export --background transparent: see-through where the
// format carries it, the uncovered area transparent and a pixel that the
// reveal turns see-through shown so; a clear refusal for MP4.

#include "decoded_animation.h"
#include "render_tool.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <vector>

using namespace varcanza::testing;

namespace {

// Every frame of a WebP as a viewer shows it, with its alpha.
std::vector<QImage> WebPFrames(const QString& path)
{
    // Reads the whole file first, since the decoder works on bytes in memory. data points into
    // bytes without copying them, so bytes must outlive the decoder.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA keeps the alpha channel that the checks read.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    std::vector<QImage> frames;
    WebPAnimInfo info;
    // Data the decoder cannot read gives no decoder, and so no frames.
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info))
        return frames;
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
        // The decoder owns pixels and reuses the buffer on each call, so copy() gives each QImage
        // its own pixels. Without it, every frame would show the last one decoded.
        frames.push_back(QImage(pixels, static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height),
                                QImage::Format_RGBA8888)
                             .copy());
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// Every file of the folder becomes one frame, sorted by name. folder must end in a slash, since
// the name is joined on directly. Converting to RGBA8888 gives the same layout as the other
// readers.
std::vector<QImage> PngFrames(const QString& folder)
{
    std::vector<QImage> frames;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        frames.push_back(QImage(folder + name).convertToFormat(QImage::Format_RGBA8888));
    return frames;
}

// The first and the last frame of a VP9 WebM, decoded by libvpx, which reads
// the alpha that WebM keeps beside the picture; as RGBA (the colours left
// out: only the alpha plane is read).
std::vector<QImage> WebMAlpha(const QString& path)
{
    std::vector<QImage> frames;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return frames;
    const AVCodec* codec = avcodec_find_decoder_by_name("libvpx-vp9");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avformat_find_stream_info(format, nullptr);
    // Takes the first stream as the video; its parameters give the decoder the size and format.
    avcodec_parameters_to_context(context, format->streams[0]->codecpar);
    if (codec != nullptr && avcodec_open2(context, codec, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto take = [&] {
            while (avcodec_receive_frame(context, frame) >= 0) {
                // Frames without an alpha plane are skipped, so a WebM that lost its alpha yields
                // fewer frames and fails the count.
                if (frame->format != AV_PIX_FMT_YUVA420P)
                    continue;
                QImage alpha(frame->width, frame->height, QImage::Format_RGBA8888);
                for (int y = 0; y < frame->height; ++y) {
                    for (int x = 0; x < frame->width; ++x)
                        alpha.setPixelColor(x, y, QColor(0, 0, 0, frame->data[3][y * frame->linesize[3] + x]));
                }
                frames.push_back(alpha);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (avcodec_send_packet(context, packet) >= 0)
                take();
            av_packet_unref(packet);
        }
        // A null packet drains the decoder, which may still hold frames back. Without it, the last
        // frames would be lost and the count would fall short.
        avcodec_send_packet(context, nullptr);
        take();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

// 0 is fully see-through and 255 fully covered.
int Alpha(const QImage& frame, int x, int y) { return frame.pixelColor(x, y).alpha(); }

} // namespace

class TransparentExportTest : public QObject {
    Q_OBJECT

private slots:
    // The two pictures are made once and shared by every test. Contained in 200x200, the wide one
    // fills rows 50 to 149 and the tall one columns 50 to 149. So (5,100) is covered only by the
    // wide picture, (100,5) only by the tall one, the corners by neither and (100,100) by both.
    void initTestCase()
    {
        QVERIFY(pictures_.isValid());
        // A wide picture contained in a square leaves bands above and below,
        // a tall one bands at the sides: the curtain turns the side bands see-through.
        QImage wide(200, 100, QImage::Format_RGB32), tall(100, 200, QImage::Format_RGB32);
        // Red and blue tell the two pictures apart in the middle pixel's colour checks.
        wide.fill(QColor(200, 30, 30));
        tall.fill(QColor(30, 30, 200));
        QVERIFY(wide.save(pictures_.filePath("wide.png")));
        QVERIFY(tall.save(pictures_.filePath("tall.png")));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("lossless WebP") << "x.webp" << QStringList{"--lossless"};
        QTest::newRow("lossy WebP") << "x.webp" << QStringList{"--quality", "80"};
        QTest::newRow("GIF") << "x.gif" << QStringList{};
        // With the trailing slash, the output is a folder that PngFrames reads.
        QTest::newRow("PNG frames") << "frames/" << QStringList{};
        QTest::newRow("VP9 WebM") << "x.webm" << QStringList{};
    }

    void formats()
    {
        QFETCH(QString, out);
        QFETCH(QStringList, extra);
        QTemporaryDir folder;
        const QString target = folder.filePath(out);
        // Ten frames a second for one second gives the ten frames counted below. With -q, a
        // successful run is expected to write nothing to err.
        const ToolRun run = RunRender(QStringList{"export", "curtain", "--from", pictures_.filePath("wide.png"), "--to",
                                                  pictures_.filePath("tall.png"), "--size", "200x200", "--fit",
                                                  "contain", "--background", "transparent", "--fps", "10",
                                                  "--duration", "1", "-q", "-o", target}
                                      << extra);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        const std::vector<QImage> frames = out.endsWith(".webp") ? WebPFrames(target)
            : out.endsWith(".gif")                                ? DecodeGif(target, true).frames
            : out.endsWith(".webm")                               ? WebMAlpha(target)
                                                                  : PngFrames(target);
        QCOMPARE(int(frames.size()), 10);
        const QImage& first = frames.front();
        const QImage& last = frames.back();
        // The corners are never covered; the middle always is.
        for (const QImage* frame : {&first, &last}) {
            // Margins of 16 and 240, rather than 0 and 255, leave room for lossy WebP and VP9,
            // whose alpha need not come back exact.
            QVERIFY(Alpha(*frame, 0, 0) < 16);
            QVERIFY(Alpha(*frame, 199, 199) < 16);
            QVERIFY(Alpha(*frame, 100, 100) > 240);
        }
        // At the sides, the wide picture first, then nothing.
        QVERIFY(Alpha(first, 5, 100) > 240);
        QVERIFY(Alpha(last, 5, 100) < 16);
        QVERIFY(Alpha(last, 194, 100) < 16);
        // At the top and bottom, nothing first, then the tall picture.
        QVERIFY(Alpha(first, 100, 5) < 16);
        QVERIFY(Alpha(last, 100, 5) > 240);
        // WebMAlpha leaves every colour black, so only the other formats have colours to check.
        if (!out.endsWith(".webm")) {
            const QColor red = first.pixelColor(100, 100), blue = last.pixelColor(100, 100);
            QVERIFY2(red.red() > 180 && red.blue() < 60, qPrintable(red.name()));
            QVERIFY2(blue.blue() > 180 && blue.red() < 60, qPrintable(blue.name()));
        }
    }

    // The refusal is a usage error with exit code 2. Its message names MP4 and points to .webm,
    // and nothing is left in the folder, hidden files included.
    void mp4IsRefused()
    {
        QTemporaryDir folder;
        const ToolRun run = RunRender({"export", "sweep", "--background", "transparent", "-o", folder.filePath("x.mp4")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("MP4") && run.err.contains(".webm"), qPrintable(run.err));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

private:
    // Lives as long as the test object, so the pictures last through every test and are removed
    // when it is destroyed.
    QTemporaryDir pictures_;
};

// A QCoreApplication is enough, since nothing is shown.
QTEST_GUILESS_MAIN(TransparentExportTest)
#include "transparent_export_test.moc"
