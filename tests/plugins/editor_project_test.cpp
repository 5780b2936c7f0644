// A show exported for Shotcut and Kdenlive (varcanza-render slideshow --to)
// and rendered by melt, as the editors render it, beside varcanza-render's
// own lossless render of the same show (PNG frames):
//  - the reveals between still pictures at the frame's size are step-exact:
//    every pixel of every frame the same;
//  - moving, scaled and filled pictures within the editor's scaler's
//    rounding: PSNR of at least 40 dB on every frame;
//  - the words present where the show puts them (a mask of their band);
//  - the music, the crossfade and the ducking within 0.5 dB.
// Each row of the table is one option given to both renders: an exporter
// that drops it makes the editor's frames differ from the show's.

#include "catalogue.h"
#include "test_sounds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace varcanza;
using namespace varcanza::testing;

namespace {

constexpr int Width = 160, Height = 90;

// Smooth pictures, each its own colours, so that a pixel shows which one it is from.
QImage Gradient(int width, int height, QColor from, QColor to, bool mark = true)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    if (mark) {
        // A soft blob off the middle: a misplaced picture shows it elsewhere.
        QRadialGradient blob(width * 0.3, height * 0.4, std::min(width, height) * 0.3);
        blob.setColorAt(0, QColor(255, 255, 255, 200));
        blob.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(image.rect(), blob);
    }
    return image;
}

double Psnr(const QImage& a, const QImage& b, const QRect& area)
{
    double sum = 0;
    std::int64_t count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += d * d;
            count += 3;
        }
    const double mse = sum / double(std::max<std::int64_t>(count, 1));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int DifferentPixels(const QImage& a, const QImage& b, QString& first)
{
    int wrong = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF) && wrong++ == 0)
                first = QStringLiteral("(%1, %2): %3 against %4")
                            .arg(x)
                            .arg(y)
                            .arg(a.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(b.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return wrong;
}

// Samples of a sound file, one channel (the first), at SoundRate.
std::vector<float> ReadSound(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", QString::number(SoundRate), "-"});
    if (!ffmpeg.waitForFinished(60'000))
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(static_cast<std::size_t>(bytes.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[qsizetype(2 * i)]);
        const auto high = static_cast<unsigned char>(bytes[qsizetype(2 * i + 1)]);
        samples[i] = static_cast<float>(static_cast<std::int16_t>(low | high << 8)) / 32768.0f;
    }
    return samples;
}

double Decibels(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-9)); }

} // namespace

class EditorProjectTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void words_data();
    void words();
    void sound_data();
    void sound();
    void clip();
    void missingPlugin();
    void kdenliveDocument();
    void refusals();

private:
    QString Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                int timeoutMs = 120'000);
    QProcessEnvironment Environment(const QString& frei0r = VARCANZA_FREI0R_DIR) const;
    // The show's frames as varcanza-render draws them, and as melt draws its project.
    QString Show(const QStringList& arguments, const QString& folder);
    QString Export(const QStringList& arguments, const QString& flavour, const QString& project,
                   const QString& frei0r = VARCANZA_FREI0R_DIR);
    QString Melt(const QString& project, const QString& folder, const QString& consumer = {});
    std::vector<QImage> Frames(const QString& folder);

    QTemporaryDir dir_;
    QString melt_;
    QString stderr_;
};

void EditorProjectTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    melt_ = QStandardPaths::findExecutable("melt");
    QVERIFY2(!melt_.isEmpty() && !QStandardPaths::findExecutable("ffmpeg").isEmpty(),
             "melt and ffmpeg are needed: run ./scripts/setup");
    QVERIFY(Gradient(Width, Height, QColor(200, 40, 30), QColor(240, 160, 60)).save(dir_.filePath("a.png")));
    QVERIFY(Gradient(Width, Height, QColor(20, 40, 190), QColor(90, 200, 230)).save(dir_.filePath("b.png")));
    QVERIFY(Gradient(Width, Height, QColor(30, 150, 40), QColor(200, 230, 80)).save(dir_.filePath("c.png")));
    QVERIFY(Gradient(240, 120, QColor(120, 30, 160), QColor(250, 200, 120)).save(dir_.filePath("wide.png")));
    QVERIFY(Gradient(60, 120, QColor(40, 160, 160), QColor(230, 120, 40)).save(dir_.filePath("tall.png")));
    QVERIFY(Gradient(Width, Height, QColor(20, 20, 40), QColor(40, 30, 20), false).save(dir_.filePath("dark.png")));
    // Names an editor's project must carry whole: spaces, quotes, letters beyond ASCII.
    QVERIFY(QDir(dir_.path()).mkpath(QString::fromUtf8("a show & \"friends\"")));
    QVERIFY(QFile::copy(dir_.filePath("a.png"), dir_.filePath(QString::fromUtf8("a show & \"friends\"/l'été <1>.png"))));
    QVERIFY(WriteWav(dir_.filePath("low.wav"), Tone(3.0, 440, 0.4f)));
    QVERIFY(WriteWav(dir_.filePath("high.wav"), Tone(3.0, 660, 0.4f)));
    QVERIFY(WriteWav(dir_.filePath("voice.wav"), Tone(1.0, 1000, 0.3f)));
    // A cover kept on a box of the picture, from a list line.
    QFile focus(dir_.filePath("focus.txt"));
    QVERIFY(focus.open(QIODevice::WriteOnly));
    focus.write("wide.png focus=190,10,40,40\nb.png\n");
    focus.close();
    QFile subtitles(dir_.filePath("words.srt"));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    subtitles.write("1\n00:00:00,000 --> 00:00:00,600\nBONJOUR\n");
    subtitles.close();
}

QString EditorProjectTest::Run(const QString& program, const QStringList& arguments,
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
    stderr_ = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + " failed (" + QString::number(process.exitCode()) + "): " + stderr_.right(800);
    return {};
}

QProcessEnvironment EditorProjectTest::Environment(const QString& frei0r) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FREI0R_PATH", frei0r);
    // MLT's Qt module (titles, the transform, pictures) asks for a display
    // by name only; Qt's offscreen platform draws without one.
    if (!environment.contains("DISPLAY"))
        environment.insert("DISPLAY", ":99");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

QString EditorProjectTest::Show(const QStringList& arguments, const QString& folder)
{
    if (!QDir().mkpath(folder))
        return "cannot make " + folder;
    return Run(VARCANZA_RENDER, QStringList{"slideshow"} + arguments + QStringList{"-o", folder + "/", "-q"},
               Environment());
}

QString EditorProjectTest::Export(const QStringList& arguments, const QString& flavour, const QString& project,
                                  const QString& frei0r)
{
    return Run(VARCANZA_RENDER, QStringList{"slideshow"} + arguments + QStringList{"--to", flavour, "-o", project},
               Environment(frei0r));
}

// Debian's melt 7.12 now and then ends at once with status 0 having written
// nothing, or never ends (a race in its own start-up): such a run is tried again.
QString EditorProjectTest::Melt(const QString& project, const QString& folder, const QString& consumer)
{
    if (!QDir().mkpath(folder))
        return "cannot make " + folder;
    const QString target = consumer.isEmpty() ? folder + "/f%05d.png" : consumer;
    QString failure;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Frames as PNG; a sound file alone, without its video.
        const QStringList codecs = consumer.isEmpty() ? QStringList{"vcodec=png"} : QStringList{"vn=1", "acodec=pcm_s16le"};
        failure = Run(melt_, QStringList{"-silent", project, "-consumer", "avformat:" + target, "real_time=-1"} + codecs,
                      Environment(), 120'000);
        const bool wrote = consumer.isEmpty() ? QFile::exists(folder + "/f00001.png") : QFile::exists(consumer);
        if (failure.isEmpty() && wrote)
            return {};
        if (failure.isEmpty())
            failure = "melt wrote nothing";
        else if (!failure.endsWith("did not finish"))
            return failure;
    }
    return failure;
}

std::vector<QImage> EditorProjectTest::Frames(const QString& folder)
{
    QStringList names = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    std::vector<QImage> frames;
    for (const QString& name : names)
        frames.push_back(QImage(folder + "/" + name).convertToFormat(QImage::Format_RGB32));
    return frames;
}

