// varcanza-render slideshow's words, voices and quality, as the built tool
// writes them: subtitles on their frames and in a track of their own, texts
// too long refused by name, voices over the music with the music ducked,
// and the encoders' quality (--crf, --preset, lossless H.264, lossy WebP).

#include "caption.h"
#include "placement.h"
#include "decoded_animation.h"
#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace varcanza;
using namespace varcanza::testing;

namespace {

QImage Flat(QSize size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Stripes of many colours, which a lossy codec cannot keep exactly.
QImage Stripes(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + seed * 40) & 255, (y * 11 + x * 3) & 255, (x * y + seed * 90) & 255));
    return picture;
}

// The PNG frames a show wrote into `folder`, in order, as RGBX8888.
std::vector<QImage> PngFrames(const QString& folder)
{
    std::vector<QImage> frames;
    for (const QString& name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name))
        frames.push_back(QImage(QDir(folder).filePath(name)).convertToFormat(QImage::Format_RGBX8888));
    return frames;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A subtitle stream's cues: start and end in milliseconds, and the text.
struct TrackCue {
    std::int64_t startMs, endMs;
    QString text;
    bool operator==(const TrackCue&) const = default;
};

std::vector<TrackCue> SubtitleTrack(const QString& path, std::string& codec)
{
    std::vector<TrackCue> cues;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return cues;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        codec = avcodec_get_name(stream->codecpar->codec_id);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) {
                // mov_text: a 16-bit length, then the text; WebVTT: the text.
                QByteArray text(reinterpret_cast<const char*>(packet->data), packet->size);
                if (stream->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT)
                    text = text.mid(2, (std::uint8_t(text[0]) << 8) | std::uint8_t(text[1]));
                const auto ms = [&](std::int64_t t) { return av_rescale_q(t, stream->time_base, AVRational{1, 1000}); };
                if (!text.isEmpty())
                    cues.push_back({ms(packet->pts), ms(packet->pts + packet->duration), QString::fromUtf8(text)});
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return cues;
}

// The mean difference of a channel between two pictures of one size.
double MeanError(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBX8888), y = b.convertToFormat(QImage::Format_RGBX8888);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int i = 0; i < x.width() * 4; ++i)
            sum += (i % 4 == 3) ? 0 : std::abs(x.constScanLine(r)[i] - y.constScanLine(r)[i]);
    return sum / (x.width() * x.height() * 3.0);
}

constexpr const char* Srt = "1\n00:00:00,450 --> 00:00:01,000\nPrima riga\n\n"
                            "2\n00:00:02,000 --> 00:00:02,150\nSeconda\ne terza\n";

} // namespace

class WordsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    const QSize size_{160, 90};

    // The show the tests make of two flat pictures: 1 s each, a 0.5-s reveal.
    ToolRun Show(const QStringList& arguments, const QString& hold = QStringLiteral("1"))
    {
        return RunSlideshow(QStringList{"p0.png", "p1.png", "--size", "160x90", "--fps", "10", "--hold", hold,
                                        "--transition", "0.5", "--effects", "sweep", "-q"}
                                + arguments,
                            dir_.path());
    }

