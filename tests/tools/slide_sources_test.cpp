// What a slideshow takes besides picture files: a folder's pictures (in the
// order they were taken, or by name; other files passed over with one note)
// and video clips (played for their length, their first and last frames in
// the reveals around them, their sound mixed in when asked), and the clips
// it refuses before writing anything.

#include "decoded_animation.h"
#include "exif_jpeg.h"
#include "render_error.h"
#include "picture_folder.h"
#include "render_tool.h"
#include "slide_timing.h"
#include "test_sounds.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

using namespace varcanza;
using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

QImage Flat(QSize size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SetModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// The mean colour of a frame.
QRgb Mean(const QImage& frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGBX8888);
    std::int64_t sum[3] = {};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += p[4 * x + c];
    }
    const std::int64_t n = std::int64_t{rgb.width()} * rgb.height();
    return qRgb(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
}

int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The index in `colours` nearest to `colour`.
int Nearest(QRgb colour, const std::vector<QRgb>& colours)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(colours.size()); ++i)
        if (Distance(colour, colours[static_cast<std::size_t>(i)]) < Distance(colour, colours[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

// The share of a frame's pixels within `tolerance` of `colour`.
double ShareOf(const QImage& frame, QRgb colour, int tolerance = 24)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    std::int64_t close = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            close += Distance(rgb.pixel(x, y), colour) <= tolerance;
    return static_cast<double>(close) / (double{1} * rgb.width() * rgb.height());
}

// A folder of a holiday's photos, taken in another order than their names
// say, with a text file, a hidden picture and a sub-folder beside them.
struct Holiday {
    QTemporaryDir dir;
    QString folder;
    // name, colour; in the order they were taken
    std::vector<std::pair<QString, QRgb>> taken{{"img10.jpg", qRgb(220, 40, 40)},
                                                {"beach.png", qRgb(40, 200, 60)},
                                                {"img2.jpg", qRgb(40, 60, 220)},
                                                {"img1.jpg", qRgb(230, 220, 40)}};

    Holiday() : folder(dir.filePath("holiday"))
    {
        QDir(dir.path()).mkpath("holiday/more");
        const QSize size(64, 36);
        Write(folder + "/img10.jpg", JpegTakenAt(Flat(size, taken[0].second), "2026:07:01 09:00:00"));
        // No EXIF: its file's time, between the first and the third.
        Flat(size, taken[1].second).save(folder + "/beach.png");
        SetModified(folder + "/beach.png", QDateTime(QDate(2026, 7, 1), QTime(12, 0)));
        Write(folder + "/img2.jpg", JpegTakenAt(Flat(size, taken[2].second), "2026:07:02 18:30:00"));
        Write(folder + "/img1.jpg", JpegTakenAt(Flat(size, taken[3].second), "2026:07:03 08:15:00"));
        Write(folder + "/notes.txt", "Day one: the beach.\n");
        Flat(size, Qt::white).save(folder + "/.thumbnail.png");
        Write(folder + "/more/img3.jpg", JpegTakenAt(Flat(size, qRgb(128, 0, 128)), "2026:06:30 10:00:00"));
    }
    QStringList Names(const QStringList& paths) const
    {
        QStringList names;
        for (const QString& path : paths)
            names.push_back(QDir(folder).relativeFilePath(path));
        return names;
    }
};

// A clip of `frames` frames at `fps`, frame j of one flat colour of its own
// (ClipColour), made by ffmpeg from PNG frames, with a tone when `sound`.
QRgb ClipColour(int j) { return qRgb(6 * j, 240 - 6 * j, 128); }

bool MakeClip(const QString& path, int frames, int fps, bool sound, bool bt709 = false, QSize size = {64, 36})
{
    QTemporaryDir pictures;
    for (int j = 0; j < frames; ++j)
        if (!Flat(size, ClipColour(j)).save(pictures.filePath(QString::asprintf("f%03d.png", j))))
            return false;
    QStringList arguments{"-loglevel", "error", "-y", "-framerate", QString::number(fps), "-i",
                          pictures.filePath("f%03d.png")};
    if (sound)
        arguments << "-f" << "lavfi" << "-i" << QString("sine=frequency=440:duration=%1").arg(double(frames) / fps);
    const bool webm = path.endsWith(".webm");
    arguments << "-c:v" << (webm ? "libvpx-vp9" : "libx264") << "-pix_fmt" << "yuv420p";
    if (webm)
        arguments << "-b:v" << "0" << "-crf" << "20";
    // Tagged as an HD video is: a video writer then takes its pictures straight.
    if (bt709)
        arguments << "-vf" << "scale=out_color_matrix=bt709:out_range=tv" << "-colorspace" << "bt709"
                  << "-color_primaries" << "bt709" << "-color_trc" << "bt709";
    if (sound)
        arguments << "-c:a" << (webm ? "libopus" : "aac");
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace

class SlideSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("numbers as numbers") << "img2.jpg" << "img10.jpg" << true;
        QTest::newRow("and not the other way") << "img10.jpg" << "img2.jpg" << false;
        QTest::newRow("leading zeros") << "img007.jpg" << "img10.jpg" << true;
        QTest::newRow("letters before the number") << "a10.jpg" << "b2.jpg" << true;
        QTest::newRow("case aside") << "Beach.jpg" << "harbour.jpg" << true;
        QTest::newRow("a prefix first") << "img.jpg" << "img1.jpg" << true;
        QTest::newRow("equal names") << "a.jpg" << "a.jpg" << false;
        QTest::newRow("numbers longer than 64 bits") << "x99999999999999999999999" << "x100000000000000000000000" << true;
        QTest::newRow("folders too") << "day2/a.jpg" << "day10/a.jpg" << true;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(NaturalLess(a, b), less);
    }

    // A folder's pictures in the order asked for, the text file passed
    // over, hidden files and (without --recursive) sub-folders left out.
    void folderListing_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("as taken") << false << false << QStringList{"img10.jpg", "beach.png", "img2.jpg", "img1.jpg"};
        QTest::newRow("by name") << true << false << QStringList{"beach.png", "img1.jpg", "img2.jpg", "img10.jpg"};
        QTest::newRow("as taken, sub-folders too")
            << false << true << QStringList{"more/img3.jpg", "img10.jpg", "beach.png", "img2.jpg", "img1.jpg"};
        QTest::newRow("by name, sub-folders too")
            << true << true << QStringList{"beach.png", "img1.jpg", "img2.jpg", "img10.jpg", "more/img3.jpg"};
    }
    void folderListing()
    {
        QFETCH(bool, byName);
        QFETCH(bool, recursive);
        QFETCH(QStringList, names);
        Holiday holiday;
        // A link back up must not make the listing go round for ever.
        QVERIFY(QFile::link(holiday.folder, holiday.folder + "/more/back"));
        const FolderSlides slides
            = ListFolder(holiday.folder, "'holiday'", byName ? FolderOrder::Name : FolderOrder::Taken, recursive);
        QCOMPARE(holiday.Names(slides.files), names);
        QCOMPARE(slides.passedOver, QStringList{"notes.txt"});
    }

    void emptyFolder()
    {
        QTemporaryDir dir;
        Write(dir.filePath("readme.txt"), "nothing to see\n");
        QDir(dir.path()).mkdir("sub");
        Flat({8, 8}, Qt::red).save(dir.filePath("sub/a.png"));
        try {
            ListFolder(dir.path(), "'empty'", FolderOrder::Taken, false);
            QFAIL("a folder without pictures was taken");
        } catch (const RenderError& error) {
            QCOMPARE(QString(error.what()), "'empty': no picture or clip in this folder (its sub-folders are read with --recursive)");
        }
    }

    // The tool: `slideshow holiday/` shows the photos as taken (or by name),
    // and says once what it passed over.
    void folderShow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<int>>("order"); // indices into Holiday::taken
        QTest::newRow("as taken") << QStringList{"holiday/"} << QList<int>{0, 1, 2, 3};
        QTest::newRow("by name") << QStringList{"holiday", "--sort", "name"} << QList<int>{1, 3, 2, 0};
    }
    void folderShow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<int>, order);
        Holiday holiday;
        const ToolRun run = RunSlideshow(arguments + QStringList{"--size", "64x36", "--fps", "5", "--hold", "1",
                                                           "--transition", "0", "-o", "show.mp4"},
                                  holiday.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err.count("note:"), 1);
        QVERIFY2(run.err.contains("note: 'holiday"), qPrintable(run.err));
        QVERIFY2(run.err.contains("passed over 1 file that is not a picture or a clip: notes.txt\n"),
                 qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(holiday.dir.filePath("show.mp4"));
        QCOMPARE(video.frames.size(), std::size_t{20});
        for (int i = 0; i < order.size(); ++i) {
            const QRgb expected = holiday.taken[static_cast<std::size_t>(order[i])].second;
            const QRgb found = Mean(video.frames[static_cast<std::size_t>(5 * i + 2)]);
            QVERIFY2(Distance(found, expected) < 12, qPrintable(QString("picture %1: %2").arg(i).arg(found, 0, 16)));
        }
    }

    // A list line naming a folder brings in its pictures, each with the line's hold.
    void folderInList()
    {
        Holiday holiday;
        QVERIFY(Write(holiday.dir.filePath("show.txt"), "holiday/img1.jpg hold=2\nholiday hold=0.5\n"));
        const ToolRun run = RunSlideshow({"--list", "show.txt", "--size", "64x36", "--fps", "10", "--transition", "0", "-q",
                                   "-o", "show.mp4"},
                                  holiday.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(DecodeVideo(holiday.dir.filePath("show.mp4")).frames.size(), std::size_t{20 + 4 * 5});
    }

    // A show of a photo, a 4-s clip and a photo: the clip's frames in order
    // at the show's rate, nearest by time; its first frame revealed over the
    // photo before it, its last frame under the photo after it.
    void clipShow_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("hold"); // the clip's list setting
        QTest::addColumn<int>("clipFrames"); // in the show
        QTest::addColumn<bool>("bt709");
        QTest::newRow("mp4, its own length") << "clip.mp4" << "" << 120 << false;
        QTest::newRow("mp4, trimmed by hold=") << "clip.mp4" << "hold=2.5" << 75 << false;
        QTest::newRow("mp4 in BT.709, its frames taken straight") << "clip.mp4" << "" << 120 << true;
        QTest::newRow("webm") << "clip.webm" << "" << 120 << false;
    }
    void clipShow()
    {
        QFETCH(QString, clip);
        QFETCH(QString, hold);
        QFETCH(int, clipFrames);
        QFETCH(bool, bt709);
        QTemporaryDir dir;
        const QRgb before = qRgb(250, 250, 250), after = qRgb(10, 10, 10);
        Flat({64, 36}, before).save(dir.filePath("before.png"));
        Flat({64, 36}, after).save(dir.filePath("after.png"));
        QVERIFY(MakeClip(dir.filePath(clip), 40, 10, false, bt709));
        QVERIFY(Write(dir.filePath("show.txt"), ("before.png\n" + clip + " " + hold + "\nafter.png\n").toUtf8()));
        const ToolRun run = RunSlideshow({"--list", "show.txt", "--size", "64x36", "--fps", "30", "--hold", "1",
                                   "--transition", "1", "--effects", "sweep", "-o", "show.mp4"},
                                  dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The closing line counts the clip as a clip.
        QVERIFY2(run.err.contains("wrote show.mp4: 2 pictures and 1 clip, "), qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(dir.filePath("show.mp4"));
        // hold, reveal, the clip, reveal, hold
        QCOMPARE(video.frames.size(), static_cast<std::size_t>(30 + 30 + clipFrames + 30 + 30));
        QCOMPARE(DecodeVideo(dir.filePath("show.mp4")).streams, 1); // no sound asked for

        std::vector<QRgb> colours;
        for (int j = 0; j < 40; ++j)
            colours.push_back(ClipColour(j));
        // Show frame f of the clip's part is at f / 30 s: the clip's frame round(f / 3).
        for (int f = 0; f < clipFrames; ++f) {
            const QRgb found = Mean(video.frames[static_cast<std::size_t>(60 + f)]);
            const int expected = std::min(39, (f + 1) / 3);
            QVERIFY2(Nearest(found, colours) == expected && Distance(found, ClipColour(expected)) < 8,
                     qPrintable(QString("show frame %1: %2, not the clip's %3").arg(60 + f).arg(found, 0, 16).arg(expected)));
        }
        // Half-way through each reveal: the two sides and nothing else (but
        // the row where they meet, which the video blurs).
        const int last = std::min(39, (clipFrames - 1 + 1) / 3);
        const QImage& in = video.frames[45];
        const QImage& out = video.frames[static_cast<std::size_t>(60 + clipFrames + 15)];
        QVERIFY2(ShareOf(in, before) > 0.3 && ShareOf(in, ClipColour(0)) > 0.3
                     && ShareOf(in, before) + ShareOf(in, ClipColour(0)) > 0.9,
                 "the reveal into the clip is not its first frame over the photo before");
        QVERIFY2(ShareOf(out, ClipColour(last)) > 0.3 && ShareOf(out, after) > 0.3
                     && ShareOf(out, ClipColour(last)) + ShareOf(out, after) > 0.9,
                 "the reveal out of the clip is not the photo after over its last frame");
    }

    // The clip's sound: left out unless --clip-audio mix, then heard while the clip shows.
    void clipSound_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("sound"); // the clip has some
        QTest::addColumn<bool>("heard");
        QTest::newRow("left out") << QStringList{} << true << false;
        QTest::newRow("mixed") << QStringList{"--clip-audio", "mix"} << true << true;
        QTest::newRow("mixed, a clip without sound") << QStringList{"--clip-audio", "mix"} << false << false;
    }
    void clipSound()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, sound);
        QFETCH(bool, heard);
        QTemporaryDir dir;
        Flat({64, 36}, Qt::white).save(dir.filePath("a.png"));
        QVERIFY(MakeClip(dir.filePath("clip.mp4"), 20, 10, sound));
        const ToolRun run = RunSlideshow(QStringList{"a.png", "clip.mp4", "a.png", "--size", "64x36", "--fps", "10", "--hold",
                                              "1", "--transition", "0", "-q", "-o", "show.mp4"}
                                      + arguments,
                                  dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(dir.filePath("show.mp4"));
        QCOMPARE(video.frames.size(), std::size_t{40});
        QCOMPARE(video.streams, heard ? 2 : 1);
        if (!heard)
            return;
        const DecodedSound mixed = DecodeSound(dir.filePath("show.mp4"));
        // The clip shows from 1 s to 3 s; the photos are silent.
        QVERIFY2(mixed.Level(1.2, 2.8) > 0.05, qPrintable(QString::number(mixed.Level(1.2, 2.8))));
        QVERIFY2(mixed.Level(0.0, 0.9) < 0.01, qPrintable(QString::number(mixed.Level(0.0, 0.9))));
        QVERIFY2(mixed.Level(3.1, 3.9) < 0.01, qPrintable(QString::number(mixed.Level(3.1, 3.9))));
    }

    // Music and a clip together: fitted to the music, the clip keeps its
    // length and the pictures share the rest; the clip's sound is heard
    // under the music only while it plays.
    void clipsWithMusic()
    {
        QTemporaryDir dir;
        Flat({64, 36}, Qt::white).save(dir.filePath("a.png"));
        QVERIFY(MakeClip(dir.filePath("clip.mp4"), 20, 10, true));
        QVERIFY(varcanza::testing::WriteWav(dir.filePath("music.wav"), varcanza::testing::Tone(6.0, 880, 0.1f)));
        const QStringList show{"a.png", "clip.mp4", "a.png", "--size", "64x36", "--fps", "10", "--transition", "0",
                               "--audio", "music.wav", "--fit-to-audio", "--clip-audio", "mix", "-q",
                               // The music at its own level, the clip's sound against it.
                               "--loudness", "off"};
        const ToolRun run = RunSlideshow(show + QStringList{"-o", "show.mp4"}, dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const DecodedVideo video = DecodeVideo(dir.filePath("show.mp4"));
        QCOMPARE(video.frames.size(), std::size_t{60});
        QCOMPARE(video.streams, 2);
        const DecodedSound sound = DecodeSound(dir.filePath("show.mp4"));
        // The pictures hold 2 s each around the clip's own 2 s.
        const double before = sound.Level(0.2, 1.8), during = sound.Level(2.2, 3.8), after = sound.Level(4.2, 4.8);
        const QString levels = QStringLiteral("%1 %2 %3").arg(before).arg(during).arg(after);
        QVERIFY2(before > 0.05 && after > 0.05, qPrintable(levels));
        QVERIFY2(during > 1.3 * before && during > 1.3 * after, qPrintable(levels));

        // Cut on the beat of music that has none, the show keeps that timing.
        const ToolRun synced = RunSlideshow(show + QStringList{"--sync", "beats", "-o", "synced.mp4"}, dir.path());
        QVERIFY2(synced.exitCode == 0, qPrintable(synced.err));
        QCOMPARE(DecodeVideo(dir.filePath("synced.mp4")).frames.size(), std::size_t{60});
    }

    // --fit-to-audio stretches the pictures' holds only: a clip lasts its own length.
    void fittedHoldsWithClips_data()
    {
        QTest::addColumn<std::vector<double>>("holds");
        QTest::addColumn<std::vector<bool>>("clips");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<std::vector<double>>("fitted");
        QTest::newRow("pictures share what the clip leaves")
            << std::vector<double>{1, 4, 1} << std::vector<bool>{false, true, false} << 12.0 << std::vector<double>{3, 4, 3};
        QTest::newRow("pictures of no hold, equally")
            << std::vector<double>{0, 4, 0} << std::vector<bool>{false, true, false} << 10.0 << std::vector<double>{2, 4, 2};
        QTest::newRow("the clip longer than the sound")
            << std::vector<double>{1, 9} << std::vector<bool>{false, true} << 8.0 << std::vector<double>{};
        QTest::newRow("only clips") << std::vector<double>{4, 4} << std::vector<bool>{true, true} << 20.0
                                    << std::vector<double>{};
    }
    void fittedHoldsWithClips()
    {
        QFETCH(std::vector<double>, holds);
        QFETCH(std::vector<bool>, clips);
        QFETCH(double, seconds);
        QFETCH(std::vector<double>, fitted);
        QCOMPARE(SlideTiming::FittedHolds(holds, 1.0, seconds, clips), fitted);
    }

    // A clip that cannot be decoded is refused by name before anything is written.
    void badClips_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: the start of a real clip
        QTest::newRow("not a video") << QByteArray("a shopping list, not a film\n");
        QTest::newRow("cut short") << QByteArray();
    }
    void badClips()
    {
        QFETCH(QByteArray, bytes);
        const bool cut = bytes.isEmpty();
        QTemporaryDir dir;
        Flat({64, 36}, Qt::white).save(dir.filePath("a.png"));
        if (cut) {
            QVERIFY(MakeClip(dir.filePath("whole.mp4"), 20, 10, false));
            QFile whole(dir.filePath("whole.mp4"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            bytes = whole.read(whole.size() / 2);
            // An MP4 whose index comes last, cut before it.
            if (bytes.contains("moov"))
                bytes = bytes.left(bytes.indexOf("moov") - 4);
        }
        QVERIFY(Write(dir.filePath("broken.mp4"), bytes));
        const ToolRun run = RunSlideshow({"a.png", "broken.mp4", "a.png", "--size", "64x36", "--fps", "10", "-o", "show.mp4"},
                                  dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("'broken.mp4'"), qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath("show.mp4")));
        const QStringList made = cut ? QStringList{"a.png", "broken.mp4", "whole.mp4"} : QStringList{"a.png", "broken.mp4"};
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), made);
    }

    // The tool with --recursive: the photo in the sub-folder joins the show
    // in the order taken (first, as it was taken the day before the rest);
    // without it, the sub-folder is left out.
    void folderShowRecursive_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::newRow("sub-folders read") << true;
        QTest::newRow("sub-folders left out") << false;
    }
    void folderShowRecursive()
    {
        QFETCH(bool, recursive);
        Holiday holiday;
        QStringList arguments{"holiday", "--size", "64x36", "--fps", "5", "--hold", "1", "--transition", "0", "-q",
                              "-o", "frames/"};
        if (recursive)
            arguments << "--recursive";
        const ToolRun run = RunSlideshow(arguments, holiday.dir.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QDir frames(holiday.dir.filePath("frames"));
        const QStringList names = frames.entryList({"*.png"}, QDir::Files, QDir::Name);
        std::vector<QRgb> expected;
        if (recursive)
            expected.push_back(qRgb(128, 0, 128)); // more/img3.jpg
        for (const auto& [name, colour] : holiday.taken)
            expected.push_back(colour);
        QCOMPARE(names.size(), 5 * static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QRgb found = Mean(QImage(frames.filePath(names[static_cast<qsizetype>(5 * i + 2)])));
            QVERIFY2(Distance(found, expected[i]) < 12, qPrintable(QString("picture %1: %2").arg(i).arg(found, 0, 16)));
        }
    }
};

QTEST_MAIN(SlideSourcesTest)
#include "slide_sources_test.moc"