void EditorProjectTest::roundTrip_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("minPsnr"); // 0: every frame step-exact
    QTest::addColumn<QRect>("area");     // where frames are compared; empty: the whole frame

    const QStringList three{"a.png", "b.png", "c.png", "--size", "160x90", "--fps", "25", "--hold", "0.2",
                            "--transition", "0.4"};
    // Every effect, hard and soft, in both flavours: the frei0r plugin at each frame's exact step.
    for (const EffectInfo& effect : Catalogue) {
        const QString name = QString::fromLatin1(effect.name);
        QTest::addRow("%s hard shotcut", effect.name.data()) << "shotcut" << three + QStringList{"--effects", name} << 0.0 << QRect();
        QTest::addRow("%s soft kdenlive", effect.name.data())
            << "kdenlive" << three + QStringList{"--effects", name, "--softness", "0.5"} << 0.0 << QRect();
    }
    QTest::addRow("effect options") << "shotcut"
                                    << three + QStringList{"--effects", "interlace,passes=3,by-columns,curtain,from-top-bottom"}
                                    << 0.0 << QRect();
    QTest::addRow("dissolve seed") << "kdenlive" << three + QStringList{"--effects", "dissolve,seed=7"} << 0.0 << QRect();
    QTest::addRow("easing") << "shotcut" << three + QStringList{"--effects", "sweep", "--easing", "ease-in-out"} << 0.0
                            << QRect();
    QTest::addRow("softness") << "shotcut" << three + QStringList{"--effects", "quadrant", "--softness", "0.3"} << 0.0
                              << QRect();
    QTest::addRow("hold and transition")
        << "kdenlive"
        << QStringList{"a.png", "b.png", "--size", "160x90", "--fps", "25", "--hold", "0.12", "--transition", "0.2"}
        << 0.0 << QRect();
    QTest::addRow("30000/1001 fps") << "shotcut"
                                    << QStringList{"a.png", "b.png", "--size", "160x90", "--fps", "30000/1001", "--hold",
                                                   "0.2", "--transition", "0.3", "--effects", "split"}
                                    << 0.0 << QRect();
    QTest::addRow("odd names") << "kdenlive"
                               << QStringList{QString::fromUtf8("a show & \"friends\"/l'été <1>.png"), "b.png", "--size",
                                              "160x90", "--fps", "25", "--hold", "0.2", "--transition", "0.2"}
                               << 0.0 << QRect();
    // Pictures scaled and moved: the editor's scaler against the show's.
    const QStringList scaled{"wide.png", "b.png", "wide.png", "--size", "160x90", "--fps", "25", "--hold", "0.3",
                             "--transition", "0.2", "--effects", "sweep"};
    for (const QString flavour : {"shotcut", "kdenlive"}) {
        const QByteArray f = flavour.toLatin1();
        QTest::addRow("cover %s", f.data()) << flavour << scaled + QStringList{"--fit", "cover"} << 40.0 << QRect();
        QTest::addRow("contain %s", f.data()) << flavour << scaled + QStringList{"--fit", "contain"} << 40.0 << QRect();
        QTest::addRow("ken burns %s", f.data()) << flavour << scaled + QStringList{"--motion", "ken-burns"} << 40.0 << QRect();
        QTest::addRow("zoom-in %s", f.data())
            << flavour << scaled + QStringList{"--motion", "zoom-in", "--zoom", "1.4"} << 40.0 << QRect();
        QTest::addRow("pan %s", f.data()) << flavour << scaled + QStringList{"--motion", "pan"} << 40.0 << QRect();
        // The blurred fill is the editor's own (not darkened): the picture itself is compared.
        QTest::addRow("blur fill %s", f.data())
            << flavour
            << QStringList{"tall.png", "--size", "160x90", "--fps", "25", "--hold", "0.2", "--fit", "blur"} << 40.0
            << QRect(57, 0, 45, 90);
    }
    QTest::addRow("focus") << "kdenlive"
                           << QStringList{"--list", "focus.txt", "--size", "160x90", "--fps", "25", "--hold", "0.2",
                                          "--transition", "0.2", "--fit", "cover"}
                           << 40.0 << QRect();
    QTest::addRow("background") << "shotcut" << scaled + QStringList{"--fit", "contain", "--background", "#336699"}
                                << 40.0 << QRect();
}

