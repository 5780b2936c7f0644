// A show true to its music, on a song made here whose bars and phrases are
// known: a kick on the one, hi-hats on the other beats, a chord struck on
// each bar that changes every eight bars, three beats of upbeat before the
// first bar, and a last chord that stops dead before a few seconds of
// silence. The bars and phrases found in process (FindBeats) and by
// `beats --json`; the plan of a show cut on bars, on phrases, and fitted to
// the music (--fit-to-music, --loop-pictures); the loudness of the video's
// sound (--loudness) as ffmpeg's EBU R128 meter measures it.

#include "beat_tracker.h"
#include "storyboard.h"
#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>
#include <vector>

using namespace varcanza::testing;

namespace {

// The analysis' step: 256 samples at 44.1 kHz.
constexpr double Hop = 256.0 / 44100.0;
constexpr double Beat = 0.5; // 120 beats a minute
constexpr double Bar = 4 * Beat;
constexpr int Upbeat = 3;    // beats before the first bar
constexpr int PhraseBars = 8;
constexpr int Phrases = 4;
constexpr double Start = 0.3; // the first (upbeat) beat
constexpr double FirstBar = Start + Upbeat * Beat;
constexpr double LastChord = FirstBar + Phrases * PhraseBars * Bar; // struck on the bar after the last phrase
constexpr double MusicEnd = LastChord + 2.0;                       // where it stops dead
constexpr double Silence = 3.0;                                      // after it, in the file
constexpr int Fps = 25;

// Each phrase's chord: no two share a note.
const std::vector<std::vector<double>> Chords = {
    {261.63, 329.63, 392.00}, // C
    {369.99, 466.16, 277.18}, // F#
    {415.30, 523.25, 311.13}, // Ab
    {293.66, 369.99, 440.00}, // D
};

void AddKick(Samples& samples, double at, float level)
{
    const auto start = static_cast<std::size_t>(std::llround(at * SoundRate));
    double phase = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.3 * SoundRate) && start + i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        phase += 2 * M_PI * (45 + 40 * std::exp(-t / 0.03)) / SoundRate;
        samples[start + i] += level * static_cast<float>(std::sin(phase) * std::exp(-t / 0.08));
    }
}

void AddHat(Samples& samples, double at, float level, std::mt19937& random)
{
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const auto start = static_cast<std::size_t>(std::llround(at * SoundRate));
    float last = 0, before = 0, hissed = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.06 * SoundRate) && start + i < samples.size(); ++i) {
        const float white = noise(random);
        // The difference of white noise (its highs), its very top smoothed
        // away as a cymbal's is (most of it from 5 to 15 kHz).
        const float high = white - last;
        const float hiss = 0.25f * (high + 2 * before + hissed);
        hissed = before;
        before = high;
        last = white;
        samples[start + i] += level * hiss * static_cast<float>(std::exp(-static_cast<double>(i) / SoundRate / 0.015));
    }
}

// A chord from `at` for `seconds`, dying away slowly; `release` seconds of fall at its end.
void AddChord(Samples& samples, double at, double seconds, const std::vector<double>& notes, float level)
{
    const auto start = static_cast<std::size_t>(std::llround(at * SoundRate));
    const auto length = static_cast<std::size_t>(std::llround(seconds * SoundRate));
    const double release = 0.005 * SoundRate;
    for (std::size_t i = 0; i < length && start + i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / SoundRate;
        const double left = static_cast<double>(length - i);
        const double envelope = std::exp(-t / 3.0) * std::min(1.0, left / release) * std::min(1.0, t / 0.002);
        double sum = 0;
        for (const double hz : notes)
            sum += std::sin(2 * M_PI * hz * t);
        samples[start + i] += level * static_cast<float>(envelope * sum);
    }
}

