// varcanza-render slideshow: when each frame falls and what it shows, the
// list file, the reveals chosen; the shows the built tool writes, read back
// with libavformat (pictures and sound); the video module's own features
// (fractional rates, transparency, standard output); and the inputs it refuses
// before writing anything.

#include "composite.h"
#include "decoded_animation.h"
#include "demonstration.h"
#include "exif_jpeg.h"
#include "image_pixels.h"
#include "picture_loader.h"
#include "motion.h"
#include "placement.h"
#include "region_sampler.h"
#include "caption.h"
#include "render_tool.h"
#include "slide_list.h"
#include "slide_timing.h"
#include "render_error.h"
#include "reveal_map.h"
#include "slideshow.h"
#include "subcommands.h"
#include "video_module.h"

#include <QDir>
#include <QPainter>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <numeric>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace varcanza;
using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

using Frames = std::vector<std::int64_t>;

// A picture of flat quarters, which a video keeps close, in colours of `seed`.
QImage Quarters(QSize size, int seed)
{
    QImage picture(size, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(200, 30 + seed * 40, 40), qRgb(30, 180, 60 + seed * 40), qRgb(40 + seed * 50, 60, 200),
                            qRgb(230, 220, 30 + seed * 50)};
    for (int y = 0; y < size.height(); ++y) {
        // The colour index is the quadrant: 0 top-left, 1 top-right, 2 bottom-left, 3
        // bottom-right. For 320x120, x = 160 and y = 60 give 1 + 2 = 3, so the right and lower
        // halves begin exactly at the midpoint. With the seeds 0 to 3 the tests use, every channel
        // stays within 255 (seed 3 reaches 40 + 150 = 190 at most).
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, colours[(x * 2 >= size.width() ? 1 : 0) + (y * 2 >= size.height() ? 2 : 0)]);
    }
    return picture;
}

// The share of pixels of `frame` within `tolerance` (on every channel) of `picture`.
double ShareClose(const QImage& frame, const QImage& picture, int tolerance = 40)
{
    // Both images go to RGBX8888 so that bytes 0, 1 and 2 of every four are red, green and blue
    // whatever the input formats were; the fourth byte is never compared. `picture` is read at
    // `frame`'s size, so the two are expected to be the same size.
    const QImage a = frame.convertToFormat(QImage::Format_RGBX8888);
    const QImage b = picture.convertToFormat(QImage::Format_RGBX8888);
    std::int64_t close = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts only when all three channels are within the tolerance; the bool adds
            // 0 or 1 to the count.
            close += std::abs(p[4 * x] - q[4 * x]) <= tolerance && std::abs(p[4 * x + 1] - q[4 * x + 1]) <= tolerance
                && std::abs(p[4 * x + 2] - q[4 * x + 2]) <= tolerance;
        }
    }
    // A fraction from 0 to 1: 0.97 means 97 of every 100 pixels matched.
    return static_cast<double>(close) / (static_cast<double>(a.width()) * a.height());
}

// A WAV file of a steady tone on both channels.
QByteArray Tone(double seconds, int rate = 44100)
{
    // Sample frames, each holding one left and one right 16-bit sample, four bytes in all: 3 s at
    // 44100 Hz is 132300 frames and 529200 data bytes.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    QByteArray wav;
    // Appends `value` little-endian in `bytes` bytes, the byte order WAV headers and samples use;
    // put(16, 4) appends the bytes 10 00 00 00.
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    wav.append("RIFF");
    // The RIFF size counts everything after itself: the 4-byte WAVE tag, the fmt chunk's 8-byte
    // header and 16 bytes, and the 8-byte data header make 36, plus the samples.
    put(36 + samples * 4, 4);
    wav.append("WAVEfmt ");
    // The fmt fields in order: chunk size 16, format 1 (PCM), 2 channels, the sample rate, bytes
    // per second (rate x 4), block size 4 and 16 bits per sample.
    put(16, 4), put(1, 2), put(2, 2), put(static_cast<std::uint32_t>(rate), 4),
        put(static_cast<std::uint32_t>(rate) * 4, 4), put(4, 2), put(16, 2);
    wav.append("data");
    put(samples * 4, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // A 440 Hz sine at amplitude 8000 of the 16-bit range; i / rate is the sample's time in
        // seconds.
        const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // The same sample goes to both channels; the cast through uint16_t keeps the
        // two's-complement bits of negative values for `put`.
        put(static_cast<std::uint16_t>(value), 2), put(static_cast<std::uint16_t>(value), 2);
    }
    return wav;
}

// The four pictures of the show the tests make: different shapes, the last
// stored on its side with EXIF orientation 6.
struct ShowFiles {
    // Owns the folder: the pictures and music.wav go when the struct does, so each test that makes
    // one starts from a fresh set.
    QTemporaryDir dir;
    // Names relative to `dir`; the tests run the tool with `dir` as working directory and pass
    // these names as they are.
    QStringList names{"wide.png", "tall.png", "square.jpg", "turned.jpg"};
    std::vector<QImage> upright; // as the show should show them

    // Writes the four pictures in the order of `names` and a 3-second music.wav into `dir`, then
    // fills `upright` with what each should look like on screen.
    ShowFiles()
    {
        const QImage wide = Quarters({320, 120}, 0), tall = Quarters({90, 200}, 1), square = Quarters({150, 150}, 2);
        const QImage turned = Quarters({240, 160}, 3); // stored; shown turned a quarter clockwise
        wide.save(dir.filePath(names[0]));
        tall.save(dir.filePath(names[1]));
        // Quality 95 keeps the JPEG's flat quarters near the source, so `upright[2]` can stand for
        // it under ShareClose's tolerance.
        square.save(dir.filePath(names[2]), "JPEG", 95);
        QFile file(dir.filePath(names[3]));
        // The fourth picture is written as the bytes JpegWithOrientation returns, given the stored
        // 240x160 pixels and orientation 6.
        if (file.open(QIODevice::WriteOnly))
            file.write(JpegWithOrientation(turned, 6));
        // The rotated copy is 160x240: the stored 240x160 pixels stood upright, which is how the
        // show is expected to present the fourth picture.
        upright = {wide, tall, square, turned.transformed(QTransform().rotate(90))};
        QFile music(dir.filePath("music.wav"));
        if (music.open(QIODevice::WriteOnly))
            music.write(Tone(3.0));
    }
};

// A picture of one opaque colour, used where any pixel's source can be told apart by colour alone.
QImage Flat(QSize size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The PNG frames a show wrote into `folder`, in order, as RGBX8888.
std::vector<QImage> PngFrames(const QString& folder)
{
    std::vector<QImage> frames;
    // Name order is frame order because the frames are named with four-digit numbers (0000.png,
    // 0001.png, ...), as the tests' own width-4 formatting expects; RGBX8888 makes them comparable
    // with ==.
    for (const QString& name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name))
        frames.push_back(QImage(QDir(folder).filePath(name)).convertToFormat(QImage::Format_RGBX8888));
    return frames;
}

// Whether every pixel of `frame` is `lower`'s or `upper`'s, and some of each
// show where the two differ (a reveal part way).
bool EitherPicture(const QImage& frame, const QImage& lower, const QImage& upper, bool partWay)
{
    // These only count pixels where the two pictures differ, since where they agree a pixel says
    // nothing about which one is showing.
    bool seenLower = false, seenUpper = false;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // All three images are read at `frame`'s size with exact QRgb equality, so one pixel
            // off by a single level fails; this suits lossless frames.
            const QRgb p = frame.pixel(x, y), l = lower.pixel(x, y), u = upper.pixel(x, y);
            if (p != l && p != u)
                return false;
            seenLower |= l != u && p == l;
            seenUpper |= l != u && p == u;
        }
    // With partWay false any mix passes, all lower or all upper included; with it true both must
    // be seen somewhere, as in the middle frame of a reveal.
    return !partWay || (seenLower && seenUpper);
}