void EditorProjectTest::roundTrip()
{
    QFETCH(QString, flavour);
    QFETCH(QStringList, arguments);
    QFETCH(double, minPsnr);
    QFETCH(QRect, area);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove('/');
    const QString project = dir_.filePath(tag + (flavour == "kdenlive" ? ".kdenlive" : ".mlt"));
    QCOMPARE(Export(arguments, flavour, project), QString());
    QVERIFY2(!stderr_.contains("luma"), qPrintable(stderr_));
    QCOMPARE(Show(arguments, dir_.filePath(tag + "_show")), QString());
    QCOMPARE(Melt(project, dir_.filePath(tag + "_melt")), QString());
    const std::vector<QImage> show = Frames(dir_.filePath(tag + "_show"));
    const std::vector<QImage> editor = Frames(dir_.filePath(tag + "_melt"));
    QVERIFY(!show.empty());
    QCOMPARE(editor.size(), show.size());
    if (area.isEmpty())
        area = QRect(0, 0, Width, Height);
    for (std::size_t i = 0; i < show.size(); ++i) {
        QCOMPARE(editor[i].size(), show[i].size());
        if (minPsnr == 0) {
            QString first;
            const int wrong = DifferentPixels(editor[i], show[i], first);
            QVERIFY2(wrong == 0, qPrintable(QStringLiteral("frame %1: %2 pixels differ, first %3").arg(i).arg(wrong).arg(first)));
        } else {
            const double psnr = Psnr(editor[i], show[i], area);
            QVERIFY2(psnr >= minPsnr, qPrintable(QStringLiteral("frame %1: PSNR %2 dB").arg(i).arg(psnr)));
        }
    }
}

void EditorProjectTest::words_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::newRow("shotcut") << "shotcut";
    QTest::newRow("kdenlive") << "kdenlive";
}

