// A slideshow's plan (--plan) against the show it plans, and cuts on beats
// of one's own (--beats FILE): every reveal of the PNG frames starts on the
// frame the plan gives, and on the frame nearest each time listed; the plan
// field by field as JSON and as a table; a show with clips cut on the beat;
// the beat files and options it refuses.

#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace varcanza::testing;

namespace {

const QRgb Colours[] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 60, 220), qRgb(230, 220, 40)};

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether every pixel of `frame` is `colour` exactly (PNG frames are lossless).
bool AllOf(const QImage& frame, QRgb colour)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((row[x] & 0xffffff) != (colour & 0xffffff))
                return false;
        }
    }
    return true;
}

// The frames of a PNG frames folder, in order.
std::vector<QImage> Frames(const QString& folder)
{
    std::vector<QImage> frames;
    const QStringList names = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        frames.push_back(QImage(QDir(folder).filePath(name)));
    return frames;
}

// Where each reveal starts and ends in frames of flat pictures shown in
// turn: the first frame after a hold that is not all the picture held, and
// the first after it that is all the next picture.
struct Cut {
    int revealStart, holdStart;
};
std::vector<Cut> Cuts(const std::vector<QImage>& frames, int pictures)
{
    std::vector<Cut> cuts;
    int k = 0;
    for (int i = 0; i + 1 < pictures; ++i) {
        while (k < static_cast<int>(frames.size()) && AllOf(frames[static_cast<std::size_t>(k)], Colours[i]))
            ++k;
        const int start = k;
        while (k < static_cast<int>(frames.size()) && !AllOf(frames[static_cast<std::size_t>(k)], Colours[i + 1]))
            ++k;
        cuts.push_back({start, k});
    }
    return cuts;
}

double Number(const QJsonValue& value) { return value.toDouble(std::nan("")); }

// What these tests read from a show's document (--plan): its length,
// frames, rate and the beats it was cut on, and each slide's source, kind,
// effect, focus and caption (null for none) beside its times and beat in
// the plan, slide by slide.
QJsonObject PlanView(const QJsonObject& document)
{
    const QJsonObject plan = document["plan"].toObject();
    const QJsonArray planned = plan["slides"].toArray(), slides = document["slides"].toArray();
    QJsonArray view;
    for (qsizetype i = 0; i < slides.size(); ++i) {
        const QJsonObject slide = slides[i].toObject(), times = planned[i].toObject();
        view.append(QJsonObject{{"source", slide["source"]},
                                {"kind", slide["kind"]},
                                {"effect", slide["effect"]},
                                {"focus", slide["focus"]},
                                {"caption", slide["caption"].toString().isEmpty() ? QJsonValue() : slide["caption"]},
                                {"start", times["start"]},
                                {"hold", times["hold"]},
                                {"transition", times["transition"]},
                                {"beat", times["beat"]}});
    }
    return {{"length", plan["length"]},
            {"frames", plan["frames"]},
            {"fps", document["output"].toObject()["fps"]},
            {"beats", plan["beats"]},
            {"slides", view}};
}

// The step of the onset strength the music's beats are fitted on (256
// samples at 44.1 kHz): a beat lies within one of its click.
constexpr double Hop = 256.0 / 44100.0;

} // namespace

class ShowPlanTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList pictures_;

    ToolRun Show(const QStringList& arguments) { return RunSlideshow(arguments, dir_.path()); }

    // The plan of a show as JSON, which must be printed without a word on stderr.
    QJsonObject Plan(const QStringList& arguments)
    {
        const ToolRun run = Show(arguments + QStringList{"--plan"});
        if (run.exitCode != 0 || !run.err.isEmpty())
            qWarning("%s", qPrintable(run.err));
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(run.out, &error);
        if (error.error != QJsonParseError::NoError)
            qWarning("not JSON (%s): %s", qPrintable(error.errorString()), run.out.constData());
        return PlanView(json.object());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (int i = 0; i < 4; ++i) {
            QImage picture(48, 27, QImage::Format_RGB32);
            picture.fill(Colours[i]);
            const QString name = QStringLiteral("p%1.png").arg(i);
            QVERIFY(picture.save(dir_.filePath(name)));
            pictures_ << name;
        }
    }

    // The plan and the show agree to the frame: each reveal starts on the
    // frame of its plan's start, and the next picture is whole from the
    // frame of its start and transition; with beats of one's own, each cut
    // is on the frame nearest the time listed for it, however uneven.
    void planMatchesTheFrames_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QByteArray>("beats");      // a --beats file, or none
        QTest::addColumn<std::vector<int>>("cuts"); // the frame of each reveal's start, from the file's times
        const QStringList timed{"--hold", "0.44", "--transition", "0.32"};
        QTest::newRow("timed") << timed << "25" << QByteArray() << std::vector<int>{};
        QTest::newRow("29.97 fps") << timed << "30000/1001" << QByteArray() << std::vector<int>{};
        // Uneven times, as a hand would edit them: 0.6, 1.4, 2.56, the end on 3.2 s.
        const QByteArray uneven = "# cut here\n0.600\n1.400\n\n2.560\n3.200\n";
        const QStringList short_{"--hold", "0.3", "--transition", "0.2"};
        QTest::newRow("beats of one's own") << short_ << "25" << uneven << std::vector<int>{15, 35, 64};
        QTest::newRow("beats of one's own, 30 fps") << short_ << "30" << uneven << std::vector<int>{18, 42, 77};
        // Bars of four from the first time: every fourth time listed.
        QByteArray steady;
        for (int k = 0; k < 20; ++k)
            steady += QByteArray::number(0.25 + 0.3 * k, 'f', 3) + "\n";
        QTest::newRow("bars of one's own") << QStringList{"--hold", "0.5", "--transition", "0.3", "--sync", "bars"} << "25"
                                           << steady << std::vector<int>{6, 36, 66};
    }
    void planMatchesTheFrames()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fps);
        QFETCH(QByteArray, beats);
        QFETCH(std::vector<int>, cuts);
        QStringList show = pictures_ + QStringList{"--size", "48x27", "--fps", fps, "--effects", "sweep"} + arguments;
        if (!beats.isEmpty()) {
            QVERIFY(Write(dir_.filePath("beats.txt"), beats));
            show << "--beats" << "beats.txt";
        }
        const QJsonObject plan = Plan(show);
        const QJsonArray slides = plan["slides"].toArray();
        QCOMPARE(slides.size(), 4);

        QDir(dir_.filePath("frames")).removeRecursively();
        const ToolRun run = Show(show + QStringList{"-q", "-o", "frames/"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = Frames(dir_.filePath("frames"));
        QCOMPARE(static_cast<qint64>(frames.size()), plan["frames"].toInteger());
        const double rate = plan["fps"].isString() ? 30000.0 / 1001.0 : Number(plan["fps"]);
        QCOMPARE(plan["fps"].isString() ? plan["fps"].toString() : QString::number(Number(plan["fps"])), fps);
        QCOMPARE(std::llround(Number(plan["length"]) * rate), plan["frames"].toInteger());
        const std::vector<Cut> found = Cuts(frames, 4);
        for (int i = 1; i < 4; ++i) {
            const QJsonObject slide = slides[i].toObject();
            const double start = Number(slide["start"]);
            const Cut& cut = found[static_cast<std::size_t>(i - 1)];
            QCOMPARE(cut.revealStart, static_cast<int>(std::llround(start * rate)));
            QCOMPARE(cut.holdStart, static_cast<int>(std::llround((start + Number(slide["transition"])) * rate)));
            if (!cuts.empty())
                QCOMPARE(cut.revealStart, cuts[static_cast<std::size_t>(i - 1)]);
        }
    }

    // The plan of three pictures cut on a click track's beats, field by
    // field: 120 a minute, hold 1.2 s and reveal 0.6 s: turns of 2 and 4
    // beats, and 4 again to end the show on a beat.
    void planOnTheBeat()
    {
        const std::vector<double> clicks = BeatTimes(120, 10);
        QVERIFY(WriteWav(dir_.filePath("clicks.wav"), Clicks(clicks, 10)));
        const QJsonObject plan = Plan(pictures_.mid(0, 3)
                                      + QStringList{"--size", "48x27", "--fps", "25", "--hold", "1.2", "--transition", "0.6",
                                                    "--effects", "sweep,by-columns", "--audio", "clicks.wav", "--sync", "beats"});
        QCOMPARE(Number(plan["length"]), 5.0);
        QCOMPARE(plan["frames"].toInteger(), 125);
        QCOMPARE(Number(plan["fps"]), 25.0);
        const QJsonArray beats = plan["beats"].toArray();
        QVERIFY2(beats.size() >= 9, qPrintable(QString::number(beats.size())));
        for (const QJsonValue& beat : beats) {
            double off = 1;
            for (const double click : clicks)
                off = std::min(off, std::abs(click - Number(beat)));
            QVERIFY2(off <= Hop, qPrintable(QString::number(Number(beat))));
        }
        const QJsonArray slides = plan["slides"].toArray();
        QCOMPARE(slides.size(), 3);
        struct Expected {
            double start, hold, transition;
        };
        const Expected expected[] = {{0, 1.0, 0}, {1.0, 1.4, 0.6}, {3.0, 1.4, 0.6}};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject slide = slides[i].toObject();
            QCOMPARE(slide["source"].toString(), QDir(dir_.path()).absoluteFilePath(pictures_[i]));
            QCOMPARE(slide["kind"].toString(), "picture");
            QCOMPARE(Number(slide["start"]), expected[i].start);
            QCOMPARE(Number(slide["hold"]), expected[i].hold);
            QCOMPARE(Number(slide["transition"]), expected[i].transition);
            QVERIFY(slide["focus"].isNull());
            QVERIFY(slide["caption"].isNull());
            if (i == 0) {
                QVERIFY(slide["effect"].isNull());
                QVERIFY(slide["beat"].isNull());
                continue;
            }
            QCOMPARE(slide["effect"].toString(), "sweep,by-columns");
            const int beat = slide["beat"].toInt(-1);
            QVERIFY(beat >= 0 && beat < beats.size());
            QVERIFY2(std::abs(Number(beats[beat]) - expected[i].start) <= Hop, qPrintable(QString::number(beat)));
        }

        // --bpm moves the beats to the octave nearest it: at 60 a minute
        // every other click, and the turns grow to whole beats of it.
        const QJsonObject slow = Plan(pictures_.mid(0, 3)
                                      + QStringList{"--size", "48x27", "--fps", "25", "--hold", "1.2", "--transition", "0.6",
                                                    "--audio", "clicks.wav", "--sync", "beats", "--bpm", "60"});
        const QJsonArray slowBeats = slow["beats"].toArray();
        QVERIFY(slowBeats.size() >= 5);
        for (int k = 1; k < slowBeats.size(); ++k)
            QVERIFY2(std::abs(Number(slowBeats[k]) - Number(slowBeats[k - 1]) - 1.0) <= 2 * Hop, qPrintable(QString::number(k)));
    }

    // A list's captions, effects and holds, and a picture with no beat: the
    // plan says them as the list does; JSON's special characters are escaped.
    void planOfAList()
    {
        QVERIFY(Write(dir_.filePath("show.txt"),
                      "# summer\n"
                      "p0.png caption=Sardinia, \"August\" \\ 2026\n"
                      "p1.png effect=interlace,passes=3,by-columns hold=2\n"
                      "p2.png hold=1.5 caption=Sunset\n"));
        const QJsonObject plan
            = Plan({"--list", "show.txt", "--size", "48x27", "--fps", "10", "--hold", "1", "--transition", "0.5"});
        QCOMPARE(Number(plan["length"]), 1 + 0.5 + 2 + 0.5 + 1.5);
        QCOMPARE(plan["frames"].toInteger(), 55);
        QVERIFY(plan["beats"].toArray().isEmpty());
        const QJsonArray slides = plan["slides"].toArray();
        QCOMPARE(slides.size(), 3);
        const QJsonObject first = slides[0].toObject(), second = slides[1].toObject(), third = slides[2].toObject();
        QCOMPARE(QFileInfo(first["source"].toString()).canonicalFilePath(), QFileInfo(dir_.filePath("p0.png")).canonicalFilePath());
        QCOMPARE(first["caption"].toString(), "Sardinia, \"August\" \\ 2026");
        QCOMPARE(Number(first["hold"]), 1.0);
        QCOMPARE(second["effect"].toString(), "interlace,passes=3,by-columns");
        QCOMPARE(Number(second["start"]), 1.0);
        QCOMPARE(Number(second["hold"]), 2.0);
        QVERIFY(second["caption"].isNull());
        QVERIFY(second["beat"].isNull());
        // The second reveal is the demonstration's second run: the curtain from the top and bottom.
        QCOMPARE(third["effect"].toString(), "curtain,from-top-bottom");
        QCOMPARE(Number(third["start"]), 3.5);
        QCOMPARE(Number(third["transition"]), 0.5);
        QCOMPARE(third["caption"].toString(), "Sunset");

        // The same plan as a table: a line a slide under a heading, each
        // column starting where its heading does.
        const ToolRun run = Show({"--list", "show.txt", "--size", "48x27", "--fps", "10", "--hold", "1", "--transition",
                                  "0.5", "--plan=text"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "length 5.5 s, 55 frames at 10 fps");
        const qsizetype effect = lines[1].indexOf("effect"), caption = lines[1].indexOf("caption");
        QVERIFY(effect > 0 && caption > effect);
        QCOMPARE(lines[3].indexOf("interlace,passes=3,by-columns"), effect);
        QCOMPARE(lines[4].indexOf("Sunset"), caption);
        QCOMPARE(lines[2].indexOf("Sardinia"), caption);
        // Numbers end where their heading does.
        QCOMPARE(lines[4].indexOf("3.5") + 3, lines[1].indexOf("start") + 5);
    }

    // A plan opens no output: the file named by -o is neither made nor
    // touched, and needs no -y; PNG frames' folder is not made.
    void planTouchesNothing()
    {
        QVERIFY(Write(dir_.filePath("kept.mp4"), "not a video yet"));
        const QStringList show = pictures_.mid(0, 2) + QStringList{"--size", "48x27"};
        for (const char* out : {"kept.mp4", "new.mp4", "new-frames/", "%04d.png"}) {
            const ToolRun run = Show(show + QStringList{"-o", out, "--plan"});
            QVERIFY2(run.exitCode == 0, qPrintable(QString(out) + ": " + run.err));
            QVERIFY(QJsonDocument::fromJson(run.out).isObject());
        }
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).filter(QRegularExpression("^new|^0")),
                 QStringList());
        QFile kept(dir_.filePath("kept.mp4"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a video yet"));
    }

    // A clip in a show cut on the beat ends on the last beat before its own
    // end (and plays at least one transition); its frames run to there.
    void clipOnTheBeat_data()
    {
        QTest::addColumn<QByteArray>("beats");
        QTest::addColumn<double>("outStart"); // when the reveal out of the clip starts
        QTest::addColumn<double>("clipHold");
        // The clip comes in at 1.0 s; played from 1.3 s it lasts to 3.3 s: the
        // last beat before is 2.4, though 3.35 is nearer.
        QTest::newRow("the last beat before its end") << QByteArray("1.0\n2.0\n2.4\n3.35\n4.0\n4.6\n5.2\n") << 2.4 << 1.1;
        // No beat before its end but the one a transition after its start: that one.
        QTest::newRow("at least a transition") << QByteArray("1.0\n1.4\n4.0\n5.0\n") << 4.0 << 2.7;
    }
    void clipOnTheBeat()
    {
        QFETCH(QByteArray, beats);
        QFETCH(double, outStart);
        QFETCH(double, clipHold);
        QVERIFY(Write(dir_.filePath("clip-beats.txt"), beats));
        if (!QFile::exists(dir_.filePath("clip.mp4"))) {
            const QProcess::ExitStatus ok = QProcess::NormalExit;
            QProcess ffmpeg;
            ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=white:s=48x28:r=10:d=2",
                                    "-c:v", "libx264", "-pix_fmt", "yuv420p", dir_.filePath("clip.mp4")});
            QVERIFY(ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == ok && ffmpeg.exitCode() == 0);
        }
        const QStringList show{"p0.png", "clip.mp4", "p1.png", "--size", "48x27", "--fps", "10", "--hold", "1",
                               "--transition", "0.3", "--beats", "clip-beats.txt"};
        const QJsonObject plan = Plan(show);
        const QJsonArray slides = plan["slides"].toArray();
        QCOMPARE(slides.size(), 3);
        const QJsonObject clip = slides[1].toObject();
        QCOMPARE(clip["kind"].toString(), "clip");
        QCOMPARE(Number(clip["start"]), 1.0);
        QCOMPARE(Number(clip["hold"]), clipHold);
        QCOMPARE(Number(slides[2].toObject()["start"]), outStart);
        QCOMPARE(slides[2].toObject()["beat"].toInt(-1) >= 0, true);

        // The show itself: written, as long as its plan.
        QDir(dir_.filePath("clip-frames")).removeRecursively();
        const ToolRun run = Show(show + QStringList{"-q", "-o", "clip-frames/"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = Frames(dir_.filePath("clip-frames"));
        QCOMPARE(static_cast<qint64>(frames.size()), plan["frames"].toInteger());
        // The clip's white until the reveal out, and none of the next picture before it.
        const int out = static_cast<int>(std::llround(outStart * 10));
        QVERIFY(!AllOf(frames[static_cast<std::size_t>(out)], qRgb(255, 255, 255)));
        for (int k = 13; k < out; ++k) {
            const QRgb pixel = frames[static_cast<std::size_t>(k)].pixel(24, 13);
            QVERIFY2(qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200, qPrintable(QString::number(k)));
        }
    }

    // A bad beat file is an argument's mistake (status 2) named with its
    // line; comments and blank lines are allowed.
    void beatFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // after "varcanza-render: --beats 'beats.txt': "
        QTest::newRow("comments and blank lines") << QByteArray("# mine\n\n  0.5  \n1.0\r\n# end\n1.5") << 0 << QString();
        QTest::newRow("not a number") << QByteArray("0.5\n1.0\nsoon\n") << 2
                                      << "line 3: 'soon' is not a time in seconds, such as 12.345";
        QTest::newRow("falling, counting comments") << QByteArray("# a\n1.0\n\n0.5\n") << 2
                                                    << "line 4: 0.500 does not come after 1.000 (line 2): the times must rise";
        QTest::newRow("twice") << QByteArray("1.0\n1.0\n") << 2 << "line 2: 1.000 does not come after 1.000 (line 1)";
        QTest::newRow("negative") << QByteArray("-0.5\n1.0\n") << 2 << "line 1: -0.500 is not a time from 0 to 86400 seconds";
        QTest::newRow("infinite") << QByteArray("0.5\ninf\n") << 2 << "line 2: 'inf' is not a time";
        QTest::newRow("not a number at all") << QByteArray("nan\n1\n") << 2 << "line 1: 'nan' is not a time";
        QTest::newRow("a day on") << QByteArray("1\n86400.5\n") << 2 << "line 2: 86400.500 is not a time from 0 to 86400";
        QTest::newRow("one time") << QByteArray("# one\n2.0\n") << 2 << "at least two times are needed, one a line";
        QTest::newRow("empty") << QByteArray() << 2 << "at least two times are needed";
    }
    void beatFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QFETCH(QString, error);
        QVERIFY(Write(dir_.filePath("beats.txt"), text));
        const ToolRun run = Show(pictures_.mid(0, 3)
                                 + QStringList{"--size", "48x27", "--hold", "0.2", "--transition", "0.2", "--beats",
                                               "beats.txt", "--plan"});
        QCOMPARE(run.exitCode, status);
        if (status == 0) {
            // The times read, and the beat before them at their interval, which the first picture's turn ends on.
            const QJsonObject plan = PlanView(QJsonDocument::fromJson(run.out).object());
            QCOMPARE(plan["beats"].toArray(), (QJsonArray{0, 0.5, 1.0, 1.5}));
            QCOMPARE(plan["slides"].toArray()[1].toObject()["beat"].toInt(), 1);
            return;
        }
        QVERIFY(run.out.isEmpty());
        const QString said = "varcanza-render: --beats 'beats.txt': " + error;
        QVERIFY2(run.err.startsWith(said), qPrintable(run.err));
    }

    // The options around beats and plans that are refused, with status 2.
    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("a missing beat file") << QStringList{"--beats", "none.txt", "--plan"}
                                             << "--beats 'none.txt': no such file";
        QTest::newRow("a folder as a beat file") << QStringList{"--beats", ".", "--plan"} << "--beats '.': not a regular file";
        QTest::newRow("--bpm without --sync") << QStringList{"--audio", "clicks.wav", "--bpm", "70", "-o", "x.mp4"}
                                              << "--bpm needs --sync";
        QTest::newRow("--bpm with --beats") << QStringList{"--beats", "two.txt", "--bpm", "70", "--plan"}
                                            << "--bpm sets the tempo of the beats found in the music";
        QTest::newRow("--bpm out of range") << QStringList{"--audio", "clicks.wav", "--sync", "beats", "--bpm", "20", "--plan"}
                                            << "bad value for --bpm: '20'; expected beats a minute from 30 to 300";
        QTest::newRow("a plan of another kind") << QStringList{"--plan=xml"} << "bad value for --plan: 'xml'";
        QTest::newRow("a plan and a video on stdout") << QStringList{"--plan", "-o", "-"}
                                                      << "--plan prints the plan on standard output";
        QTest::newRow("no output and no plan") << QStringList{} << "--out is required";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QVERIFY(Write(dir_.filePath("two.txt"), "1\n2\n"));
        QVERIFY(WriteWav(dir_.filePath("clicks.wav"), Clicks(BeatTimes(120, 4), 4)));
        const ToolRun run = Show(pictures_.mid(0, 2) + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("varcanza-render: " + error), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir_.filePath("x.mp4")));
    }

    // A list's hold in beats counts the beats listed: at one every half
    // second, hold=8b keeps the first picture 8 x 0.5 = 4 s, and the second's
    // hold of 1 s and reveal of 0.5 s make a turn of 3 beats, to 5.5 s. Read
    // as seconds, the first reveal would wait until 8 s.
    void holdInBeatsOfAList()
    {
        QByteArray beats;
        for (int k = 0; k <= 40; ++k)
            beats += QByteArray::number(0.5 * k, 'f', 1) + "\n";
        QVERIFY(Write(dir_.filePath("half-seconds.txt"), beats));
        QVERIFY(Write(dir_.filePath("beats-list.txt"), "p0.png hold=8b\np1.png hold=1\np2.png\n"));
        const QJsonObject plan = Plan({"--list", "beats-list.txt", "--size", "48x27", "--fps", "10", "--hold", "1",
                                       "--transition", "0.5", "--sync", "beats", "--beats", "half-seconds.txt"});
        const QJsonArray slides = plan["slides"].toArray();
        QCOMPARE(slides.size(), 3);
        QCOMPARE(Number(slides[1].toObject()["start"]), 4.0);
        QCOMPARE(Number(slides[2].toObject()["start"]), 5.5);
    }
};

QTEST_MAIN(ShowPlanTest)
#include "show_plan_test.moc"
