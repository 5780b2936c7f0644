// varcanza-render with music, as the built tool: `beats` on click tracks and
// noise; slideshows cut on the beat (each reveal's first frame found in the
// video, against the clicks), ended with the music, or kept as asked when
// the music has no beat; and the sound as it comes out of the video
// (decoded with libav): fades, the start point, files in turn.

#include "decoded_animation.h"
#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace varcanza::testing;

namespace {

constexpr int Fps = 25;

// The share of pixels of `frame` within 40 (on every channel) of `colour`.
double ShareOf(const QImage& frame, QRgb colour)
{
    const QImage a = frame.convertToFormat(QImage::Format_RGB32);
    std::int64_t close = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            close += std::abs(qRed(row[x]) - qRed(colour)) <= 40 && std::abs(qGreen(row[x]) - qGreen(colour)) <= 40
                && std::abs(qBlue(row[x]) - qBlue(colour)) <= 40;
    }
    return static_cast<double>(close) / (static_cast<double>(a.width()) * a.height());
}

const QRgb Colours[] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 60, 220), qRgb(230, 220, 40)};

// A probe of the sound: its level from `from` to `to` seconds (root mean
// square, or with hz the strength of that tone) between two bounds.
struct Probe {
    double from, to, hz, atLeast, atMost;
};

} // namespace

Q_DECLARE_METATYPE(Probe)

class MusicShowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList pictures_;

    ToolRun Render(const QStringList& arguments)
    {
        QStringList absolute;
        for (const QString& argument : arguments)
            absolute << (QFileInfo::exists(dir_.filePath(argument)) && !argument.isEmpty() ? dir_.filePath(argument) : argument);
        return RunRender(absolute);
    }
    void Write(const QString& name, const Samples& samples)
    {
        if (!WriteWav(dir_.filePath(name), samples))
            qFatal("cannot write %s", qPrintable(name));
    }

    // The first frame of each reveal: the first that is no longer all the
    // picture held before it.
    static std::vector<int> RevealStarts(const DecodedVideo& video, int pictures)
    {
        std::vector<int> starts;
        int held = 0;
        for (std::size_t k = 0; k < video.frames.size() && held + 1 < pictures; ++k) {
            if (ShareOf(video.frames[k], Colours[held]) < 0.985) {
                starts.push_back(static_cast<int>(k));
                // On to the next picture once the reveal is over.
                while (k < video.frames.size() && ShareOf(video.frames[k], Colours[held + 1]) < 0.985)
                    ++k;
                ++held;
            }
        }
        return starts;
    }

    // Frame k's start, within one frame of a click.
    static bool NearAClick(int k, const std::vector<double>& clicks)
    {
        for (const double click : clicks) {
            if (std::abs(static_cast<double>(k) / Fps - click) <= 1.0 / Fps + 1e-9)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (int i = 0; i < 4; ++i) {
            QImage picture(64, 36, QImage::Format_RGB32);
            picture.fill(Colours[i]);
            const QString name = QStringLiteral("p%1.png").arg(i);
            QVERIFY(picture.save(dir_.filePath(name)));
            pictures_ << name;
        }
        QFile text(dir_.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a sound\n") > 0);
    }

    // beats: the times a beat apart, the tempo on stderr, at the octave
    // --bpm asks for; no times and status 1 for noise and silence; a file
    // that is not sound, named.
    void beatsCommand_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("period"); // 0: no times
        QTest::addColumn<QString>("said");
        QTest::newRow("120 BPM") << "c120.wav" << QStringList{} << 0 << 0.5 << "120.0 BPM\n";
        QTest::newRow("140 BPM") << "c140.wav" << QStringList{} << 0 << 60 / 140.0 << "140.0 BPM\n";
        QTest::newRow("140 BPM, --bpm 70") << "c140.wav" << QStringList{"--bpm", "70"} << 0 << 60 / 70.0 << "70.0 BPM\n";
        QTest::newRow("120 BPM, --bpm 200") << "c120.wav" << QStringList{"--bpm", "200"} << 0 << 0.25 << "240.0 BPM\n";
        QTest::newRow("noise") << "noise.wav" << QStringList{} << 1 << 0.0
                               << "varcanza-render: '" + dir_.filePath("noise.wav") + "': no steady beat found";
        QTest::newRow("silence") << "silence.wav" << QStringList{} << 1 << 0.0 << "': no steady beat found (speech, silence or noise?)\n";
        QTest::newRow("not sound") << "notes.txt" << QStringList{} << 1 << 0.0 << "varcanza-render: '";
        QTest::newRow("a bad --bpm") << "c120.wav" << QStringList{"--bpm", "fast"} << 2 << 0.0
                                     << "varcanza-render: bad value for --bpm: 'fast'; expected beats a minute from 30 to 300";
    }
    void beatsCommand()
    {
        QFETCH(QString, track);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(double, period);
        QFETCH(QString, said);
        Write("c120.wav", Clicks(BeatTimes(120, 10), 10));
        Write("c140.wav", Clicks(BeatTimes(140, 10), 10));
        Write("noise.wav", Noise(10));
        Write("silence.wav", Samples(10 * SoundRate));
        const ToolRun run = Render(QStringList{"beats", track} + options);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith(said) || run.err.endsWith(said), qPrintable(run.err));
        const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
        if (period == 0) {
            QVERIFY(lines.isEmpty());
            return;
        }
        QVERIFY2(lines.size() >= 8.5 / period, qPrintable(run.out));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(std::abs(lines[i].toDouble() - lines[i - 1].toDouble() - period) <= 0.010, qPrintable(lines[i]));
    }

    // beats --json: one object, the tempo and the times as the lines give them.
    void beatsAsJson()
    {
        Write("c120.wav", Clicks(BeatTimes(120, 10), 10));
        const ToolRun lines = Render({"beats", "c120.wav"});
        const ToolRun run = Render({"beats", "c120.wav", "--json"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QJsonParseError error{};
        const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, run.out.constData());
        QCOMPARE(json.keys(), (QStringList{"beats", "bpm", "downbeats", "phrases"}));
        QCOMPARE(json["bpm"].toDouble(), 120.0);
        QStringList times;
        for (const QJsonValue& beat : json["beats"].toArray())
            times << QString::asprintf("%.3f", beat.toDouble());
        QCOMPARE(times, QString::fromUtf8(lines.out).split('\n', Qt::SkipEmptyParts));
    }

    // beats --audio-start: the times count from the start given. Clicks at
    // 0.25 s and every half second after; from 2.1 s the first is at 2.25 s,
    // so every time printed is 0.15 s past a half second.
    void beatsFromAStart()
    {
        Write("late.wav", Clicks(BeatTimes(120, 10, 0.25), 10));
        const ToolRun run = Render({"beats", "late.wav", "--audio-start", "2.1"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 12, qPrintable(run.out));
        QVERIFY2(std::abs(lines[0].toDouble() - 0.15) <= 0.010, qPrintable(lines[0]));
        for (const QString& line : lines) {
            const double past = std::fmod(line.toDouble() - 0.15 + 0.25, 0.5) - 0.25;
            QVERIFY2(std::abs(past) <= 0.010, qPrintable(line));
        }
    }

    // --sync beats: every reveal starts within one frame of a click, on
    // click tracks at three tempos; with --fit-to-audio the video ends with
    // the track, to a frame.
    void revealsOnTheBeat_data()
    {
        QTest::addColumn<double>("bpm");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("frames"); // 0: not fixed
        for (const double bpm : {90.0, 120.0, 128.0})
            QTest::newRow(qPrintable(QStringLiteral("%1 BPM").arg(bpm))) << bpm << QStringList{"--sync", "beats"} << 0;
        QTest::newRow("fitted, 120 BPM") << 120.0 << QStringList{"--sync", "beats", "--fit-to-audio"} << 10 * Fps;
        QTest::newRow("fitted bars, 128 BPM") << 128.0 << QStringList{"--sync", "bars", "--fit-to-audio"} << 10 * Fps;
    }
    void revealsOnTheBeat()
    {
        QFETCH(double, bpm);
        QFETCH(QStringList, arguments);
        QFETCH(int, frames);
        const std::vector<double> clicks = BeatTimes(bpm, 10);
        Write("clicks.wav", Clicks(clicks, 10));
        const ToolRun run = Render(QStringList{"slideshow"} + pictures_
                                   + QStringList{"--size", "64x36", "--fps", QString::number(Fps), "--hold", "1.2",
                                                 "--transition", "0.6", "--effects", "sweep", "--audio", "clicks.wav",
                                                 "-q", "-y", "-o", dir_.filePath("show.mp4")}
                                   + arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(dir_.filePath("show.mp4"));
        if (frames > 0)
            QVERIFY2(std::abs(static_cast<int>(video.frames.size()) - frames) <= 1, qPrintable(QString::number(video.frames.size())));
        const std::vector<int> starts = RevealStarts(video, 4);
        QCOMPARE(starts.size(), std::size_t{3});
        for (const int k : starts)
            QVERIFY2(NearAClick(k, clicks), qPrintable(QStringLiteral("a reveal starts at frame %1").arg(k)));
    }

    // No steady beat: a note, and the show as timed without --sync.
    void noBeatKeepsTheTiming()
    {
        Write("noise.wav", Noise(10));
        const ToolRun run = Render(QStringList{"slideshow"} + pictures_.mid(0, 3)
                                   + QStringList{"--size", "64x36", "--fps", QString::number(Fps), "--hold", "1",
                                                 "--transition", "0.5", "--audio", "noise.wav", "--sync", "beats", "-y",
                                                 "-o", dir_.filePath("noise.mp4")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("note: no steady beat found in the music"), qPrintable(run.err));
        // Three holds of 1 s and two reveals of 0.5 s.
        QCOMPARE(DecodeVideo(dir_.filePath("noise.mp4")).frames.size(), std::size_t{4 * Fps});
    }

    // The sound as it comes out of the video.
    void soundAsAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::vector<Probe>>("probes");
        // A 10-s tone under a 20-s show: heard, then falling over its last
        // second, then silence to the show's end.
        QTest::newRow("music shorter than the show")
            << QStringList{"--hold", "6", "--transition", "1", "--audio", "tone10.wav"}
            << std::vector<Probe>{{2, 8.5, 0, 0.3, 0.4}, {9.6, 9.95, 0, 0.0, 0.15}, {10.1, 19.9, 0, 0, 0.005}};
        // From the source's fifth second, where its tone turns from 440 to 880 Hz.
        QTest::newRow("audio start")
            << QStringList{"--hold", "1", "--transition", "1", "--audio", "changes.wav", "--audio-start", "5"}
            << std::vector<Probe>{{0.1, 1.5, 880, 0.3, 1}, {0.1, 1.5, 440, 0, 0.05}};
        QTest::newRow("two files in turn")
            << QStringList{"--hold", "1.25", "--transition", "1", "--audio", "a440.wav", "--audio", "b880.wav",
                           "--fade-out", "0"}
            << std::vector<Probe>{{0.1, 1.4, 440, 0.3, 1}, {0.1, 1.4, 880, 0, 0.05}, {2.1, 3.4, 880, 0.3, 1},
                                  {2.1, 3.4, 440, 0, 0.05}};
        QTest::newRow("fades in and out")
            << QStringList{"--hold", "2", "--transition", "1", "--audio", "tone10.wav", "--fade-in", "1", "--fade-out", "2"}
            << std::vector<Probe>{{0, 0.25, 0, 0, 0.12}, {1.2, 5.8, 0, 0.3, 0.4}, {7.4, 7.7, 0, 0.02, 0.15}};
        // Two 2-s files crossfaded over half a second: from 1.5 s the first
        // falls as the second rises (each about half its 0.5 amplitude over
        // 1.6 to 1.9 s), and the music ends at 2 + 2 - 0.5 = 3.5 s, in a show
        // of 5.75 s; butt-joined, the first would play whole to 2 s and the
        // second on to 4 s.
        QTest::newRow("two files crossfaded")
            << QStringList{"--hold", "1.25", "--transition", "1", "--audio", "a440.wav", "--audio", "b880.wav",
                           "--fade-out", "0"}
            << std::vector<Probe>{{0.1, 1.4, 440, 0.45, 0.55}, {1.6, 1.9, 440, 0.1, 0.4}, {1.6, 1.9, 880, 0.1, 0.4},
                                  {2.1, 3.4, 880, 0.45, 0.55}, {3.6, 5.7, 0, 0, 0.005}};
    }
    void soundAsAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::vector<Probe>, probes);
        Write("tone10.wav", Tone(10, 440));
        Write("changes.wav", Tone(8, 440, 0.5f, 5.0, 880));
        Write("a440.wav", Tone(2, 440));
        Write("b880.wav", Tone(2, 880));
        const ToolRun run = Render(QStringList{"slideshow"} + pictures_.mid(0, 3)
                                   + QStringList{"--size", "32x18", "--fps", "5", "-q", "-y", "-o", dir_.filePath("sound.mp4")}
                                   // The levels are the files' own: not brought to a loudness.
                                   + arguments + QStringList{"--loudness", "off"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedSound sound = DecodeSound(dir_.filePath("sound.mp4"));
        QVERIFY(!sound.samples.empty());
        for (const Probe& probe : probes) {
            const double level = probe.hz > 0 ? Strength(sound.samples, DecodedSound::Rate, probe.hz, probe.from, probe.to)
                                              : sound.Level(probe.from, probe.to);
            QVERIFY2(level >= probe.atLeast && level <= probe.atMost,
                     qPrintable(QStringLiteral("%1 to %2 s, %3 Hz: %4").arg(probe.from).arg(probe.to).arg(probe.hz).arg(level)));
        }
    }

    // What the sound options refuse, before anything is written.
    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("sync without music") << QStringList{"--sync", "beats"} << 2 << "varcanza-render: --sync needs --audio";
        QTest::newRow("sync of another kind") << QStringList{"--sync", "words", "--audio", "tone10.wav"} << 2
                                              << "varcanza-render: --sync";
        QTest::newRow("a start past the end") << QStringList{"--audio", "tone10.wav", "--audio-start", "12"} << 1
                                              << "varcanza-render: --audio-start 12 is at or past the end of '";
        QTest::newRow("a fade without music") << QStringList{"--fade-in", "1"} << 2 << "varcanza-render: --fade-in needs --audio";
        QTest::newRow("a bad fade") << QStringList{"--audio", "tone10.wav", "--fade-out", "-1"} << 2
                                    << "varcanza-render: bad value for --fade-out";
        QTest::newRow("a second file that is not sound") << QStringList{"--audio", "tone10.wav", "--audio", "notes.txt"}
                                                         << 1 << "varcanza-render: --audio '";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        Write("tone10.wav", Tone(10, 440));
        QFile::remove(dir_.filePath("refused.mp4"));
        const ToolRun run = Render(QStringList{"slideshow"} + pictures_.mid(0, 2)
                                   + QStringList{"--size", "32x18", "--fps", "5", "-q", "-o", dir_.filePath("refused.mp4")}
                                   + arguments);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith(error), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir_.filePath("refused.mp4")));
    }
};

QTEST_MAIN(MusicShowTest)
#include "music_show_test.moc"