// White letters on a dark picture: where the show draws its words, the
// editor draws letters too, and nowhere far from them.
void EditorProjectTest::words()
{
    QFETCH(QString, flavour);
    QFile list(dir_.filePath("words_" + flavour + ".txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("dark.png caption=HELLO THERE\ndark.png\n");
    list.close();
    const QStringList arguments{"--list", list.fileName(), "--size", "320x180", "--fps", "25", "--hold", "0.6",
                                "--transition", "0.2", "--title", "BIG", "--subtitles", dir_.filePath("words.srt")};
    const QString project = dir_.filePath("words." + QString(flavour == "kdenlive" ? "kdenlive" : "mlt"));
    QCOMPARE(Export(arguments, flavour, project), QString());
    QCOMPARE(Show(arguments, dir_.filePath("words_show_" + flavour)), QString());
    QCOMPARE(Melt(project, dir_.filePath("words_melt_" + flavour)), QString());
    const std::vector<QImage> show = Frames(dir_.filePath("words_show_" + flavour));
    const std::vector<QImage> editor = Frames(dir_.filePath("words_melt_" + flavour));
    QCOMPARE(editor.size(), show.size());
    // Frame 5: the title, the caption and the subtitle; frame 25: the second picture, no words.
    const auto bright = [](const QImage& frame) {
        QRect box;
        int count = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (qGray(frame.pixel(x, y)) > 170) {
                    ++count;
                    box |= QRect(x, y, 1, 1);
                }
        return std::pair{count, box};
    };
    const auto [shown, showBox] = bright(show[5]);
    const auto [drawn, editorBox] = bright(editor[5]);
    QVERIFY2(shown > 50, "the show draws no words");
    QVERIFY2(drawn > shown / 3, qPrintable(QStringLiteral("the editor draws %1 letter pixels, the show %2").arg(drawn).arg(shown)));
    QVERIFY2(showBox.adjusted(-8, -8, 8, 8).contains(editorBox),
             qPrintable(QStringLiteral("letters outside the words' place: %1,%2 %3x%4")
                            .arg(editorBox.x()).arg(editorBox.y()).arg(editorBox.width()).arg(editorBox.height())));
    QCOMPARE(bright(editor[25]).first, 0);
}

void EditorProjectTest::sound_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::newRow("shotcut") << "shotcut";
    QTest::newRow("kdenlive") << "kdenlive";
}

// Two songs crossfaded and a voice the music ducks under: each tone's level
// in the editor's mix within 0.5 dB of the show's, in windows clear of the fades.
void EditorProjectTest::sound()
{
    QFETCH(QString, flavour);
    const QStringList arguments{"a.png", "b.png", "c.png", "--size", "160x90", "--fps", "25", "--hold", "1.2",
                                "--transition", "0.4", "--audio", "low.wav", "--audio", "high.wav", "--audio-start",
                                "0.5", "--fade-in", "0.2", "--fade-out", "0.4", "--voice", "voice.wav@1.2", "--duck", "9",
                                // The project plays the songs at their files' own level: so does the show here.
                                "--loudness", "off"};
    const QString project = dir_.filePath("sound." + QString(flavour == "kdenlive" ? "kdenlive" : "mlt"));
    QCOMPARE(Export(arguments, flavour, project), QString());
    QCOMPARE(Run(VARCANZA_RENDER, QStringList{"slideshow"} + arguments + QStringList{"-o", dir_.filePath("sound.mp4"), "-y", "-q"},
                 Environment()),
             QString());
    const QString wav = dir_.filePath("sound_" + flavour + ".wav");
    QCOMPARE(Melt(project, dir_.filePath("sound_melt"), wav), QString());
    const std::vector<float> show = ReadSound(dir_.filePath("sound.mp4"));
    const std::vector<float> editor = ReadSound(wav);
    QVERIFY(show.size() > std::size_t(4 * SoundRate));
    QVERIFY(editor.size() > std::size_t(4 * SoundRate));
    // low.wav from 0.5 s plays 2.5 s, crossfading into high.wav over 0.5 s
    // from 2.0 s; the voice speaks from 1.2 to 2.2 s.
    struct Window {
        const char* what;
        double hz, from, to;
    };
    for (const Window& window : {Window{"the first song", 440, 0.4, 1.1}, Window{"the first song, ducked", 440, 1.45, 1.95},
                                 Window{"the voice", 1000, 1.4, 2.1}, Window{"the second song", 660, 3.2, 3.8}}) {
        const double a = Decibels(Strength(show, SoundRate, window.hz, window.from, window.to));
        const double b = Decibels(Strength(editor, SoundRate, window.hz, window.from, window.to));
        QVERIFY2(std::abs(a - b) <= 0.5, qPrintable(QStringLiteral("%1: %2 dB in the editor, %3 dB in the show")
                                                        .arg(window.what).arg(b).arg(a)));
    }
}

// A clip between two pictures: still on its first frame in the reveal that
// brings it in, playing from its start with its hold (the editor decodes it
// to YUV as the show does, within 40 dB).
void EditorProjectTest::clip()
{
    QCOMPARE(Run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-pix_fmt",
                            "yuv420p", "-c:v", "libx264", "-crf", "0", dir_.filePath("clip.mp4")},
                 Environment()),
             QString());
    const QStringList arguments{"a.png", "clip.mp4", "b.png", "--size", "160x90", "--fps", "25", "--hold", "0.2",
                                "--transition", "0.2", "--effects", "sweep"};
    const QString project = dir_.filePath("clip.kdenlive");
    QCOMPARE(Export(arguments, "kdenlive", project), QString());
    QCOMPARE(Show(arguments, dir_.filePath("clip_show")), QString());
    QCOMPARE(Melt(project, dir_.filePath("clip_melt")), QString());
    const std::vector<QImage> show = Frames(dir_.filePath("clip_show"));
    const std::vector<QImage> editor = Frames(dir_.filePath("clip_melt"));
    QCOMPARE(editor.size(), show.size());
    QCOMPARE(show.size(), std::size_t(45)); // 5 + 5 + 25 (the clip's second) + 5 + 5
    for (std::size_t i = 0; i < 35; ++i) {
        const double psnr = Psnr(editor[i], show[i], QRect(0, 0, Width, Height));
        QVERIFY2(psnr >= 40, qPrintable(QStringLiteral("frame %1: PSNR %2 dB").arg(i).arg(psnr)));
    }
}