// The song, at `level` (1: its loudest near full scale).
Samples BarSong(float level = 1.0f)
{
    Samples samples(static_cast<std::size_t>((MusicEnd + Silence) * SoundRate));
    std::mt19937 random(7);
    for (int k = 0; k < Upbeat; ++k)
        AddHat(samples, Start + k * Beat, 0.3f, random);
    for (int bar = 0; bar < Phrases * PhraseBars; ++bar) {
        const double one = FirstBar + bar * Bar;
        AddKick(samples, one, 0.6f);
        AddChord(samples, one, Bar, Chords[static_cast<std::size_t>(bar / PhraseBars)], 0.08f);
        for (int beat = 1; beat < 4; ++beat)
            AddHat(samples, one + beat * Beat, 0.3f, random);
    }
    AddKick(samples, LastChord, 0.6f);
    AddChord(samples, LastChord, MusicEnd - LastChord, Chords[0], 0.08f);
    for (float& sample : samples)
        sample *= level;
    return samples;
}

std::vector<double> TrueDownbeats()
{
    std::vector<double> times;
    for (int bar = 0; bar < Phrases * PhraseBars; ++bar)
        times.push_back(FirstBar + bar * Bar);
    return times;
}

std::vector<double> TruePhrases()
{
    std::vector<double> times;
    for (int phrase = 0; phrase < Phrases; ++phrase)
        times.push_back(FirstBar + phrase * PhraseBars * Bar);
    return times;
}

// The distance from `time` to the nearest of `times`.
double Off(const std::vector<double>& times, double time)
{
    double best = 1e9;
    for (const double t : times)
        best = std::min(best, std::abs(t - time));
    return best;
}

std::vector<double> Numbers(const QJsonArray& array, const char* key = nullptr)
{
    std::vector<double> numbers;
    for (const QJsonValue& value : array)
        numbers.push_back(key ? value.toObject().value(QLatin1String(key)).toDouble() : value.toDouble());
    return numbers;
}

// What ffmpeg's EBU R128 meter says of a file's sound (from `from` seconds, for `seconds` if above 0).
struct Measured {
    double integrated = 0;
    double truePeak = 0;
    bool ok = false;
};