bool NothingIn(const QString& folder, const QString& except)
{
    // Hidden files are listed too, so a leftover temporary such as .show.mp4.* counts as something
    // written.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        // `except` is one string of names joined by '/', and this is a substring test: with
        // 'wide.png/tall.png' both names pass, so callers join every name that may remain.
        if (!except.contains(name))
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs every private slot as a test; a slot named X_data fills a table whose rows the slot
// X then runs once each, reading the columns with QFETCH.
class SlideshowTest : public QObject {
    Q_OBJECT

private slots:
    // The boundaries of holds and reveals, in frames.
    void timing_data()
    {
        // The columns: each picture's hold in seconds, one transition length for every reveal, the
        // rate as numerator over denominator, and the expected boundaries in the order hold start,
        // reveal start, ..., last hold start, total.
        QTest::addColumn<std::vector<double>>("holds");
        QTest::addColumn<double>("transition");
        QTest::addColumn<qint64>("fpsNum");
        QTest::addColumn<qint64>("fpsDen");
        QTest::addColumn<Frames>("boundaries");
        // At 25 fps a 1-s hold is 25 frames and a 0.4-s reveal 10, so four holds and three reveals
        // make 4 x 25 + 3 x 10 = 130 frames.
        QTest::newRow("four pictures at 25 fps") << std::vector<double>{1, 1, 1, 1} << 0.4 << qint64{25} << qint64{1}
                                                 << Frames{0, 25, 35, 60, 70, 95, 105, 130};
        // Three 3-s holds at 30 fps are 90 frames each and the two 1-s reveals 30 each, ending at
        // 330.
        QTest::newRow("the defaults, three pictures") << std::vector<double>{3, 3, 3} << 1.0 << qint64{30} << qint64{1}
                                                      << Frames{0, 90, 120, 210, 240, 330};
        // At 30000/1001 fps the running times 0.999, 1.998 and 2.997 s are 29.97, 59.94 and 89.91
        // frames, expected as 30, 60 and 90.
        QTest::newRow("29.97 fps rounds the whole, not each part")
            << std::vector<double>{1, 1} << 1.0 << qint64{30000} << qint64{1001} << Frames{0, 30, 60, 90};
        // The last hold is 0 s, so its start and the total are both 84: 12 + 12 + 48 + 12 frames.
        QTest::newRow("holds of their own, the last none")
            << std::vector<double>{0.5, 2, 0} << 0.5 << qint64{24} << qint64{1} << Frames{0, 12, 24, 72, 84, 84};
        // With no holds each picture's start meets the reveal's edge, so the show is just the
        // 10-frame reveal.
        QTest::newRow("reveals only") << std::vector<double>{0, 0} << 1.0 << qint64{10} << qint64{1} << Frames{0, 0, 10, 10};
        QTest::newRow("one picture") << std::vector<double>{2} << 1.0 << qint64{10} << qint64{1} << Frames{0, 20};
        // With transition 0 each reveal starts and ends on the same frame, so the pictures cut
        // from one to the next.
        QTest::newRow("cuts") << std::vector<double>{1, 1, 1} << 0.0 << qint64{10} << qint64{1}
                              << Frames{0, 10, 10, 20, 20, 30};
        // Running times 0.33, 0.34, 0.67, 0.68 and 1.01 s are 9.9, 10.2, 20.1, 20.4 and 30.3
        // frames; rounded they give 10, 10, 20, 20, 30, so each 0.01-s reveal gets no frame while
        // the total keeps its 30.
        QTest::newRow("parts shorter than a frame")
            << std::vector<double>{0.33, 0.33, 0.33} << 0.01 << qint64{30} << qint64{1} << Frames{0, 10, 10, 20, 20, 30};
    }
    void timing()
    {
        QFETCH(std::vector<double>, holds);
        QFETCH(double, transition);
        QFETCH(qint64, fpsNum);
        QFETCH(qint64, fpsDen);
        QFETCH(Frames, boundaries);
        // Built from seconds and the rate; Pictures, Frames, HoldStart and RevealStart then answer
        // in whole frames.
        const SlideTiming timing(holds, transition, fpsNum, fpsDen);
        QCOMPARE(timing.Pictures(), static_cast<int>(holds.size()));
        QCOMPARE(timing.Frames(), boundaries.back());
        Frames found;
        // RevealStart(i) is the reveal after picture i, so it is asked only for pictures with a
        // next one; n pictures give 2n boundaries with the total.
        for (int i = 0; i < timing.Pictures(); ++i) {
            found.push_back(timing.HoldStart(i));
            if (i + 1 < timing.Pictures())
                found.push_back(timing.RevealStart(i));
        }
        found.push_back(timing.Frames());
        QCOMPARE(found, boundaries);
    }

    // A reveal's frames show the steps due at their middles, along the curve.
    void revealSteps_data()
    {
        // Each row gives the curve, the reveal's length in frames and the steps, out of 100, each
        // of its frames should show.
        QTest::addColumn<Easing>("easing");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<Frames>("steps");
        // Frame middles fall at (j + 0.5) / 4 = 0.125, 0.375, 0.625 and 0.875 of the reveal; times
        // 100 and rounded down that is 12, 37, 62 and 87.
        QTest::newRow("linear") << Easing::Linear << qint64{4} << Frames{12, 37, 62, 87};
        // The values match t squared: 0.125^2 x 100 = 1.56 becomes 1 and 0.875^2 x 100 = 76.6
        // becomes 76.
        QTest::newRow("ease-in") << Easing::EaseIn << qint64{4} << Frames{1, 14, 39, 76};
        // The mirror of ease-in, 1 - (1 - t)^2: at t = 0.125 that is 23.4, kept as 23, and at
        // 0.875 it is 98.4, kept as 98.
        QTest::newRow("ease-out") << Easing::EaseOut << qint64{4} << Frames{23, 60, 85, 98};
        // Twice t squared before the middle and its mirror after: 2 x 0.125^2 x 100 = 3.1 gives 3,
        // and (1 - 2 x 0.125^2) x 100 = 96.9 gives 96.
        QTest::newRow("ease-in-out") << Easing::EaseInOut << qint64{4} << Frames{3, 28, 71, 96};
        // A single frame's middle is t = 0.5, half of the 100 steps.
        QTest::newRow("one frame: half way") << Easing::Linear << qint64{1} << Frames{50};
    }
    void revealSteps()
    {
        QFETCH(Easing, easing);
        QFETCH(qint64, frames);
        QFETCH(Frames, steps);
        Frames found;
        for (std::int64_t j = 0; j < frames; ++j)
            found.push_back(SlideTiming::StepsAt(j, frames, 100, easing));
        QCOMPARE(found, steps);
    }

    void fittedHolds_data()
    {
        QTest::addColumn<std::vector<double>>("holds");
        QTest::addColumn<double>("transition");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<std::vector<double>>("fitted");
        // Three pictures have two 0.5-s reveals, leaving 10 - 1 = 9 s, shared equally as 3 s each.
        QTest::newRow("equal holds") << std::vector<double>{1, 1, 1} << 0.5 << 10.0 << std::vector<double>{3, 3, 3};
        // One 1-s reveal leaves 6 s, split 1 : 2 as 2 and 4.
        QTest::newRow("in proportion") << std::vector<double>{1, 2} << 1.0 << 7.0 << std::vector<double>{2, 4};
        // Holds of zero have no proportion to keep, so the 4 s left after the reveal are shared
        // equally.
        QTest::newRow("from nothing, equal") << std::vector<double>{0, 0} << 1.0 << 5.0 << std::vector<double>{2, 2};
        // Two 2-s reveals need 4 s, more than the 3-s sound, so no holds come back.
        QTest::newRow("reveals longer than the sound") << std::vector<double>{1, 1, 1} << 2.0 << 3.0 << std::vector<double>{};
    }
    void fittedHolds()
    {
        QFETCH(std::vector<double>, holds);
        QFETCH(double, transition);
        QFETCH(double, seconds);
        QFETCH(std::vector<double>, fitted);
        // The result is compared whole; an empty vector is how FittedHolds reports that the
        // reveals alone overrun `seconds`.
        QCOMPARE(SlideTiming::FittedHolds(holds, transition, seconds), fitted);
    }

    // A list's lines as read, or the error naming the line.
    void listFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("pictures"); // "name|line|hold|effect", hold -1 and effect "" for none
        QTest::addColumn<QString>("error");
        QTest::newRow("comments, blanks, CRLF and a byte-order mark")
            << QByteArray("\xEF\xBB\xBF# my show\r\na.jpg\r\n\r\n   # indented comment\n  b c.jpg  \n")
            << QStringList{"a.jpg|2|-1|", "b c.jpg|5|-1|"} << QString();
        // Settings follow the name, separated by spaces or tabs and in any order; an effect's
        // comma-separated options come back as Describe prints them, and hold=0 is kept as 0, not
        // as none.
        QTest::newRow("settings after a name with spaces")
            << QByteArray("harbour at dusk.jpg hold=5 effect=interlace,passes=3,by-columns\nx.png\teffect=split\thold=0\n")
            << QStringList{"harbour at dusk.jpg|1|5|interlace --passes=3 --by-columns", "x.png|2|0|split"} << QString();
        // Only a '#' that starts a line, after any spaces, makes a comment; later in the line it
        // is part of the name.
        QTest::newRow("a '#' inside a name") << QByteArray("take #2.jpg\n") << QStringList{"take #2.jpg|1|-1|"} << QString();
        QTest::newRow("bad hold") << QByteArray("a.jpg\n\nb.jpg hold=soon\n") << QStringList{}
                                  << "line 3: bad hold=soon: expected seconds from 0 to 86400, such as hold=2.5";
        QTest::newRow("negative hold") << QByteArray("a.jpg hold=-1\n") << QStringList{} << "line 1: bad hold=-1";
        QTest::newRow("unknown effect") << QByteArray("a.jpg effect=fade\n") << QStringList{}
                                        << "line 1: bad effect=fade: unknown effect 'fade'";
        QTest::newRow("an option the effect lacks") << QByteArray("a.jpg effect=sweep,passes=2\n") << QStringList{}
                                                    << "line 1: bad effect=sweep,passes=2: sweep has no option 'passes'";
        QTest::newRow("unknown setting") << QByteArray("a.jpg speed=2\n") << QStringList{}
                                         << "line 1: unknown setting 'speed='";
        QTest::newRow("a setting twice") << QByteArray("a.jpg hold=1 hold=2\n") << QStringList{}
                                         << "line 1: hold= is given twice";
        QTest::newRow("no pictures") << QByteArray("# nothing\n\n") << QStringList{} << "no pictures in it";
        // The explicit length keeps the bytes after the embedded NUL, which a plain C-string
        // constructor would stop at.
        QTest::newRow("a NUL byte") << QByteArray("a.jpg\nb\0.jpg\n", 14) << QStringList{} << "line 2: a NUL byte";
    }
    void listFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, pictures);
        QFETCH(QString, error);
        // The text goes in as a string_view of the array's size, so NUL bytes and the byte-order
        // mark reach the parser unchanged.
        const SlideList list = ParseSlideList(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        // Passes when the message begins with the expected text and both are empty or both are
        // not; an empty prefix matches any message, hence the second half.
        QVERIFY2(QString::fromStdString(list.error).startsWith(error) && list.error.empty() == error.isEmpty(),
                 list.error.c_str());
        if (!error.isEmpty())
            return;
        QStringList found;
        // Each slide becomes 'name|line|hold|effect', with -1 for no hold and an empty effect when
        // the line names none, the format of the rows.
        for (const SlideLine& slide : list.slides)
            found << QString::fromStdString(slide.picture) + "|" + QString::number(slide.line) + "|"
                    + QString::number(slide.hold.value_or(-1)) + "|"
                    + QString::fromStdString(slide.effect ? slide.effect->Describe() : "");
        QCOMPARE(found, pictures);
    }

    void effectLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("effects");
        QTest::addColumn<QString>("error");
        // With no options each effect gets its default, which Describe prints: sweep by rows,
        // curtain from the sides.
        QTest::newRow("names") << "sweep,curtain" << QStringList{"sweep --by-rows", "curtain --from-sides"} << QString();
        // by-columns follows sweep and passes=3 follows interlace, each going to the effect before
        // it; interlace's direction, not given, is its by-rows default.
        QTest::newRow("options follow their effect")
            << "sweep,by-columns,interlace,passes=3" << QStringList{"sweep --by-columns", "interlace --passes=3 --by-rows"}
            << QString();
        // An option with no effect before it is read as an effect name and refused.
        QTest::newRow("an option first") << "by-columns,sweep" << QStringList{} << "unknown effect 'by-columns'";
        QTest::newRow("an empty item") << "sweep,,split" << QStringList{} << "an empty name between commas";
        QTest::newRow("an option of another effect") << "split,by-columns" << QStringList{} << "split has no option";
    }
    void effectLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, effects);
        QFETCH(QString, error);
        std::vector<EffectSettings> parsed;
        // ParseEffectList fills `parsed` and returns an empty string or the problem; the parsed
        // list is compared only when no problem is expected.
        const std::string problem = ParseEffectList(text.toStdString(), parsed);
        QVERIFY2(QString::fromStdString(problem).startsWith(error) && problem.empty() == error.isEmpty(), problem.c_str());
        QStringList found;
        for (const EffectSettings& effect : parsed)
            found << QString::fromStdString(effect.Describe());
        if (error.isEmpty())
            QCOMPARE(found, effects);
    }

    // Which reveal brings in each picture: the list line's, --effects in turn,
    // a seeded draw, or the demonstration's runs in turn.
    void reveals()
    {
        // Nine pictures have eight reveals, reveal i bringing in picture i + 1, so the effect set
        // on slide 4 governs reveal 3.
        std::vector<Slide> slides(9);
        slides[4].effect = EffectSettings(EffectId::Split);
        SlideshowOptions options;
        // With default options, every reveal a line leaves unset takes DemonstrationEffects at its
        // own index, i mod that list's size.
        std::vector<EffectSettings> reveals = RevealsOf(slides, options.reveals);
        QCOMPARE(reveals.size(), std::size_t{8});
        for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
            QVERIFY(reveals[i] == DemonstrationEffects[i % DemonstrationEffects.size()]);
        QVERIFY(reveals[3] == EffectSettings(EffectId::Split));

        // An --effects list is taken by reveal index too: reveal 2 gets the first again, while the
        // line's Split still wins at reveal 3.
        options.reveals.effects = {EffectSettings(EffectId::Quadrant), EffectSettings(EffectId::Curtain)};
        reveals = RevealsOf(slides, options.reveals);
        QVERIFY(reveals[0] == options.reveals.effects[0] && reveals[1] == options.reveals.effects[1] && reveals[2] == options.reveals.effects[0]);
        QVERIFY(reveals[3] == EffectSettings(EffectId::Split));

        options.reveals.effects.clear();
        // A seed draws from DemonstrationEffects: the same seed gives the same draw, seed 8 a
        // different one, and a line's own effect is still kept.
        options.reveals.randomSeed = 7;
        const auto seven = RevealsOf(slides, options.reveals);
        QVERIFY(seven == RevealsOf(slides, options.reveals));
        options.reveals.randomSeed = 8;
        QVERIFY(seven != RevealsOf(slides, options.reveals));
        QVERIFY(seven[3] == EffectSettings(EffectId::Split));
        for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
            QVERIFY(std::find(DemonstrationEffects.begin(), DemonstrationEffects.end(), seven[i]) != DemonstrationEffects.end());
    }

    // --effects with --seed: a dissolve that names no seed takes it.
    void effectListsTakeTheSeed()
    {
        std::vector<EffectSettings> parsed;
        // The third argument is the --seed value: the first dissolve, with no seed of its own,
        // takes 5; the last names seed=9 and keeps it; sweep has no seed to take.
        QCOMPARE(ParseEffectList("dissolve,sweep,dissolve,seed=9", parsed, 5), std::string());
        QStringList found;
        for (const EffectSettings& effect : parsed)
            found << QString::fromStdString(effect.Describe());
        QCOMPARE(found, (QStringList{"dissolve --seed=5", "sweep --by-rows", "dissolve --seed=9"}));
    }

    // Soft reveals and a dissolve's seed, as PNG frames: every frame of each
    // reveal exactly the compositing step's, at the softness asked for, with
    // the dissolve of the seed its list line gives or else --seed's.
    void softRevealsAndSeeds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QSize size(32, 24);
        std::vector<QImage> pictures;
        for (int i = 0; i < 4; ++i) {
            QImage picture = Quarters(size, i);
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, i, qRgb(x * 8, 255 - x * 8, i * 60)); // a line that tells each apart
            QVERIFY(picture.save(dir.filePath(QStringLiteral("p%1.png").arg(i))));
            // Placed at the canvas's own size with Cover, so `pictures` holds what each of the
            // show's holds should be.
            pictures.push_back(Place(picture, size, Fit::Cover, Qt::black));
        }
        QFile list(dir.filePath("show.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // p1's dissolve names no seed and so should take --seed 5; p2's names seed=2; p3's is a
        // column sweep. These three reveals are the ones checked.
        list.write("p0.png\np1.png effect=dissolve\np2.png effect=dissolve,seed=2\np3.png effect=sweep,by-columns\n");
        list.close();
        // At 10 fps a 0.2-s hold is 2 frames and a 0.5-s reveal 5, so the reveals fill frames 2-6,
        // 9-13 and 16-20 of 23.
        const ToolRun run = RunSlideshow({"--list", "show.txt", "--seed", "5", "--softness", "0.3", "--size", "32x24", "--fps",
                                "10", "--hold", "0.2", "--transition", "0.5", "-q", "-o", "f/"},
                               dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        // The settings the three reveals should have, parsed the same way the list's effects are.
        const EffectSettings reveals[] = {*ParseEffect("dissolve,seed=5").settings, *ParseEffect("dissolve,seed=2").settings,
                                          *ParseEffect("sweep,by-columns").settings};
        // The same timing the tool derives from --hold, --transition and --fps, so its frame
        // numbers match the files' names.
        const SlideTiming timing(std::vector<double>{0.2, 0.2, 0.2, 0.2}, 0.5, 10, 1);
        for (int i = 0; i < 3; ++i) {
            const RevealMap map = RevealMap::Of(reveals[i], size.width(), size.height());
            const std::int64_t frames = timing.HoldStart(i + 1) - timing.RevealStart(i);
            QCOMPARE(frames, std::int64_t{5});
            for (std::int64_t f = 0; f < frames; ++f) {
                QImage expected(size, pictures[0].format());
                // Composites the lower and upper pictures through the map at the linearly eased
                // step count for frame f and softness 0.3, into `expected`.
                Composite(RowsOf(pictures[static_cast<std::size_t>(i)]), RowsOf(pictures[static_cast<std::size_t>(i) + 1]),
                          map, {SlideTiming::StepsAt(f, frames, map.Steps(), Easing::Linear), 0.3}, RowsOf(expected));
                const std::int64_t k = timing.RevealStart(i) + f;
                // Frames are numbered across the whole show: reveal 1's frame 0 is k = 9, read
                // from f/0009.png.
                const QImage frame(dir.filePath(QStringLiteral("f/%1.png").arg(k, 4, 10, QChar('0'))));
                // Both converted to RGBX8888 and compared exactly, so one pixel off by a single
                // level fails.
                QVERIFY2(frame.convertToFormat(QImage::Format_RGBX8888) == expected.convertToFormat(QImage::Format_RGBX8888),
                         qPrintable(QStringLiteral("reveal %1, frame %2").arg(i).arg(f)));
            }
        }
    }

    // A list line's motion, zoom, fit and caption, as read, or the error naming the line.
    void listLooks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("picture"); // "name|hold|motion|zoom|fit|caption", -1 and "" for none
        QTest::addColumn<QString>("error");
        // Every look setting on one line; caption= comes last because it takes everything after
        // it, commas included.
        QTest::newRow("every setting, the caption last")
            << QByteArray("a b.jpg motion=ken-burns zoom=1.3 fit=blur hold=2 caption=Sul lago, al tramonto\n")
            << "a b.jpg|2|ken-burns|1.3|blur|Sul lago, al tramonto" << QString();
        // The caption runs to the end of the line; the spaces around it and the CRLF are trimmed,
        // and '#' or '=' inside it stay text.
        QTest::newRow("a caption of any characters, to the line's end")
            << QByteArray("x.jpg\tcaption=  2 + 2 = 4 #1 Καλημέρα  \r\n") << "x.jpg|-1||-1||2 + 2 = 4 #1 Καλημέρα"
            << QString();
        // Settings after caption= are not read as settings: hold=3 is part of the text and the
        // hold stays unset (-1).
        QTest::newRow("a caption takes the settings after it")
            << QByteArray("x.jpg caption=Ciao hold=3\n") << "x.jpg|-1||-1||Ciao hold=3" << QString();
        // A setting is recognised only as a word of its own after the name; 'mycaption=x.jpg'
        // starts the line and is the name, and fit=none after it is read.
        QTest::newRow("'caption=' inside a name is the name")
            << QByteArray("mycaption=x.jpg fit=none\n") << "mycaption=x.jpg|-1||-1|none|" << QString();
        QTest::newRow("bad motion") << QByteArray("x.jpg motion=spin\n") << QString()
                                    << "line 1: bad motion=spin: expected none, ken-burns, zoom-in, zoom-out or pan";
        // Zooms below 1 and above 4 are both refused, so accepted zooms lie between these.
        QTest::newRow("a zoom below 1") << QByteArray("x.jpg zoom=0.5\n") << QString() << "line 1: bad zoom=0.5";
        QTest::newRow("a zoom above 4") << QByteArray("x.jpg zoom=4.5\n") << QString() << "line 1: bad zoom=4.5";
        QTest::newRow("bad fit") << QByteArray("\nx.jpg fit=stretch\n") << QString() << "line 2: bad fit=stretch";
        // Spaces alone after caption= are no caption: trimmed to nothing, it is an error.
        QTest::newRow("a caption without text") << QByteArray("x.jpg caption=  \n") << QString()
                                                << "line 1: caption= without its text";
        QTest::newRow("motion twice") << QByteArray("x.jpg motion=pan motion=pan\n") << QString()
                                      << "line 1: motion= is given twice";
    }
    void listLooks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, picture);
        QFETCH(QString, error);
        const SlideList list = ParseSlideList(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        QVERIFY2(QString::fromStdString(list.error).startsWith(error) && list.error.empty() == error.isEmpty(),
                 list.error.c_str());
        if (!error.isEmpty())
            return;
        QCOMPARE(list.slides.size(), std::size_t{1});
        const SlideLine& slide = list.slides[0];
        // Builds 'name|hold|motion|zoom|fit|caption', with -1 and an empty field for unset values,
        // the rows' format.
        const QString found = QString::fromStdString(slide.picture) + "|" + QString::number(slide.hold.value_or(-1)) + "|"
            + QString::fromUtf8(slide.motion ? NameOf(*slide.motion).data() : "") + "|"
            + QString::number(slide.zoom.value_or(-1)) + "|" + QString::fromUtf8(slide.fit ? NameOf(*slide.fit).data() : "")
            + "|" + QString::fromStdString(slide.caption);
        QCOMPARE(found, picture);
    }

    // --title over the first picture and a line's caption over its own, in
    // PNG frames: exactly the placed picture with its words while it is held,
    // and in a reveal every pixel the picture's before or the one's after
    // (the words come and go with their pictures); the last picture, without
    // words, exactly itself.
    void wordsOnTheirPicturesOnly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QSize size(160, 90);
        // Three distinct flat colours, so any pixel's source can be told by its colour alone.
        const std::vector<QImage> flat{Flat(size, qRgb(200, 60, 40)), Flat(size, qRgb(40, 90, 200)),
                                       Flat(size, qRgb(230, 210, 60))};
        for (int i = 0; i < 3; ++i)
            QVERIFY(flat[static_cast<std::size_t>(i)].save(dir.filePath(QStringLiteral("p%1.png").arg(i))));
        QFile list(dir.filePath("show.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("p0.png\np1.png caption=Il porto\np2.png\n");
        list.close();
        // 1-s holds and 0.5-s reveals at 10 fps: 10 frames per hold and 5 per reveal, 3 x 10 + 2 x
        // 5 = 40; a single --effects sweep fixes both reveals.
        const ToolRun run = RunSlideshow({"--list", "show.txt", "--title", "Estate", "--size", "160x90", "--fps", "10", "--hold",
                                "1", "--transition", "0.5", "--effects", "sweep", "-q", "-o", "frames/"},
                               dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = PngFrames(dir.filePath("frames"));
        QCOMPARE(frames.size(), std::size_t{40});

        std::vector<QImage> bare;
        for (const QImage& picture : flat)
            bare.push_back(Place(picture, size, Fit::Auto, Qt::black));
        // The words over a held picture: their premultiplied band over it,
        // each level o + p (255 - a) / 255 rounded.
        const Caption title(QStringLiteral("Estate"), size, CaptionRole::Title);
        // The caption of picture 1, sized to the canvas like the title before it; Overlay gives
        // each band and At its top-left corner on the canvas.
        const Caption caption(QStringLiteral("Il porto"), size, CaptionRole::Caption);
        // `frame` is a QImage by value: implicitly shared, it detaches on the non-const scanLine,
        // so the caller's image stays as it was.
        const auto over = [](QImage frame, const Caption& words) {
            const QImage band = words.Overlay().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            for (int y = 0; y < band.height(); ++y)
                for (int x = 0; x < band.width(); ++x) {
                    const uchar* o = band.constScanLine(y) + 4 * x;
                    // Writes bytes 0-2 of each 4-byte pixel at the band's place, in the same byte
                    // order as the band's RGBA, so the frame is taken to be a 4-byte format of
                    // that order.
                    uchar* p = frame.scanLine(words.At().y() + y) + 4 * (words.At().x() + x);
                    // Example: o = 100 with alpha 128 over p = 200 gives 100 + 200 x 127 / 255 =
                    // 199.6, rounded to 200; a clear band pixel (o = 0, alpha 0) leaves p, an
                    // opaque one puts o.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uchar>(std::lround(o[c] + p[c] * (255 - o[3]) / 255.0));
                }
            return frame;
        };
        const std::vector<QImage> shown{over(bare[0], title), over(bare[1], caption), bare[2]};
        // The words must change the pictures, or the held-frame checks below could pass with no
        // words drawn.
        QVERIFY(shown[0] != bare[0]);
        QVERIFY(shown[1] != bare[1]);
        // Where the words stand on the canvas: each band's size at its corner.
        const QRect titleArea(title.At(), title.Overlay().size()), captionArea(caption.At(), caption.Overlay().size());
        // Whether the frame is either picture outside `words`.
        const auto eitherOutside = [&](const QImage& frame, std::size_t i, const QRect& words) {
            // Copies, so the painting changes neither `frames` nor `bare`.
            QImage a = frame.copy(), b = bare[i].copy(), c = bare[i + 1].copy();
            for (QImage* image : {&a, &b, &c}) {
                QPainter painter(image);
                // Painting the words' area the same magenta in all three hides it from
                // EitherPicture, which then judges only the rest.
                painter.fillRect(words, Qt::magenta);
            }
            return EitherPicture(a, b, c, false);
        };

        // Held 0-9, 15-24 and 30-39, each with its words whole; revealed over
        // 10-14 and 25-29: the words going fade out over the first half, and
        // those coming in over the second, over the frame as the reveal draws it.
        const SlideTiming timing(std::vector<double>{1, 1, 1}, 0.5, 10, 1);
        // For each picture, every frame from its hold start to its reveal (or the end, for the
        // last) must equal that picture with its words, exactly.
        for (int i = 0; i < 3; ++i)
            for (std::int64_t k = timing.HoldStart(i); k < (i < 2 ? timing.RevealStart(i) : timing.Frames()); ++k)
                QVERIFY2(frames[static_cast<std::size_t>(k)] == shown[static_cast<std::size_t>(i)],
                         qPrintable(QStringLiteral("frame %1, picture %2 held").arg(k).arg(i)));
        // The first two frames of the first reveal: outside the title either picture, while inside
        // the title area something still differs from the bare picture, so the title has not yet
        // gone.
        for (const std::size_t k : {10, 11})
            QVERIFY2(eitherOutside(frames[k], 0, titleArea) && frames[k].copy(titleArea) != bare[0].copy(titleArea),
                     qPrintable(QString::number(k)));
        // The last two frames of that reveal: the coming caption may be over its area, so only the
        // rest is checked.
        for (const std::size_t k : {13, 14})
            QVERIFY2(eitherOutside(frames[k], 0, captionArea), qPrintable(QString::number(k)));
        // The first two frames of the second reveal: the caption going out is left out of the
        // check.
        for (const std::size_t k : {25, 26})
            QVERIFY2(eitherOutside(frames[k], 1, captionArea), qPrintable(QString::number(k)));
        // Half way through a reveal no words show, and none after the last words went.
        QVERIFY(EitherPicture(frames[12], bare[0], bare[1], true));
        // Picture 2 has no words, so the last three frames of the second reveal are wholly the two
        // bare pictures.
        for (const std::size_t k : {27, 28, 29})
            QVERIFY2(EitherPicture(frames[k], bare[1], bare[2], false), qPrintable(QString::number(k)));
        // The last frame must be the flat picture itself, unchanged by placing at its own size.
        QCOMPARE(frames.back(), flat[2].convertToFormat(QImage::Format_RGBX8888));
    }

    // A soft see-through show whose pictures are each one colour at half
    // opacity, of different shapes contained in the frame (the rest clear):
    // every pixel of every frame is that colour exactly, at half opacity
    // where a picture covers it throughout, never darkened where a picture
    // meets a clear margin. Colours are mixed weighted by their alpha, in
    // one rounding, so that one colour mixed with itself or with nothing
    // stays itself.
    void aSoftSeeThroughShowKeepsItsColour()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // One colour at alpha 128: no mix of these pictures over a clear background may exceed
        // that alpha.
        const QRgb colour = qRgba(200, 120, 40, 128);
        const QStringList names{"wide.png", "tall.png", "band.png"};
        // Three shapes against a 32x18 canvas: one fills it, one is narrow and tall, one is a low
        // band, so contain leaves clear margins on different sides.
        const std::vector<QSize> shapes{{32, 18}, {9, 16}, {32, 6}};
        for (int i = 0; i < 3; ++i) {
            QImage picture(shapes[static_cast<std::size_t>(i)], QImage::Format_ARGB32);
            picture.fill(colour);
            QVERIFY(picture.save(dir.filePath(names[i])));
        }
        // 0.3-s holds are 3 frames and each 0.8-s reveal 8 at 10 fps: 3 x 3 + 2 x 8 = 25 frames.
        const ToolRun run = RunSlideshow(names + QStringList{"--size", "32x18", "--fit", "contain", "--background",
                                                             "transparent", "--softness", "0.5", "--fps", "10",
                                                             "--hold", "0.3", "--transition", "0.8", "--effects",
                                                             "sweep", "-q", "-o", "frames/"},
                                         dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList written = QDir(dir.filePath("frames")).entryList({"*.png"}, QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 25);
        bool partlyClear = false;
        for (const QString& name : written) {
            // ARGB32's pixel() gives colours not premultiplied, so the RGB part can be compared
            // with `colour` exactly at any alpha.
            const QImage frame = QImage(dir.filePath("frames/" + name)).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb pixel = frame.pixel(x, y);
                    QVERIFY2(qAlpha(pixel) <= 128, qPrintable(name));
                    partlyClear |= qAlpha(pixel) > 0 && qAlpha(pixel) < 128;
                    // Fully clear pixels carry no colour and are skipped.
                    if (qAlpha(pixel) > 0)
                        QVERIFY2((pixel & 0xFFFFFFu) == (colour & 0xFFFFFFu),
                                 qPrintable(QStringLiteral("%1 at (%2, %3): %4").arg(name).arg(x).arg(y).arg(pixel, 8, 16)));
                }
            // The middle column is covered by every picture: half opacity there throughout.
            QCOMPARE(qAlpha(frame.pixel(16, 9)), 128);
        }
        // At least one pixel was partly clear, so soft edges did meet clear margins and the colour
        // check covered them.
        QVERIFY(partlyClear);
    }

    // A portrait in a landscape show, with the default fit: whole, its top
    // and bottom rows in the frame, over its blurred fill.
    void aPortraitIsShownWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A 90x160 portrait in a 160x90 canvas: red top ten rows, blue bottom ten, a gradient
        // between, so its edges can be found in the frame.
        QImage portrait(90, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 90; ++x)
                portrait.setPixel(x, y, y < 10 ? qRgb(255, 0, 0) : y >= 150 ? qRgb(0, 0, 255) : qRgb(30 + x, 200, 2 * x));
        QVERIFY(portrait.save(dir.filePath("portrait.png")));
        // 0.3 s at 10 fps is 3 frames of the one picture.
        const ToolRun run = RunSlideshow({"portrait.png", "--size", "160x90", "--fps", "10", "--hold", "0.3", "-q", "-o", "frames/"},
                               dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = PngFrames(dir.filePath("frames"));
        QCOMPARE(frames.size(), std::size_t{3});
        // The blur placement is what the default gives this portrait, so frame 0 must equal it
        // exactly.
        const QImage blurred = Place(portrait, {160, 90}, Fit::Blur, Qt::black);
        QCOMPARE(frames[0], blurred);
        // 50 x 90 from column 55: the top row red, the bottom row blue; the fill either side.
        QCOMPARE(frames[0].pixelColor(80, 0), QColor(255, 0, 0));
        QCOMPARE(frames[0].pixelColor(80, 89), QColor(0, 0, 255));
        QVERIFY(frames[0].pixelColor(10, 45) != QColor(0xef, 0xef, 0xef));
        // Column 10 is in the fill beside the picture; it must be darker than the picture's middle
        // at column 80.
        QVERIFY(qGray(frames[0].pixel(10, 45)) < qGray(frames[0].pixel(80, 45)));
    }

    // Moving pictures in PNG frames: each frame the picture's staged rectangle
    // at the middle of the frame's share of its time on screen (from its
    // reveal in to the end of its reveal out), a reveal composing both
    // pictures at their own rectangles; --motion none is the still placement.
    void movingPictures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QSize size(160, 90);
        // Gradients, so that every rectangle shows something of its own.
        std::vector<QImage> pictures{QImage(200, 150, QImage::Format_RGB32), QImage(200, 150, QImage::Format_RGB32)};
        // Gradients of 200x150: a's red follows x and green y, b's red falls with y and blue
        // follows x, so any two rectangles of them differ.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                pictures[0].setPixel(x, y, qRgb(x, y, 90));
                pictures[1].setPixel(x, y, qRgb(250 - y, 40, x));
            }
        pictures[0].save(dir.filePath("a.png"));
        pictures[1].save(dir.filePath("b.png"));
        // Zoomed about the middle, as the paths below are, not on a region the gradients may stand out by.
        const QStringList common{"a.png", "b.png", "--size", "160x90", "--fps", "10", "--hold", "1", "--transition",
                                 "0.5", "--effects", "sweep", "--focus", "none", "-q"};
        // The same show twice: zooming in to 1.2, and with no motion, as PNG frames in two
        // folders.
        const ToolRun moving = RunSlideshow(common + QStringList{"--motion", "zoom-in", "--zoom", "1.2", "-o", "moving/"}, dir.path());
        QVERIFY2(moving.exitCode == 0, qPrintable(moving.err));
        const ToolRun still = RunSlideshow(common + QStringList{"--motion", "none", "-o", "still/"}, dir.path());
        QVERIFY2(still.exitCode == 0, qPrintable(still.err));

        // On screen: a over frames 0-14, b over 10-24.
        const std::vector<QImage> frames = PngFrames(dir.filePath("moving"));
        QCOMPARE(frames.size(), std::size_t{25});
        // The expected frame of picture i at a share of its time on screen: the picture staged for
        // zoom 1.2, sampled over the motion path's rectangle at that share.
        const auto at = [&](std::size_t i, double share) {
            const QImage stage = StagePicture(pictures[i], size, 1.2, Fit::Auto, Qt::black);
            const MotionPath path({.kind = MotionKind::ZoomIn, .zoom = 1.2}, Size{stage.width(), stage.height()},
                                  Size{size.width(), size.height()}, int(i));
            QImage frame(size, stage.format());
            SampleRegion(ViewOf(stage), path.At(share), ViewOf(frame));
            return frame;
        };
        // a is on screen over frames 0-14 and b over 10-24, 15 frames each, so frame k's middle is
        // (k + 0.5) / 15 of a's time and (k - 10 + 0.5) / 15 of b's; frame 12 is 0.83 of a and
        // 0.17 of b.
        for (std::int64_t k = 0; k < 25; ++k) {
            const std::size_t f = static_cast<std::size_t>(k);
            if (k < 10)
                QVERIFY2(frames[f] == at(0, (k + 0.5) / 15), qPrintable(QString::number(k)));
            else if (k >= 15)
                QVERIFY2(frames[f] == at(1, (k - 10 + 0.5) / 15), qPrintable(QString::number(k)));
            else
                QVERIFY2(EitherPicture(frames[f], at(0, (k + 0.5) / 15), at(1, (k - 10 + 0.5) / 15), k == 12),
                         qPrintable(QString::number(k)));
        }
        // The zoom must move the picture: a's first and last held frames differ.
        QVERIFY(frames[0] != frames[9]);

        const std::vector<QImage> stills = PngFrames(dir.filePath("still"));
        QCOMPARE(stills.size(), std::size_t{25});
        QCOMPARE(stills[0], Place(pictures[0], size, Fit::Auto, Qt::black));
        // With --motion none all of a hold's frames are the still placement.
        QCOMPARE(stills[9], stills[0]);
        QCOMPARE(stills[24], Place(pictures[1], size, Fit::Auto, Qt::black));
    }

    // The show the example describes: four shapes, one turned by
    // EXIF, with sound; then the same show from a list.
    void showAsAsked()
    {
        ShowFiles files;
        QVERIFY(files.dir.isValid());
        // 25 fps, 1-s holds and 0.4-s reveals: the 130 frames of the first timing row, with the
        // 3-s track.
        const QStringList common{"--size", "640x360", "--fps", "25", "--hold", "1", "--transition", "0.4", "--audio",
                                 "music.wav", "-q"};
        const ToolRun run = RunSlideshow(files.names + common + QStringList{"-o", "show.mp4"}, files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // With -q a good run leaves standard error empty, not only exits with 0.
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

        const DecodedVideo video = DecodeVideo(files.dir.filePath("show.mp4"));
        // Two streams: the video and the sound from --audio.
        QCOMPARE(video.streams, 2);
        QCOMPARE(video.width, 640);
        QCOMPARE(video.height, 360);
        QCOMPARE(video.frames.size(), std::size_t{130});
        const SlideTiming timing(std::vector<double>{1, 1, 1, 1}, 0.4, 25, 1);
        // Placed as the slideshow does by default: covered when that cuts little, else over a blurred fill.
        std::vector<QImage> placed;
        for (const QImage& picture : files.upright)
            placed.push_back(Place(picture, {640, 360}, Fit::Auto, Qt::black));
        for (int i = 0; i < 4; ++i) {
            // The middle of picture i's hold: for i = 0, (0 + 25) / 2 = 12.
            const auto middle = static_cast<std::size_t>((timing.HoldStart(i) + timing.RevealStart(i)) / 2);
            QVERIFY2(ShareClose(video.frames[middle], placed[static_cast<std::size_t>(i)]) > 0.97,
                     qPrintable(QStringLiteral("picture %1 in the middle of its hold").arg(i)));
            if (i == 3)
                break;
            // The middle of reveal i: for i = 0, (25 + 35) / 2 = 30, when each picture should
            // cover a real share.
            const auto reveal = static_cast<std::size_t>((timing.RevealStart(i) + timing.HoldStart(i + 1)) / 2);
            const double from = ShareClose(video.frames[reveal], placed[static_cast<std::size_t>(i)]);
            const double to = ShareClose(video.frames[reveal], placed[static_cast<std::size_t>(i) + 1]);
            // Part way through, more than 10% of the frame must be near each picture and over 90%
            // near one or the other.
            QVERIFY2(from > 0.1 && to > 0.1 && from + to > 0.9,
                     qPrintable(QStringLiteral("reveal %1 under way: %2 before, %3 after").arg(i).arg(from).arg(to)));
        }
        const DecodedSound sound = DecodeSound(files.dir.filePath("show.mp4"));
        QCOMPARE(sound.codec, std::string("aac"));
        // 130 frames at 25 fps last 5.2 s, so the sound stream must last as long as the video
        // although the track lasts 3 s.
        QVERIFY2(std::abs(sound.streamSeconds - 5.2) < 0.05, qPrintable(QString::number(sound.streamSeconds)));

        // The same show from a list in another folder, with a comment and names relative to it.
        QVERIFY(QDir(files.dir.path()).mkdir("lists"));
        QFile list(files.dir.filePath("lists/show.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Names written as ../wide.png and so on, relative to the list's folder rather than the
        // working directory.
        list.write("# the issue's four pictures\n../" + files.names.join("\n../").toUtf8() + "\n");
        list.close();
        const ToolRun listed = RunSlideshow(QStringList{"--list", "lists/show.txt"} + common + QStringList{"-o", "listed.mp4"},
                                  files.dir.path());
        QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
        const DecodedVideo again = DecodeVideo(files.dir.filePath("listed.mp4"));
        QCOMPARE(again.frames.size(), video.frames.size());
        for (std::size_t k = 0; k < video.frames.size(); ++k)
            QVERIFY2(ShareClose(again.frames[k], video.frames[k], 2) > 0.999, qPrintable(QString::number(k)));
    }

    // The sound: silence after a short track, or the track again; a fade at the end; Opus in WebM.
    void sound_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("heardAfterTrack");
        QTest::addColumn<std::string>("codec");
        // Two pictures with 2-s holds and a 1-s reveal make 5 s; the 3-s track leaves 2 s after
        // it.
        QTest::newRow("silence after") << QStringList{"-o", "show.mp4"} << false << std::string("aac");
        // --audio-loop plays the track again after it ends.
        QTest::newRow("looped") << QStringList{"--audio-loop", "-o", "show.mp4"} << true << std::string("aac");
        // The output's extension picks the container and with it the sound codec.
        QTest::newRow("opus in webm") << QStringList{"-o", "show.webm"} << false << std::string("opus");
    }
    void sound()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, heardAfterTrack);
        QFETCH(std::string, codec);
        ShowFiles files;
        const ToolRun run = RunSlideshow(QStringList{files.names[0], files.names[1], "--size", "64x36", "--fps", "10", "--hold",
                                           "2", "--transition", "1", "--audio", "music.wav", "-q"}
                                   + arguments,
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Every row's last argument is the output name.
        const DecodedSound sound = DecodeSound(files.dir.filePath(arguments.last()));
        QCOMPARE(sound.codec, codec);
        // The tone's level well inside the track, the reference for the checks after it.
        const double tone = sound.Level(0.5, 1.5);
        QVERIFY2(tone > 0.1, qPrintable(QString::number(tone)));
        // The track lasts 3 s of the 5-s show; the fade starts at 4 s.
        QCOMPARE(sound.Level(3.2, 3.9) > tone / 2, heardAfterTrack);
        // Looped or not, the sound after 3 s is no louder than the tone.
        QVERIFY(sound.Level(3.2, 3.9) < tone * 1.2);
        // In the last tenth of a second the fade has brought the level below a fifth.
        QVERIFY(sound.Level(4.9, 5.0) < tone / 5);
        // The decoded samples must cover the whole 5-s show, within 0.05 s.
        QVERIFY2(std::abs(static_cast<double>(sound.samples.size()) / DecodedSound::Rate - 5.0) < 0.05,
                 qPrintable(QString::number(sound.samples.size())));
    }

    // A track longer than the show ends with the video: its stream and its
    // decoded samples last as long as the frames, to within one frame.
    void soundLongerThanTheShow()
    {
        ShowFiles files;
        // 0.5-s holds and a 0.5-s reveal at 10 fps: 5 + 5 + 5 = 15 frames, 1.5 s against the 3-s
        // track.
        const ToolRun run = RunSlideshow(QStringList{files.names[0], files.names[1], "--size", "64x36", "--fps", "10", "--hold",
                                           "0.5", "--transition", "0.5", "--audio", "music.wav", "-q", "-o", "show.mp4"},
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(files.dir.filePath("show.mp4"));
        QCOMPARE(video.frames.size(), std::size_t{15});
        const double videoSeconds = static_cast<double>(video.frames.size()) / 10;
        const DecodedSound sound = DecodeSound(files.dir.filePath("show.mp4"));
        // One frame at 10 fps, the tolerance for both checks.
        const double frame = 0.1;
        QVERIFY2(std::abs(sound.streamSeconds - videoSeconds) <= frame, qPrintable(QString::number(sound.streamSeconds)));
        const double heard = static_cast<double>(sound.samples.size()) / DecodedSound::Rate;
        QVERIFY2(std::abs(heard - videoSeconds) <= frame, qPrintable(QString::number(heard)));
    }

    void lossless_data()
    {
        QTest::addColumn<QString>("out");
        // A trailing slash makes the output a folder of PNG frames.
        QTest::newRow("PNG frames") << "frames/";
        QTest::newRow("lossless WebP") << "show.webp";
    }

    // A lossless show is exactly what it should be: the holds the placed
    // pictures, and reveal frame j of n the lower picture with every pixel
    // whose first step is below the steps due at the frame's middle taken
    // from the upper one.
    void lossless()
    {
        QFETCH(QString, out);
        ShowFiles files;
        // Cover with no focus, a curtain from top and bottom eased in, 0.2-s holds and a 0.5-s
        // reveal at 10 fps; for WebP, --lossless keeps the frames exact.
        const QSize size(48, 32);
        // Covered from the middle, as `placed` below places them.
        const ToolRun run = RunSlideshow(QStringList{files.names[0], files.names[1], "--fit", "cover", "--focus", "none",
                                           "--effects", "curtain,from-top-bottom",
                                           "--size", "48x32", "--fps", "10", "--hold", "0.2", "--transition", "0.5",
                                           "--easing", "ease-in", "-q", "-o", out}
                                               + (out.endsWith(".webp") ? QStringList{"--lossless"} : QStringList{}),
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The pictures as the loader gives them for a canvas they cover (it may decode them reduced), placed.
        const QDir folder(files.dir.path());
        const auto placed = [&folder, &size](const QString& name) {
            // Loaded upright with the canvas size as the least size, so any reduced decoding
            // matches what the tool does at this size.
            const QImage loaded = LoadPicture(folder.filePath(name), {.upright = true, .atLeast = size});
            return Place(loaded, size, Fit::Cover, Qt::black).convertToFormat(QImage::Format_RGBX8888);
        };
        const QImage lower = placed(files.names[0]);
        const QImage upper = placed(files.names[1]);
        // The tool's effect at the canvas size; FirstSteps gives each pixel's first step and Steps
        // the total.
        const RevealMap map = RevealMap::Of(*ParseEffect("curtain,from-top-bottom").settings, size.width(), size.height());
        // The two frames of the first hold.
        std::vector<QImage> expected{lower, lower};
        // 0.5 s at 10 fps is 5 reveal frames; frame j shows upper wherever a pixel's first step is
        // below the ease-in steps due at j's middle.
        for (std::int64_t j = 0; j < 5; ++j) {
            const std::int64_t steps = SlideTiming::StepsAt(j, 5, map.Steps(), Easing::EaseIn);
            QImage frame = lower.copy();
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if (std::int64_t{map.FirstSteps()[std::size_t(y * size.width() + x)]} < steps)
                        frame.setPixel(x, y, upper.pixel(x, y));
            expected.push_back(frame);
        }
        // Then the two frames of the last hold: 2 + 5 + 2 = 9 in all.
        expected.insert(expected.end(), {upper, upper});
        std::vector<QImage> found;
        if (out.endsWith('/')) {
            // Frames 0000 to 0008 must exist and 0009 must not.
            for (int k = 0; k < 9; ++k)
                found.push_back(QImage(files.dir.filePath(out + QString("%1.png").arg(k, 4, 10, QChar('0')))));
            QVERIFY(!QFileInfo::exists(files.dir.filePath(out + "0009.png")));
        } else {
            const Decoded decoded = DecodeWebP(files.dir.filePath(out));
            // The frames end at 200 ms (the first hold as one frame), at 300 to 700 (the five
            // reveal frames) and at 900 (the last hold as one frame).
            QCOMPARE(decoded.endsMs, (std::vector<std::int64_t>{200, 300, 400, 500, 600, 700, 900}));
            // Each hold is one frame lasting it.
            found = {decoded.frames.front()};
            // The first and last stored frames are repeated so `found` has one entry per show
            // frame, like `expected`.
            found.insert(found.end(), decoded.frames.begin(), decoded.frames.end());
            found.push_back(decoded.frames.back());
        }
        QCOMPARE(found.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            QVERIFY2(found[k].convertToFormat(QImage::Format_RGBX8888) == expected[k], qPrintable(QString::number(k)));
    }

    // --fit-to-audio: the holds stretched to the track's three seconds.
    void fitToAudio()
    {
        ShowFiles files;
        const ToolRun run = RunSlideshow(QStringList{files.names[0], files.names[1], "--size", "64x36", "--fps", "10",
                                           "--transition", "1", "--audio", "music.wav", "--fit-to-audio", "-q", "-o",
                                           "show.mp4"},
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The 3-s track minus the 1-s reveal leaves 2 s, shared by the two default holds as 1 s
        // each: 1 + 1 + 1 s at 10 fps is 30 frames.
        QCOMPARE(DecodeVideo(files.dir.filePath("show.mp4")).frames.size(), std::size_t{30});
    }

    // An animation shows each hold as one frame lasting the hold, the
    // reveals frame by frame; a see-through background stays see-through.
    void animations_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("seeThrough");
        QTest::newRow("webp") << "show.webp" << QStringList{"--lossless"} << false;
        QTest::newRow("gif") << "show.gif" << QStringList{} << false;
        QTest::newRow("see-through webp") << "show.webp" << QStringList{"--fit", "contain", "--background", "transparent"}
                                          << true;
    }
    void animations()
    {
        QFETCH(QString, out);
        QFETCH(QStringList, arguments);
        QFETCH(bool, seeThrough);
        ShowFiles files;
        // 80x40 at 10 fps, 1-s holds and a 0.5-s reveal.
        const ToolRun run = RunSlideshow(QStringList{files.names[0], files.names[1], "--size", "80x40", "--fps", "10", "--hold", "1",
                                           "--transition", "0.5", "-q", "-o", out}
                                   + arguments,
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString path = files.dir.filePath(out);
        const Decoded decoded = out.endsWith(".gif") ? DecodeGif(path) : DecodeWebP(path);
        // The first hold one frame to 1000 ms, five 100-ms reveal frames to 1500, the last hold
        // one frame to 2500, for GIF and WebP alike.
        QCOMPARE(decoded.endsMs, (std::vector<std::int64_t>{1000, 1100, 1200, 1300, 1400, 1500, 2500}));
        const std::vector<QImage> placed{Place(files.upright[0], {80, 40}, Fit::Auto, Qt::black),
                                         Place(files.upright[1], {80, 40}, Fit::Auto, Qt::black)};
        if (!seeThrough) {
            // GIF and lossy frames are compared loosely: 95% of pixels near the placed picture.
            QVERIFY(ShareClose(decoded.frames.front(), placed[0]) > 0.95);
            QVERIFY(ShareClose(decoded.frames.back(), placed[1]) > 0.95);
            return;
        }
        // The wide picture in a taller frame: rows of nothing above and below it.
        const std::vector<StoredFrame> stored = StoredWebPFrames(path);
        QVERIFY(!stored.empty());
        // The 320x120 picture contained in 80x40 is 80x30, leaving 10 of the 40 rows without it;
        // (0, 0) lies in those rows and (40, 20) in the picture.
        QCOMPARE(stored.front().pixels.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(stored.front().pixels.pixelColor(40, 20).alpha(), 255);
    }

    // Inputs refused with a message that names them, before anything is written.
    void badInputs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Status 1 for inputs that cannot be read or used, 2 for arguments that do not go
        // together; the message must start with the given text.
        QTest::newRow("missing picture") << QStringList{"wide.png", "gone.jpg", "-o", "show.mp4"} << 1
                                         << "varcanza-render: 'gone.jpg': no such file\n";
        QTest::newRow("missing picture in a list") << QStringList{"--list", "bad.txt", "-o", "show.mp4"} << 1
                                                   << "varcanza-render: 'gone.jpg' (--list 'bad.txt', line 3): no such file\n";
        QTest::newRow("not a picture") << QStringList{"wide.png", "notes.txt", "-o", "show.gif"} << 1
                                       << "varcanza-render: 'notes.txt': not a picture";
        QTest::newRow("list syntax") << QStringList{"--list", "syntax.txt", "-o", "show.mp4"} << 1
                                     << "varcanza-render: --list 'syntax.txt': line 2: bad hold=long";
        QTest::newRow("missing list") << QStringList{"--list", "none.txt", "-o", "show.mp4"} << 1
                                      << "varcanza-render: --list 'none.txt': no such file\n";
        QTest::newRow("audio that is not sound") << QStringList{"wide.png", "tall.png", "--audio", "notes.txt", "-o", "show.mp4"}
                                                 << 1 << "varcanza-render: --audio 'notes.txt': not a sound file";
        QTest::newRow("missing audio") << QStringList{"wide.png", "tall.png", "--audio", "gone.mp3", "-o", "show.webm"} << 1
                                       << "varcanza-render: --audio 'gone.mp3': no such file\n";
        // Three pictures have two 2-s reveals, 4 s, more than the 3-s track.
        QTest::newRow("sound shorter than the reveals")
            << QStringList{"wide.png", "tall.png", "square.jpg", "--transition", "2", "--audio", "music.wav",
                           "--fit-to-audio", "-o", "show.mp4"}
            << 1 << "varcanza-render: --audio 'music.wav' lasts 3 s, shorter than the reveals alone";
        QTest::newRow("audio that is a picture")
            << QStringList{"wide.png", "tall.png", "--audio", "wide.png", "--fit-to-audio", "-o", "show.mp4"} << 1
            << "varcanza-render: --audio 'wide.png': it holds no sound";
        QTest::newRow("audio in a GIF") << QStringList{"wide.png", "tall.png", "--audio", "music.wav", "-o", "show.gif"} << 2
                                        << "varcanza-render: --audio needs an .mp4 or .webm --out";
        QTest::newRow("no pictures") << QStringList{"-o", "show.mp4"} << 2 << "varcanza-render: no pictures";
        QTest::newRow("pictures and a list") << QStringList{"wide.png", "--list", "bad.txt", "-o", "show.mp4"} << 2
                                             << "varcanza-render: give the pictures as arguments or with --list, not both";
        QTest::newRow("bad effects") << QStringList{"wide.png", "--effects", "fade", "-o", "show.mp4"} << 2
                                     << "varcanza-render: bad value for --effects: unknown effect 'fade'";
        QTest::newRow("seed without random") << QStringList{"wide.png", "--seed", "3", "-o", "show.mp4"} << 2
                                             << "varcanza-render: --seed applies only to --effects random, to a dissolve and to --motion ken-burns";
        QTest::newRow("bad hold") << QStringList{"wide.png", "--hold", "-1", "-o", "show.mp4"} << 2
                                  << "varcanza-render: bad value for --hold";
        // One picture with a 0-s hold and no reveal gives zero frames.
        QTest::newRow("no frames") << QStringList{"wide.png", "--hold", "0", "-o", "show.mp4"} << 1
                                   << "varcanza-render: the show would last no frame";
    }
    void badInputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        ShowFiles files;
        for (const auto& [name, text] : {std::pair{"notes.txt", "not a picture\n"},
                                         std::pair{"bad.txt", "wide.png\n# a comment\ngone.jpg\n"},
                                         std::pair{"syntax.txt", "wide.png\ntall.png hold=long\n"}}) {
            QFile file(files.dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // What exists before the run; after it, nothing new may be in the folder.
        const QStringList before = QDir(files.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        const ToolRun run = RunSlideshow(arguments, files.dir.path());
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        // Exactly one line on standard error.
        QVERIFY2(run.err.count('\n') == 1, qPrintable(run.err));
        QVERIFY(NothingIn(files.dir.path(), before.join('/')));
    }

    // --skip-bad: a show of what can be read, with one note for each left out.
    void skipBad()
    {
        ShowFiles files;
        // 'wide.png/' names a file as if it were a folder and gone.jpg does not exist; left out in
        // that order, they leave two pictures: 1 + 1 + 1 s at 10 fps, 30 frames.
        const ToolRun run = RunSlideshow({"wide.png", "gone.jpg", "tall.png", "wide.png/", "--skip-bad", "--size", "64x36", "--fps",
                                "10", "--hold", "1", "--transition", "1", "-o", "show.mp4"},
                               files.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.startsWith("varcanza-render: note: 'gone.jpg': no such file; left out\n"
                                       "varcanza-render: note: 'wide.png/': "),
                 qPrintable(run.err));
        QCOMPARE(DecodeVideo(files.dir.filePath("show.mp4")).frames.size(), std::size_t{30});
    }

    // Stopped while it writes (the next picture being read beside it): the
    // exit status of the signal, and nothing left behind.
    void stoppedLeavesNothing()
    {
        ShowFiles files;
        QStringList pictures;
        // Twenty pictures, the four in turn, at 640x360 with sound, so the run lasts long enough
        // to be stopped while writing.
        for (int i = 0; i < 20; ++i)
            pictures << files.names[static_cast<qsizetype>(i % 4)];
        QProcess process;
        process.setWorkingDirectory(files.dir.path());
        process.start(QStringLiteral(VARCANZA_RENDER),
                      QStringList{"slideshow"} + pictures
                          + QStringList{"--size", "640x360", "--audio", "music.wav", "-q", "-o", "show.mp4"});
        QVERIFY(process.waitForStarted());
        // Once the video's temporary file is there, frames are being written.
        const QDir folder(files.dir.path());
        const auto writing = [&folder] {
            // The tool writes into a hidden .show.mp4.* file beside the output while it works.
            return !folder.entryList({".show.mp4.*"}, QDir::Files | QDir::Hidden).isEmpty();
        };
        // Waits up to 60 s for the writing to start, or for the process to end early.
        QTRY_VERIFY_WITH_TIMEOUT(writing() || process.state() == QProcess::NotRunning, 60'000);
        // If it ended before writing, its standard error becomes the failure message.
        QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
        // QProcess::terminate sends SIGTERM on Unix.
        process.terminate();
        QVERIFY(process.waitForFinished(60'000));
        // 128 plus the signal's number, the shell's convention for a run ended by a signal.
        QCOMPARE(process.exitCode(), 128 + SIGTERM);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("varcanza-render: stopped by SIGTERM; nothing was written\n"));
        // Only the inputs may remain: the temporary is gone and no show.mp4 appears.
        QVERIFY(NothingIn(files.dir.path(), files.names.join('/') + "/music.wav"));
    }

    // The video module on its own: a rate that is a fraction, transparency
    // kept in a WebM, and a fragmented MP4 written to standard output.
    void videoModule()
    {
        QTemporaryDir dir;
        // 64x48 RGBA: the top 24 rows fully transparent, the rest opaque, so an alpha channel has
        // something to keep.
        QImage frame(64, 48, QImage::Format_RGBA8888);
        frame.fill(QColor(200, 40, 40, 255));
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 64; ++x)
                frame.setPixelColor(x, y, QColor(0, 0, 0, 0));
        }
        const QRect all = frame.rect();
        // One change covering the whole canvas, given with every frame.
        const Change whole{all, {all}};
        const QImage none;
        // Opens a writer for `settings` at the frame's size, adds `frames` copies of the frame and
        // returns Finish's result, which the MP4 check compares with the file's size in bytes.
        const auto write = [&](VideoSettings settings, int frames) {
            settings.canvas = frame.size();
            std::unique_ptr<FrameWriter> writer = OpenVideoWriter(settings);
            for (int k = 0; k < frames; ++k)
                writer->Add({frame, none, whole, 33});
            return writer->Finish();
        };

        VideoSettings webm;
        webm.path = dir.filePath("alpha.webm").toStdString();
        webm.kind = VideoKind::WebM;
        // 29.97 fps as the fraction 30000/1001, which must come back exactly as that fraction.
        webm.fps = FrameRate(30000, 1001);
        webm.alpha = true;
        QVERIFY(write(webm, 5) > 0);
        AVFormatContext* format = nullptr;
        // Opened with libavformat to read what the container itself records.
        QVERIFY(avformat_open_input(&format, webm.path.c_str(), nullptr, nullptr) >= 0);
        QVERIFY(avformat_find_stream_info(format, nullptr) >= 0);
        const AVStream* stream = format->streams[0];
        QCOMPARE(stream->avg_frame_rate.num, 30000);
        QCOMPARE(stream->avg_frame_rate.den, 1001);
        const AVDictionaryEntry* alphaMode = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
        // alpha_mode 1 in the stream's metadata is how a WebM marks a video with alpha.
        QVERIFY(alphaMode != nullptr && QByteArray(alphaMode->value) == "1");
        avformat_close_input(&format);

#ifndef _WIN32
        // Standard output goes to a file for the time of the writing.
        const QString piped = dir.filePath("piped.mp4");
        // A copy of the real standard output, restored afterwards.
        const int saved = ::dup(STDOUT_FILENO);
        const int target = ::open(QFile::encodeName(piped).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(saved >= 0 && target >= 0);
        // Flushes stdio first, so nothing buffered earlier lands in the file.
        std::fflush(stdout);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
        VideoSettings mp4;
        // '-' as the path writes to standard output, which now is the file.
        mp4.path = "-";
        mp4.fps = FrameRate(25);
        std::int64_t bytes = 0;
        QString failure;
        // Exceptions are caught here rather than failing at once, so standard output is always
        // restored before any QVERIFY can return from the function.
        try {
            frame.fill(QColor(30, 90, 200));
            bytes = write(mp4, 12);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The byte count the writer reports must equal the file's size.
        QCOMPARE(QFileInfo(piped).size(), bytes);
        const QByteArray head = ReadAll(piped).left(4096);
        // Written to standard output, the MP4 must be fragmented: a moof or mvex box appears
        // within its first 4096 bytes.
        QVERIFY2(head.contains("moof") || head.contains("mvex"), "fragmented");
        QCOMPARE(DecodeVideo(piped).frames.size(), std::size_t{12});
#endif
    }

    // A video whose encoder will not start (libx264 takes no side over
    // 16384) fails with the encoder named, leaves no temporary file, and,
    // under LeakSanitizer, nothing of the libav objects made before it.
    void videoModuleFailedStart()
    {
        QTemporaryDir dir;
        VideoSettings wide;
        wide.path = dir.filePath("wide.mp4").toStdString();
        // A canvas 16386 wide, just over the encoder's limit, and only 2 rows tall to keep it
        // small.
        wide.canvas = QSize(16386, 2);
        QString failure;
        try {
            OpenVideoWriter(wide);
        } catch (const RenderError& error) {
            failure = error.what();
        }
        QVERIFY2(failure.contains("cannot start the libx264 encoder"), qPrintable(failure));
        // Hidden files are listed too, so a leftover temporary would show here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A reveal that overflows its 16-bit counters (a row sweep wider than
    // 32767, past the command line's limits) ends the show as a failure, not
    // as a reveal cut short; nothing is written.
    void overflowIsReported()
    {
        ShowFiles files;
        SlideshowOptions options;
        // Options set directly rather than from the command line, so a size it would refuse can be
        // asked for.
        options.pictures = {files.dir.filePath(files.names[0]).toStdString(), files.dir.filePath(files.names[1]).toStdString()};
        options.reveals.effects = {EffectSettings(EffectId::Sweep)};
        options.output.out = files.dir.filePath("show.gif").toStdString();
        options.output.kind = OutputKind::Gif;
        // 33000 columns is more than 32767, so a sweep along the one row overflows a signed 16-bit
        // counter.
        options.output.width = 33000;
        options.output.height = 1;
        options.output.fit = Fit::None; // each picture at its own size, from the corner
        options.output.quiet = true;
        options.hold = 0.1;
        // Runs the show in process; 1 is the failure status.
        QCOMPARE(RunSlideshow(options), 1);
        QVERIFY(NothingIn(files.dir.path(), files.names.join('/') + "/music.wav"));
    }
};

// QTEST_MAIN supplies main(), which makes the application object and runs every private slot; the
// moc include after it builds the meta-object code a Q_OBJECT class in a .cpp needs.
QTEST_MAIN(SlideshowTest)
#include "slideshow_test.moc"