// A reveal whose plugin is not installed: the editor's luma transition over
// the effect's wipe map, said in a note; the same order, at the map's pace.
void EditorProjectTest::missingPlugin()
{
    QTemporaryDir some;
    for (const QString& name : QDir(VARCANZA_FREI0R_DIR).entryList({"*.so"}))
        if (name != "varcanza_curtain.so")
            QVERIFY(QFile::link(QString(VARCANZA_FREI0R_DIR) + "/" + name, some.filePath(name)));
    const QStringList arguments{"a.png", "b.png", "--size", "160x90", "--fps", "25", "--hold", "0.2",
                                "--transition", "0.4", "--effects", "curtain"};
    const QString project = dir_.filePath("fallback.mlt");
    QCOMPARE(Export(arguments, "shotcut", project, some.path()), QString());
    QVERIFY2(stderr_.contains("varcanza_curtain.so is not installed") && stderr_.contains("luma"), qPrintable(stderr_));
    QVERIFY(QFile::exists(dir_.filePath("fallback.reveal1.pgm")));
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    QVERIFY(xml.contains("<property name=\"mlt_service\">luma</property>"));
    QVERIFY(xml.contains("<property name=\"resource\">fallback.reveal1.pgm</property>"));
    QVERIFY(!xml.contains("frei0r.varcanza_curtain"));
    QCOMPARE(Show(arguments, dir_.filePath("fallback_show")), QString());
    QCOMPARE(Melt(project, dir_.filePath("fallback_melt")), QString());
    const std::vector<QImage> show = Frames(dir_.filePath("fallback_show"));
    const std::vector<QImage> editor = Frames(dir_.filePath("fallback_melt"));
    QCOMPARE(editor.size(), show.size());
    // The share of each frame showing the second picture (blue above red),
    // within a frame's step of the show's.
    const auto share = [](const QImage& frame) {
        int second = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                second += qBlue(frame.pixel(x, y)) > qRed(frame.pixel(x, y));
        return double(second) / (frame.width() * frame.height());
    };
    for (std::size_t i = 0; i < show.size(); ++i)
        QVERIFY2(std::abs(share(editor[i]) - share(show[i])) <= 0.11,
                 qPrintable(QStringLiteral("frame %1: %2 of the frame revealed, the show %3")
                                .arg(i).arg(share(editor[i])).arg(share(show[i]))));
}