Measured MeasureWithFfmpeg(const QString& path, double from = 0, double seconds = 0)
{
    QStringList arguments{"-nostdin", "-nostats", "-hide_banner"};
    if (from > 0)
        arguments << "-ss" << QString::number(from);
    if (seconds > 0)
        arguments << "-t" << QString::number(seconds);
    arguments << "-i" << path << "-vn" << "-af" << "ebur128=peak=true" << "-f" << "null" << "-";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    if (!ffmpeg.waitForFinished(120'000) || ffmpeg.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(ffmpeg.readAllStandardError());
    const qsizetype summary = text.lastIndexOf("Summary:");
    const auto number = [&](const char* pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(text, summary);
        return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
    };
    Measured measured{number(R"(I:\s+(-?[\d.]+) LUFS)"), number(R"(Peak:\s+(-?[\d.]+) dBFS)"), summary >= 0};
    measured.ok = measured.ok && std::isfinite(measured.integrated) && std::isfinite(measured.truePeak);
    return measured;
}

} // namespace

class MusicFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QStringList pictures_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The plan of a slideshow of `count` pictures on the song with `options`.
    QJsonObject Plan(const QStringList& options, int count = 12)
    {
        QStringList arguments{"slideshow"};
        for (int i = 0; i < count; ++i)
            arguments << Path(pictures_[i % pictures_.size()]);
        arguments << "--audio" << Path("song.wav") << "--plan" << options;
        const ToolRun run = RunRender(arguments);
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.err));
        // The plan printed with the show's document: what the show came to.
        return QJsonDocument::fromJson(run.out).object().value("plan").toObject();
    }

    static std::vector<double> Reveals(const QJsonObject& plan)
    {
        std::vector<double> starts;
        const QJsonArray slides = plan.value("slides").toArray();
        for (qsizetype i = 1; i < slides.size(); ++i)
            starts.push_back(slides[i].toObject().value("start").toDouble());
        return starts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(WriteWav(Path("song.wav"), BarSong()));
        for (int i = 0; i < 3; ++i) {
            QImage picture(64, 36, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 120, 200, 220));
            const QString name = QStringLiteral("p%1.png").arg(i);
            QVERIFY(picture.save(Path(name)));
            pictures_ << name;
        }
    }

    // The bars and phrases, in process: every downbeat within one step of
    // the analysis of its kick, none else, the upbeat left out; each phrase
    // within a bar of where the chord changes; the music's end where its
    // last chord stops, not the file's.
    void barsAndPhrasesFound()
    {
        using namespace varcanza::render;
        SoundPlan song;
        song.tracks = {Path("song.wav").toStdString()};
        const BeatAnalysis found = FindBeats(song);
        QVERIFY(found.steady);
        std::vector<double> downbeats;
        for (const varcanza::MarkedBeat& downbeat : found.form.downbeats)
            downbeats.push_back(downbeat.time);
        const std::vector<double> expected = TrueDownbeats();
        for (const double bar : expected)
            QVERIFY2(Off(downbeats, bar) <= Hop, qPrintable(QStringLiteral("no downbeat near %1 s").arg(bar)));
        for (const double downbeat : downbeats) {
            if (downbeat < LastChord - Hop)
                QVERIFY2(Off(expected, downbeat) <= Hop, qPrintable(QStringLiteral("a downbeat at %1 s").arg(downbeat)));
        }
        // The kick stands out: each downbeat clearly more than the bar's other beats.
        for (const varcanza::MarkedBeat& downbeat : found.form.downbeats) {
            if (downbeat.time < LastChord - Hop)
                QVERIFY2(downbeat.strength > 0.6, qPrintable(QString::number(downbeat.strength)));
        }

        std::vector<double> phrases;
        for (const varcanza::MarkedBeat& phrase : found.form.phrases) {
            if (phrase.time < LastChord - Bar)
                phrases.push_back(phrase.time);
        }
        const std::vector<double> changes = TruePhrases();
        QString listed;
        for (const varcanza::MarkedBeat& phrase : found.form.phrases)
            listed += QStringLiteral(" %1 (%2)").arg(phrase.time).arg(phrase.strength);
        QVERIFY2(phrases.size() == changes.size(), qPrintable("phrases at" + listed));
        for (std::size_t i = 0; i < changes.size(); ++i)
            QVERIFY2(std::abs(phrases[i] - changes[i]) <= Bar,
                     qPrintable(QStringLiteral("phrase %1 at %2 s, the chord changes at %3 s").arg(i).arg(phrases[i]).arg(changes[i])));
        QCOMPARE(found.form.phrases.front().strength, 1.0);

        QVERIFY2(std::abs(found.end - MusicEnd) <= 1.0 / Fps, qPrintable(QString::number(found.end)));
        QVERIFY(found.seconds > MusicEnd + Silence - 0.1);
    }

    // beats --json: the downbeats and phrases, each with its strength.
    void beatsJson()
    {
        const ToolRun run = RunRender({"beats", Path("song.wav"), "--json"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        const std::vector<double> downbeats = Numbers(json.value("downbeats").toArray(), "time");
        const std::vector<double> strengths = Numbers(json.value("downbeats").toArray(), "strength");
        QVERIFY(downbeats.size() >= TrueDownbeats().size());
        for (const double bar : TrueDownbeats())
            QVERIFY(Off(downbeats, bar) <= Hop + 0.001);
        for (const double strength : strengths)
            QVERIFY(strength > 0 && strength <= 1);
        const std::vector<double> phrases = Numbers(json.value("phrases").toArray(), "time");
        QVERIFY(phrases.size() >= TruePhrases().size());
        for (const double change : TruePhrases())
            QVERIFY(Off(phrases, change) <= Bar);
    }

    // --sync bars: pictures a bar apart change on every downbeat, in turn
    // (not every fourth beat counted from the upbeat); the plan lists the
    // bars and phrases.
    void cutOnEveryDownbeat()
    {
        const QJsonObject plan = Plan({"--sync", "bars", "--hold", "1", "--transition", "1", "--fps", "25"});
        const std::vector<double> reveals = Reveals(plan);
        QCOMPARE(reveals.size(), std::size_t{11});
        const std::vector<double> bars = TrueDownbeats();
        for (std::size_t i = 0; i < reveals.size(); ++i)
            QVERIFY2(std::abs(reveals[i] - bars[i]) <= 1.0 / Fps,
                     qPrintable(QStringLiteral("reveal %1 at %2 s, bar %1 at %3 s").arg(i).arg(reveals[i]).arg(bars[i])));
        const std::vector<double> listed = Numbers(plan.value("downbeats").toArray());
        QVERIFY(!listed.empty());
        for (const double downbeat : listed)
            QVERIFY(Off(bars, downbeat) <= Hop + 0.001 || downbeat > LastChord - Hop);
        QVERIFY(!plan.value("phrases").toArray().isEmpty());
    }

    // --sync phrases: a new picture on each phrase after the first, the others on bars between.
    void newPictureOnEachPhrase()
    {
        const QJsonObject plan = Plan({"--sync", "phrases", "--hold", "5", "--transition", "1", "--fps", "25"});
        const std::vector<double> reveals = Reveals(plan);
        QVERIFY(!reveals.empty());
        // The first phrase is the first picture's; each later one brings in a picture.
        const double end = plan.value("length").toDouble();
        const std::vector<double> phrases = TruePhrases();
        const std::vector<double> later(phrases.begin() + 1, phrases.end());
        for (const double change : later) {
            if (change + 1 < end)
                QVERIFY2(Off(reveals, change) <= 1.0 / Fps, qPrintable(QStringLiteral("no reveal on the phrase at %1 s").arg(change)));
        }
        for (const double reveal : reveals)
            QVERIFY2(Off(TrueDownbeats(), reveal) <= 1.0 / Fps, qPrintable(QStringLiteral("a reveal off the bars at %1 s").arg(reveal)));
        // On bars alone, the same show does not start a picture on each phrase.
        const std::vector<double> onBars = Reveals(Plan({"--sync", "bars", "--hold", "5", "--transition", "1", "--fps", "25"}));
        bool missed = false;
        for (const double change : later)
            missed = missed || (change + 1 < end && Off(onBars, change) > 1.0 / Fps);
        QVERIFY(missed);
    }

    // --fit-to-music: the show ends where the last chord stops (not with the
    // file's silence), its last reveal on the last phrase; --loop-pictures
    // shows the pictures again to fill the song.
    void endsWithTheMusic()
    {
        const QJsonObject plan = Plan({"--fit-to-music", "--transition", "1", "--fps", "25"}, 6);
        QVERIFY2(std::abs(plan.value("length").toDouble() - MusicEnd) <= 1.0 / Fps,
                 qPrintable(QString::number(plan.value("length").toDouble())));
        const std::vector<double> reveals = Reveals(plan);
        QCOMPARE(reveals.size(), std::size_t{5});
        QVERIFY2(std::abs(reveals.back() - TruePhrases().back()) <= 1.0 / Fps, qPrintable(QString::number(reveals.back())));
        for (const double reveal : reveals)
            QVERIFY(Off(TrueDownbeats(), reveal) <= 1.0 / Fps);

        // Without it, the show lasts as its holds ask.
        const QJsonObject asked = Plan({"--sync", "bars", "--transition", "1", "--fps", "25"}, 6);
        QVERIFY(asked.value("length").toDouble() < MusicEnd - 10);

        // Two pictures: a note says how many would fit; --loop-pictures shows that many.
        QStringList arguments{"slideshow", Path(pictures_[0]), Path(pictures_[1]), "--audio", Path("song.wav"),
                              "--fit-to-music", "--plan"};
        const ToolRun few = RunRender(arguments);
        QCOMPARE(few.exitCode, 0);
        const QRegularExpressionMatch room = QRegularExpression(R"(room for about (\d+) pictures)").match(few.err);
        QVERIFY2(room.hasMatch(), qPrintable(few.err));
        const int fit = room.captured(1).toInt();
        // Turns of --hold 3 and the reveal of 1 up to the last phrase, and the last picture.
        QCOMPARE(fit, 1 + static_cast<int>(std::lround(TruePhrases().back() / 4.0)));
        const ToolRun looped = RunRender(arguments << "--loop-pictures");
        QCOMPARE(looped.exitCode, 0);
        // The document keeps the two pictures given; the show plays them again in turn.
        const QJsonObject document = QJsonDocument::fromJson(looped.out).object();
        QCOMPARE(document.value("slides").toArray().size(), 2);
        QVERIFY(document.value("timing").toObject().value("loopPictures").toBool());
        QCOMPARE(document.value("plan").toObject().value("slides").toArray().size(), fit);
    }

    // --loudness: a loud song and one 10 dB quieter play at one loudness,
    // the whole at the target within 0.5 LU and its true peak under -1
    // dBTP; --loudness off leaves them as they are.
    void loudnessOfTheMix()
    {
        // Two songs of 20 s each, 10 dB apart.
        Samples song = BarSong();
        song.resize(static_cast<std::size_t>(20 * SoundRate));
        Samples quiet = song;
        for (float& sample : quiet)
            sample *= 0.316f;
        QVERIFY(WriteWav(Path("loud.wav"), song, 2) && WriteWav(Path("quiet.wav"), quiet, 2));
        const auto render = [&](const QString& name, const QStringList& options) {
            const ToolRun run = RunRender(QStringList{"slideshow", Path(pictures_[0]), Path(pictures_[1]), "--audio",
                                                      Path("loud.wav"), "--audio", Path("quiet.wav"), "--fit-to-audio",
                                                      "--fade-out", "0", "-o", Path(name)}
                                          + options);
            if (run.exitCode != 0)
                qWarning("%s", qPrintable(run.err));
            return run.exitCode == 0;
        };
        for (const double target : {-14.0, -20.0}) {
            const QString name = QStringLiteral("show%1.mp4").arg(-target);
            QVERIFY(render(name, target == -14 ? QStringList{} : QStringList{"--loudness", QString::number(target)}));
            const Measured whole = MeasureWithFfmpeg(Path(name));
            QVERIFY(whole.ok);
            const QString measured = QStringLiteral("%1 LUFS, true peak %2 dBTP for %3 LUFS").arg(whole.integrated).arg(whole.truePeak).arg(target);
            QVERIFY2(std::abs(whole.integrated - target) <= 0.5, qPrintable(measured));
            QVERIFY2(whole.truePeak <= -1.0, qPrintable(measured));
            const Measured first = MeasureWithFfmpeg(Path(name), 1, 17), second = MeasureWithFfmpeg(Path(name), 21, 17);
            QVERIFY(first.ok && second.ok);
            QVERIFY2(std::abs(first.integrated - second.integrated) <= 0.5,
                     qPrintable(QStringLiteral("%1 and %2 LUFS").arg(first.integrated).arg(second.integrated)));
        }
        QVERIFY(render("off.mp4", {"--loudness", "off"}));
        const Measured first = MeasureWithFfmpeg(Path("off.mp4"), 1, 17), second = MeasureWithFfmpeg(Path("off.mp4"), 21, 17);
        QVERIFY(first.ok && second.ok);
        QVERIFY2(std::abs(first.integrated - second.integrated - 10) <= 0.5,
                 qPrintable(QStringLiteral("%1 and %2 LUFS").arg(first.integrated).arg(second.integrated)));
    }

    // --plan=sheet: the thumbnails in the show's order; on a wide picture
    // that a cover cuts, the yellow box where the render's frame cuts it:
    // just inside the box's left and right edges, the colours of the
    // frame's first and last columns.
    void storyboard()
    {
        // A wide picture whose every column has its own hue, and two plain ones.
        QImage wide(800, 200, QImage::Format_RGB32);
        for (int x = 0; x < wide.width(); ++x)
            for (int y = 0; y < wide.height(); ++y)
                wide.setPixelColor(x, y, QColor::fromHsv(x * 300 / wide.width(), 255, 255));
        QVERIFY(wide.save(Path("wide.png")));
        const QColor plain[] = {QColor(40, 200, 60), QColor(60, 60, 220)};
        for (int i = 0; i < 2; ++i) {
            QImage picture(320, 180, QImage::Format_RGB32);
            picture.fill(plain[i]);
            QVERIFY(picture.save(Path(QStringLiteral("plain%1.png").arg(i))));
        }
        const QStringList show{"slideshow", Path("wide.png"), Path("plain0.png"), Path("plain1.png"), "--fit", "cover",
                               "--focus", "none", "--motion", "none", "--size", "320x180", "--audio", Path("song.wav"),
                               "--sync", "bars"};
        const ToolRun drawn = RunRender(show + QStringList{"--plan=sheet", "-o", Path("sheet.png")});
        QVERIFY2(drawn.exitCode == 0, qPrintable(drawn.err));
        const QImage sheet(Path("sheet.png"));
        QVERIFY(!sheet.isNull());
        // Without --plan=sheet's own -o, the sheet is refused, and a file there is kept.
        QCOMPARE(RunRender(show + QStringList{"--plan=sheet", "-o", Path("sheet.png")}).exitCode, 1);
        QCOMPARE(QImage(Path("sheet.png")), sheet);

        const QSize canvas(320, 180);
        for (int i = 0; i < 2; ++i) {
            const QRect cell = varcanza::render::StoryboardCell(static_cast<std::size_t>(i + 1), 3, canvas);
            const QColor middle = sheet.pixelColor(cell.center());
            QVERIFY2(std::abs(middle.red() - plain[i].red()) + std::abs(middle.green() - plain[i].green())
                         + std::abs(middle.blue() - plain[i].blue()) < 30,
                     qPrintable(QStringLiteral("slide %1's thumbnail is %2").arg(i + 2).arg(middle.name())));
        }

        // The render's first frame: the part of the picture it shows.
        QDir().mkpath(Path("frames"));
        const ToolRun rendered = RunRender(QStringList{"slideshow", Path("wide.png"), Path("plain0.png"), "--fit", "cover",
                                                       "--focus", "none", "--motion", "none", "--size", "320x180",
                                                       "--hold", "0.2", "--transition", "0.2", "--fps", "5", "-o",
                                                       Path("frames/%04d.png")});
        QVERIFY2(rendered.exitCode == 0, qPrintable(rendered.err));
        const QImage frame(Path("frames/0000.png"));
        QVERIFY(!frame.isNull());
        const int frameLeft = frame.pixelColor(0, 90).hsvHue(), frameRight = frame.pixelColor(319, 90).hsvHue();

        const QRect cell = varcanza::render::StoryboardCell(0, 3, canvas);
        const int row = cell.center().y();
        std::vector<int> yellow;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = sheet.pixelColor(x, row);
            if (c.red() > 230 && c.green() > 190 && c.green() < 235 && c.blue() < 40)
                yellow.push_back(x);
        }
        QVERIFY2(yellow.size() >= 2, "no framing box drawn");
        const int boxLeft = sheet.pixelColor(yellow.front() + 3, row).hsvHue();
        const int boxRight = sheet.pixelColor(yellow.back() - 3, row).hsvHue();
        // A hue step of the picture is 300/800 of a degree a column; the thumbnail's columns are 10/3 of them.
        QVERIFY2(std::abs(boxLeft - frameLeft) <= 8, qPrintable(QStringLiteral("%1 and %2").arg(boxLeft).arg(frameLeft)));
        QVERIFY2(std::abs(boxRight - frameRight) <= 8, qPrintable(QStringLiteral("%1 and %2").arg(boxRight).arg(frameRight)));
        // The box is the cover's, not the whole picture: it leaves much of the thumbnail outside.
        QVERIFY(yellow.back() - yellow.front() < cell.width() / 2);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");
        QTest::newRow("loudness") << QStringList{"--loudness", "loud"} << "bad value for --loudness";
        QTest::newRow("loudness too high") << QStringList{"--loudness", "3"} << "bad value for --loudness";
        QTest::newRow("loop without fit") << QStringList{"--loop-pictures"} << "--loop-pictures needs --fit-to-music";
        QTest::newRow("fit twice") << QStringList{"--fit-to-music", "--fit-to-audio"} << "do not go together";
    }

    void refused()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        const ToolRun run = RunRender(QStringList{"slideshow", Path(pictures_[0]), "--audio", Path("song.wav"), "-o",
                                                  Path("refused.mp4")}
                                      + options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(Path("refused.mp4")));
    }
};

QTEST_MAIN(MusicFormTest)
#include "music_form_test.moc"