private slots:
    // Two flat pictures, p0.png and p1.png, two of stripes, and the subtitles words.srt.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(Flat(size_, qRgb(200, 60, 40)).save(dir_.filePath("p0.png")));
        QVERIFY(Flat(size_, qRgb(40, 90, 200)).save(dir_.filePath("p1.png")));
        QVERIFY(Stripes({64, 36}, 0).save(dir_.filePath("s0.png")));
        QVERIFY(Stripes({64, 36}, 1).save(dir_.filePath("s1.png")));
        QVERIFY(WriteFile(dir_.filePath("words.srt"), Srt));
    }

    // Each cue is drawn from the first frame whose time is at or after its
    // start to the last before its end, at the bottom in the captions'
    // style: frames 5-9 (0.5 s to 0.9 s) and 20-21 (2.0 s, 2.1 s); every
    // other frame is exactly the show without subtitles.
    void subtitlesOnTheirFrames()
    {
        const ToolRun plain = Show({"-o", "plain/"});
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
        const ToolRun run = Show({"--subtitles", "words.srt", "-o", "subtitled/"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> without = PngFrames(dir_.filePath("plain")), with = PngFrames(dir_.filePath("subtitled"));
        QCOMPARE(with.size(), std::size_t{25});
        QCOMPARE(with.size(), without.size());
        const Caption first(QStringLiteral("Prima riga"), size_, CaptionRole::Caption);
        const Caption second(QStringLiteral("Seconda\ne terza"), size_, CaptionRole::Caption);
        for (std::size_t k = 0; k < with.size(); ++k) {
            QImage expected = without[k].copy();
            if (k >= 5 && k <= 9)
                first.DrawOn(expected, 1);
            if (k == 20 || k == 21)
                second.DrawOn(expected, 1);
            QVERIFY2(with[k] == expected, qPrintable(QStringLiteral("frame %1").arg(k)));
        }
        QVERIFY(with[5] != without[5]);
    }

    // --text-position, --text-size and --text-colour reach the frames, for
    // the title (9/5 of the size, in the middle while the caption is at the
    // top) and the captions, and a list line's caption-* override them for
    // its own: each held frame is the picture with exactly those words.
    void textLookOnTheFrames()
    {
        QVERIFY(WriteFile(dir_.filePath("looks.txt"),
                          "p0.png caption=Uno\n"
                          "p1.png caption-position=middle caption-size=0.1 caption-colour=#00ff00 caption=Due\n"));
        const ToolRun run = RunSlideshow({"--list", "looks.txt", "--title", "Titolo", "--text-position", "top",
                                          "--text-size", "0.08", "--text-colour", "gold", "--size", "160x90", "--fps",
                                          "10", "--hold", "1", "--transition", "0.5", "-q", "-o", "looks/"},
                                         dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = PngFrames(dir_.filePath("looks"));
        QCOMPARE(frames.size(), std::size_t{25});
        const QColor gold(255, 215, 0);
        QImage first = Place(Flat(size_, qRgb(200, 60, 40)), size_, Fit::Auto, Qt::black);
        Caption(QStringLiteral("Titolo"), size_, CaptionRole::Title,
                CaptionStyle{.position = CaptionPosition::Middle, .size = 0.08 * 9 / 5, .colour = gold})
            .DrawOn(first, 1);
        Caption(QStringLiteral("Uno"), size_, CaptionRole::Caption,
                CaptionStyle{.position = CaptionPosition::Top, .size = 0.08, .colour = gold})
            .DrawOn(first, 1);
        QImage second = Place(Flat(size_, qRgb(40, 90, 200)), size_, Fit::Auto, Qt::black);
        Caption(QStringLiteral("Due"), size_, CaptionRole::Caption,
                CaptionStyle{.position = CaptionPosition::Middle, .size = 0.1, .colour = QColor(0, 255, 0)})
            .DrawOn(second, 1);
        QCOMPARE(frames[0], first.convertToFormat(QImage::Format_RGBX8888));
        QCOMPARE(frames[9], first.convertToFormat(QImage::Format_RGBX8888));
        QCOMPARE(frames[15], second.convertToFormat(QImage::Format_RGBX8888));
        QCOMPARE(frames[24], second.convertToFormat(QImage::Format_RGBX8888));
    }

    // A video also carries the cues as a track players can switch off:
    // mov_text in MP4, WebVTT in WebM, to the millisecond.
    void subtitleTrack_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<std::string>("codec");
        QTest::newRow("mp4") << "track.mp4" << std::string("mov_text");
        QTest::newRow("webm") << "track.webm" << std::string("webvtt");
    }
    void subtitleTrack()
    {
        QFETCH(QString, out);
        QFETCH(std::string, codec);
        const ToolRun run = Show({"--subtitles", "words.srt", "-o", out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        std::string found;
        const std::vector<TrackCue> cues = SubtitleTrack(dir_.filePath(out), found);
        QCOMPARE(found, codec);
        QCOMPARE(cues, (std::vector<TrackCue>{{450, 1000, "Prima riga"}, {2000, 2150, "Seconda\ne terza"}}));
        QCOMPARE(DecodeVideo(dir_.filePath(out)).frames.size(), std::size_t{25});
    }

    // Words that cannot fit are refused before anything is written, named:
    // a title as an argument (status 2), a list's caption and a cue with
    // their lines (status 1).
    void tooLongIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString many = QStringLiteral("parola ").repeated(150).trimmed();
        QTest::newRow("title") << QStringList{"p0.png", "--title", many} << 2 << "--title: the text '" + many.left(40) + "...'";
        QVERIFY(WriteFile(dir_.filePath("long.txt"), ("p0.png\np1.png caption=" + many + "\n").toUtf8()));
        QTest::newRow("caption") << QStringList{"--list", "long.txt"} << 1
                                 << "'p1.png' (--list 'long.txt', line 2): the text '" + many.left(40) + "...'";
        QVERIFY(WriteFile(dir_.filePath("long.srt"), ("1\n00:00:00,000 --> 00:00:01,000\nbreve\n\n2\n00:00:01,000 --> "
                                                      "00:00:02,000\n" + many + "\n").toUtf8()));
        QTest::newRow("subtitle") << QStringList{"p0.png", "--subtitles", "long.srt"} << 1
                                  << "--subtitles 'long.srt', line 6: the text '" + many.left(40) + "...'";
    }
    void tooLongIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const ToolRun run = RunSlideshow(arguments + QStringList{"--size", "160x90", "-o", "refused.webp"}, dir_.path());
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith("varcanza-render: " + message), qPrintable(run.err));
        // One line, however long the words.
        QVERIFY2(run.err.size() < 300 && run.err.count('\n') == 1, qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(dir_.filePath("refused.webp")));
    }

    // Subtitles kept to the 2.5-s show: overlapping cues become spans with
    // every line then shown, the same in the track as on the frames (no cue
    // shifted), and a cue past the end cut there with a note; the video
    // lasts the show's 2.5 s, not the cue's 45 s.
    void subtitlesKeptToTheShow_data()
    {
        QTest::addColumn<QString>("out");
        QTest::newRow("mp4") << "kept.mp4";
        QTest::newRow("webm") << "kept.webm";
    }
    void subtitlesKeptToTheShow()
    {
        QFETCH(QString, out);
        QVERIFY(WriteFile(dir_.filePath("overlap.srt"), "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                                         "2\n00:00:01,500 --> 00:00:02,300\nB\n\n"
                                                         "3\n00:00:02,000 --> 00:00:45,000\nC\n"));
        const ToolRun run = RunSlideshow({"p0.png", "p1.png", "--size", "160x90", "--fps", "10", "--hold", "1",
                                          "--transition", "0.5", "--effects", "sweep", "--subtitles", "overlap.srt",
                                          "--progress", "json", "-o", out},
                                         dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("--subtitles 'overlap.srt': 1 cue runs past the show's end at 2.500 s (at line 10): "
                                  "cut there"),
                 qPrintable(run.err));
        std::string codec;
        const std::vector<TrackCue> cues = SubtitleTrack(dir_.filePath(out), codec);
        QCOMPARE(cues, (std::vector<TrackCue>{{1000, 1500, "A"}, {1500, 2000, "A\nB"}, {2000, 2300, "B\nC"},
                                              {2300, 2500, "C"}}));
        AVFormatContext* format = nullptr;
        QVERIFY(avformat_open_input(&format, QFile::encodeName(dir_.filePath(out)).constData(), nullptr, nullptr) == 0);
        avformat_find_stream_info(format, nullptr);
        const double seconds = double(format->duration) / AV_TIME_BASE;
        avformat_close_input(&format);
        QVERIFY2(seconds >= 2.5 && seconds <= 2.55, qPrintable(QString::number(seconds)));
        QCOMPARE(DecodeVideo(dir_.filePath(out)).frames.size(), std::size_t{25});
    }

    // On the frames, each span's lines: frames 15-19 (1.5 s to 1.9 s) both A
    // and B, 20-22 B and C, 23-24 C alone, to the show's end.
    void overlappingCuesOnTheFrames()
    {
        const ToolRun plain = Show({"-o", "plain-overlap/"});
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
        QVERIFY(WriteFile(dir_.filePath("overlap-frames.srt"), "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                                                "2\n00:00:01,500 --> 00:00:02,300\nB\n\n"
                                                                "3\n00:00:02,000 --> 00:00:45,000\nC\n"));
        const ToolRun run = Show({"--subtitles", "overlap-frames.srt", "-o", "overlap/"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> without = PngFrames(dir_.filePath("plain-overlap")),
                                  with = PngFrames(dir_.filePath("overlap"));
        QCOMPARE(with.size(), std::size_t{25});
        const auto expected = [&](std::size_t k, const QString& text) {
            QImage frame = without[k].copy();
            Caption(text, size_, CaptionRole::Caption).DrawOn(frame, 1);
            return frame;
        };
        for (std::size_t k = 0; k < 10; ++k)
            QVERIFY2(with[k] == without[k], qPrintable(QStringLiteral("frame %1").arg(k)));
        for (std::size_t k = 10; k < 15; ++k)
            QVERIFY2(with[k] == expected(k, "A"), qPrintable(QStringLiteral("frame %1").arg(k)));
        for (std::size_t k = 15; k < 20; ++k)
            QVERIFY2(with[k] == expected(k, "A\nB"), qPrintable(QStringLiteral("frame %1").arg(k)));
        for (std::size_t k = 20; k < 23; ++k)
            QVERIFY2(with[k] == expected(k, "B\nC"), qPrintable(QStringLiteral("frame %1").arg(k)));
        for (std::size_t k = 23; k < 25; ++k)
            QVERIFY2(with[k] == expected(k, "C"), qPrintable(QStringLiteral("frame %1").arg(k)));
    }

    // A voice over music: the music (440 Hz) lowered by --duck decibels
    // while the voice (880 Hz) speaks, within 1 dB through AAC, and back
    // after.
    void voiceOverMusic_data()
    {
        QTest::addColumn<double>("duck");
        QTest::newRow("12 dB, the default") << 12.0;
        QTest::newRow("6 dB") << 6.0;
    }
    void voiceOverMusic()
    {
        QFETCH(double, duck);
        QVERIFY(WriteWav(dir_.filePath("music.wav"), Tone(5.0, 440, 0.4f), 2));
        QVERIFY(WriteWav(dir_.filePath("voice.wav"), Tone(1.0, 880, 0.3f), 2));
        const QString out = QStringLiteral("voice%1.mp4").arg(duck);
        QStringList arguments{"--audio", "music.wav", "--fade-out", "0", "--voice", "voice.wav@0.8", "-o", out};
        if (duck != 12)
            arguments << "--duck" << QString::number(duck);
        const ToolRun run = Show(arguments, QStringLiteral("2")); // 4.5 s
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedSound sound = DecodeSound(dir_.filePath(out));
        const auto music = [&](double from, double to) { return Strength(sound.samples, DecodedSound::Rate, 440, from, to); };
        const double before = music(0.2, 0.7);
        const double under = music(1.0, 1.7);
        const double after = music(2.7, 3.5); // the voice ends at 1.8 s; 0.2 s held, 0.5 s to rise
        const double db = 20 * std::log10(under / before);
        QVERIFY2(std::abs(db + duck) <= 1, qPrintable(QStringLiteral("%1 dB").arg(db)));
        QVERIFY2(std::abs(20 * std::log10(after / before)) <= 1, qPrintable(QString::number(after / before)));
        QVERIFY(Strength(sound.samples, DecodedSound::Rate, 880, 1.0, 1.7) > 0.2);
        QVERIFY(Strength(sound.samples, DecodedSound::Rate, 880, 0.2, 0.7) < 0.01);
    }

    // A voice past the show's end refused by name, unless the show is
    // fitted to the sound, which it then lasts to the voice's end.
    void voicePastTheEnd()
    {
        QVERIFY(WriteWav(dir_.filePath("music.wav"), Tone(3.0, 440, 0.4f), 2));
        QVERIFY(WriteWav(dir_.filePath("long voice.wav"), Tone(1.0, 880, 0.3f), 2));
        const QString voice = dir_.filePath("long voice.wav");
        const ToolRun refused = Show({"--audio", "music.wav", "--voice", voice + "@2", "-o", "late.mp4"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.startsWith("varcanza-render: --voice '" + voice + "': it is heard from 2 s to 3 s, past the "
                                        "show's end at 2.5 s"),
                 qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(dir_.filePath("late.mp4")));
        // Fitted to the sound: the show lasts to the voice's end, 3.5 s, past the music's 3 s.
        const ToolRun fitted = Show({"--audio", "music.wav", "--voice", voice + "@2.5", "--fit-to-audio", "-o", "fit.mp4"});
        QVERIFY2(fitted.exitCode == 0, qPrintable(fitted.err));
        QCOMPARE(DecodeVideo(dir_.filePath("fit.mp4")).frames.size(), std::size_t{35});
    }

    // Fitted to its sound, a show is rounded up to a whole frame: a voice
    // that ends at 3.42 s makes 35 frames at 10 a second (3.5 s), not 34
    // (3.4 s, which it would outlast); a voice alone, without music, too.
    void fittedShowRoundedUp_data()
    {
        QTest::addColumn<QStringList>("sound");
        QTest::addColumn<std::size_t>("frames");
        QTest::newRow("voice past the music") << QStringList{"--audio", "music.wav", "--voice", "short voice.wav@2.42"}
                                              << std::size_t{35};
        QTest::newRow("a voice alone") << QStringList{"--voice", "short voice.wav@2.42"} << std::size_t{35};
        QTest::newRow("a voice alone, ending on a frame") << QStringList{"--voice", "short voice.wav@2.5"}
                                                         << std::size_t{35};
        QTest::newRow("a voice alone, just past a frame") << QStringList{"--voice", "short voice.wav@2.51"}
                                                         << std::size_t{36};
    }
    void fittedShowRoundedUp()
    {
        QFETCH(QStringList, sound);
        QFETCH(std::size_t, frames);
        QVERIFY(WriteWav(dir_.filePath("music.wav"), Tone(3.0, 440, 0.4f), 2));
        QVERIFY(WriteWav(dir_.filePath("short voice.wav"), Tone(1.0, 880, 0.3f), 2));
        const QString out = QStringLiteral("rounded-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-');
        const ToolRun run = Show(sound + QStringList{"--fit-to-audio", "-o", out});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(DecodeVideo(dir_.filePath(out)).frames.size(), frames);
    }

    // A list line's voice= starts with its slide's reveal in: the second
    // picture's at 1 s.
    void voiceOfASlide()
    {
        QVERIFY(WriteWav(dir_.filePath("slide_voice.wav"), Tone(0.5, 880, 0.3f), 2));
        QVERIFY(WriteFile(dir_.filePath("voiced.txt"), "p0.png\np1.png voice=slide_voice.wav\n"));
        const ToolRun run = RunSlideshow({"--list", "voiced.txt", "--size", "160x90", "--fps", "10", "--hold", "1",
                                          "--transition", "0.5", "-q", "-o", "voiced.mp4"},
                                         dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedSound sound = DecodeSound(dir_.filePath("voiced.mp4"));
        QVERIFY(Strength(sound.samples, DecodedSound::Rate, 880, 0.3, 0.9) < 0.01);
        QVERIFY(Strength(sound.samples, DecodedSound::Rate, 880, 1.1, 1.4) > 0.2);
        QVERIFY(Strength(sound.samples, DecodedSound::Rate, 880, 1.6, 2.4) < 0.01);
    }

    // --crf: lower makes a larger file; --preset changes what x264 does (its
    // settings travel in the stream); --crf 0 decodes to exactly the frames
    // a PNG show of the same arguments has.
    void videoQuality_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("mp4") << ".mp4";
        QTest::newRow("webm") << ".webm";
    }
    void videoQuality()
    {
        QFETCH(QString, ending);
        const auto size = [&](const QStringList& arguments, const QString& name) -> qint64 {
            const ToolRun run = RunSlideshow(QStringList{"s0.png", "s1.png", "--size", "64x36", "--fps", "10", "--hold",
                                                         "0.5", "--transition", "0.5", "-q", "-o", name + ending}
                                                 + arguments,
                                             dir_.path());
            return run.exitCode == 0 ? QFileInfo(dir_.filePath(name + ending)).size() : -1;
        };
        const qint64 standard = size({}, "crf-default"), high = size({"--crf", "35"}, "crf-35"),
                     low = size({"--crf", "18"}, "crf-18");
        QVERIFY2(high > 0 && high < standard && standard < low,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(high).arg(standard).arg(low)));
        const qint64 fast = size({"--preset", "ultrafast"}, "fast"), slow = size({"--preset", "veryslow"}, "slow");
        QVERIFY2(fast > 0 && slow > 0 && slow != standard && slow != fast,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(fast).arg(standard).arg(slow)));
        if (ending == ".mp4") {
            const QByteArray stream = ReadAll(dir_.filePath("fast.mp4"));
            QVERIFY(stream.contains("subme=0")); // ultrafast's, where medium has 7
            QVERIFY(ReadAll(dir_.filePath("crf-35.mp4")).contains("crf=35.0"));
        }
    }

    void losslessVideo()
    {
        const QStringList show{"s0.png", "s1.png", "--size", "64x36", "--fps", "10", "--hold", "0.3", "--transition",
                               "0.5", "--effects", "dissolve", "-q", "-o"};
        const ToolRun frames = RunSlideshow(show + QStringList{"exact/"}, dir_.path());
        QVERIFY2(frames.exitCode == 0, qPrintable(frames.err));
        const ToolRun video = RunSlideshow(show + QStringList{"exact.mp4", "--crf", "0"}, dir_.path());
        QVERIFY2(video.exitCode == 0, qPrintable(video.err));
        const std::vector<QImage> expected = PngFrames(dir_.filePath("exact"));
        const DecodedVideo decoded = DecodeVideo(dir_.filePath("exact.mp4"));
        QCOMPARE(decoded.frames.size(), expected.size());
        QCOMPARE(decoded.pixelFormat, std::string("gbrp"));
        for (std::size_t k = 0; k < expected.size(); ++k)
            QVERIFY2(decoded.frames[k] == expected[k], qPrintable(QStringLiteral("frame %1").arg(k)));
    }

    // A WebP of photos is lossy by default, smaller than the lossless one,
    // which decodes to exactly the PNG show's frames.
    void webpLossyUnlessAsked()
    {
        const QDir bin = QFileInfo(QStringLiteral(VARCANZA_RENDER)).dir();
        const QStringList show{bin.filePath("01.jpg"), bin.filePath("02.jpg"), "--size", "128x96", "--fps", "10",
                               "--hold", "0.3", "--transition", "0.5", "--effects", "sweep", "-q", "-o"};
        QCOMPARE(RunSlideshow(show + QStringList{"webp-frames/"}, dir_.path()).exitCode, 0);
        QCOMPARE(RunSlideshow(show + QStringList{"lossy.webp"}, dir_.path()).exitCode, 0);
        QCOMPARE(RunSlideshow(show + QStringList{"lossless.webp", "--lossless"}, dir_.path()).exitCode, 0);
        const std::vector<QImage> expected = PngFrames(dir_.filePath("webp-frames"));
        const Decoded lossy = DecodeWebP(dir_.filePath("lossy.webp")), lossless = DecodeWebP(dir_.filePath("lossless.webp"));
        QCOMPARE(lossless.frames.size(), lossy.frames.size());
        // The holds are one frame each; the reveal's frames between them.
        const auto rgbx = [](const QImage& frame) { return frame.convertToFormat(QImage::Format_RGBX8888); };
        QCOMPARE(rgbx(lossless.frames.front()), expected.front());
        QCOMPARE(rgbx(lossless.frames.back()), expected.back());
        QVERIFY(rgbx(lossy.frames.front()) != expected.front());
        QVERIFY2(MeanError(lossy.frames.front(), expected.front()) < 4,
                 qPrintable(QString::number(MeanError(lossy.frames.front(), expected.front()))));
        QVERIFY(QFileInfo(dir_.filePath("lossy.webp")).size() < QFileInfo(dir_.filePath("lossless.webp")).size());
    }
};

QTEST_MAIN(WordsTest)
#include "words_test.moc"