// The Kdenlive flavour as Kdenlive 22.12 writes its own: document version
// 1.00 in the bin's properties, every clip of the timeline a bin clip with
// its id, every track a tractor of two playlists, the compositions named,
// the subtitle track a SubRip file beside the project.
void EditorProjectTest::kdenliveDocument()
{
    const QStringList arguments{"a.png", "b.png", "c.png", "--size", "160x90", "--fps", "30000/1001", "--hold", "0.2",
                                "--transition", "0.4", "--title", "HI", "--audio", "low.wav", "--voice", "voice.wav@0.1",
                                "--subtitles", dir_.filePath("words.srt")};
    const QString project = dir_.filePath("document.kdenlive");
    QCOMPARE(Export(arguments, "kdenlive", project), QString());
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QString> binProperties;
    std::map<QString, std::map<QString, QString>> producers; // id: properties
    std::set<QString> inBin, playlists;
    std::vector<QString> entries, mainTracks, transitionIds;
    QString element, property, owner, rootProducer, lastTractor;
    std::vector<QString> owners;
    std::map<QString, std::vector<QString>> tractorTracks;
    bool profileRate = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            const auto attributes = xml.attributes();
            if (name == "mlt")
                rootProducer = attributes.value("producer").toString();
            if (name == "profile")
                profileRate = attributes.value("frame_rate_num") == QLatin1String("30000")
                    && attributes.value("frame_rate_den") == QLatin1String("1001");
            if (name == "producer" || name == "playlist" || name == "tractor" || name == "transition" || name == "filter")
                owners.push_back(name + ":" + attributes.value("id").toString());
            if (name == "playlist")
                playlists.insert(attributes.value("id").toString());
            if (name == "tractor")
                lastTractor = attributes.value("id").toString();
            if (name == "entry") {
                if (owners.back() == "playlist:main_bin")
                    inBin.insert(attributes.value("producer").toString());
                else
                    entries.push_back(attributes.value("producer").toString());
            }
            if (name == "track")
                tractorTracks[owners.back()].push_back(attributes.value("producer").toString());
            if (name == "property") {
                const QString key = attributes.value("name").toString();
                const QString value = xml.readElementText();
                if (owners.back() == "playlist:main_bin")
                    binProperties[key] = value;
                if (owners.back().startsWith("producer:"))
                    producers[owners.back().mid(9)][key] = value;
                if (owners.back().startsWith("transition:") && key == "kdenlive_id")
                    transitionIds.push_back(value);
            }
        } else if (xml.isEndElement()) {
            const QString name = xml.name().toString();
            if (name == "producer" || name == "playlist" || name == "tractor" || name == "transition" || name == "filter")
                owners.pop_back();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The main tractor is the last one.
    mainTracks = tractorTracks["tractor:" + lastTractor];
    QCOMPARE(rootProducer, QString("main_bin"));
    QVERIFY(profileRate);
    QCOMPARE(binProperties["kdenlive:docproperties.version"], QString("1.00"));
    QVERIFY(!binProperties["kdenlive:docproperties.kdenliveversion"].isEmpty());
    for (const QString& entry : entries) {
        if (entry == "black_track")
            continue;
        QVERIFY2(inBin.count(entry), qPrintable(entry + " is not in the bin"));
        QVERIFY2(!producers[entry]["kdenlive:id"].isEmpty(), qPrintable(entry + " has no kdenlive:id"));
        QVERIFY(!producers[entry]["kdenlive:clip_type"].isEmpty());
    }
    QCOMPARE(mainTracks.front(), QString("black_track"));
    for (std::size_t i = 1; i < mainTracks.size(); ++i) {
        QVERIFY2(mainTracks[i].endsWith("_track"), qPrintable(mainTracks[i]));
        const QString playlist = mainTracks[i].chopped(6);
        QVERIFY(playlists.count(playlist) && playlists.count(playlist + "_mixes"));
    }
    QVERIFY(std::count(transitionIds.begin(), transitionIds.end(), "mix") >= 2);
    QVERIFY(std::count_if(transitionIds.begin(), transitionIds.end(),
                          [](const QString& id) { return id.startsWith("frei0r.varcanza_"); }) == 2);
    QVERIFY(QFile::exists(project + ".srt"));
    QFile srt(project + ".srt");
    QVERIFY(srt.open(QIODevice::ReadOnly));
    QVERIFY(srt.readAll().contains("BONJOUR"));
}

// What is refused, with nothing written: --to without a project's name, a
// project's name without --to, and a project that is there already.
void EditorProjectTest::refusals()
{
    const QStringList show{"a.png", "b.png", "--size", "160x90"};
    QVERIFY(!Export(show, "shotcut", dir_.filePath("refused.mp4")).isEmpty());
    QVERIFY(!QFile::exists(dir_.filePath("refused.mp4")));
    QVERIFY(!Run(VARCANZA_RENDER, QStringList{"slideshow"} + show + QStringList{"-o", dir_.filePath("refused.mlt")},
                 Environment()).isEmpty());
    QVERIFY(stderr_.contains("--to"));
    QVERIFY(!QFile::exists(dir_.filePath("refused.mlt")));
    QFile there(dir_.filePath("there.mlt"));
    QVERIFY(there.open(QIODevice::WriteOnly));
    there.write("mine");
    there.close();
    QVERIFY(!Export(show, "shotcut", there.fileName()).isEmpty());
    QVERIFY(there.open(QIODevice::ReadOnly));
    QCOMPARE(there.readAll(), QByteArray("mine"));
    there.close();
    QCOMPARE(Export(show + QStringList{"-y"}, "shotcut", there.fileName()), QString());
    QVERIFY(there.open(QIODevice::ReadOnly));
    QVERIFY(there.readAll().startsWith("<?xml"));
}

QTEST_MAIN(EditorProjectTest)
#include "editor_project_test.moc"
