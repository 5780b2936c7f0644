// varcanza-render as a user meets it: a video piped to standard output (and
// refused onto a terminal), the notes it gives (and -q keeps back), the
// folders -o makes, what a killed run left behind cleaned away (and nothing
// else) by every writing command, pipes refused where a file is asked for,
// trace's size limits.

#include "render_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace varcanza::testing;

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A video's one stream, as its container says: the codec, the size and the
// number of frames (packets) it holds.
struct Stream {
    QString codec;
    QSize size;
    int frames = 0;
};

Stream Probe(const QString& path)
{
    Stream stream;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return stream;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVCodecParameters* codec = format->streams[0]->codecpar;
        stream.codec = QString::fromLatin1(avcodec_get_name(codec->codec_id));
        stream.size = QSize(codec->width, codec->height);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            ++stream.frames;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return stream;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A picture shipped beside the program.
QString Shipped(const char* name) { return QFileInfo(QStringLiteral(VARCANZA_RENDER)).absolutePath() + '/' + name; }

// Each writing command, quick and quiet, with {out} for its -o.
QStringList QuickCommand(const QString& command)
{
    if (command == "export")
        return {"export", "split", "--duration", "0.2", "-q", "-o", "{out}"};
    if (command == "slideshow")
        return {"slideshow", Shipped("01.jpg"), Shipped("02.jpg"), "--size", "32x24", "--hold", "0.1",
                "--transition", "0.2", "-q", "-o", "{out}"};
    return {"wipe-map", "sweep", "--size", "32x24", "-q", "-o", "{out}"};
}

QStringList With(QStringList arguments, const QString& out)
{
    for (QString& argument : arguments)
        argument.replace("{out}", out);
    return arguments;
}

} // namespace

class CommandLineExportTest : public QObject {
    Q_OBJECT

private slots:
    void standardOutput_data()
    {
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QString>("codec");
        QTest::newRow("fragmented MP4, the default") << QStringList{} << "h264";
        QTest::newRow("WebM") << QStringList{"--format", "webm"} << "vp9";
    }

    // A video to standard output, which a player reads as it comes.
    void standardOutput()
    {
        QFETCH(QStringList, format);
        QFETCH(QString, codec);
        const ToolRun run = RunRender(QStringList{"export", "sweep", "--duration", "1", "-q", "-o", "-"} << format);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QTemporaryDir folder;
        const QString file = folder.filePath("piped");
        Write(file, run.out);
        const Stream video = Probe(file);
        QCOMPARE(video.codec, codec);
        QCOMPARE(video.frames, 30);
        QCOMPARE(video.size, QSize(396, 262));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a format for a named file") << QStringList{"-o", "x.gif", "--format", "webm"} << "--format applies only to -o -";
        QTest::newRow("no animation to standard output") << QStringList{"-o", "-", "--format", "gif"} << "--format";
        QTest::newRow("frames in a file's place") << QStringList{"-o", "{file}/"} << "cannot write --out";
    }

    // Refused with a message that names the fault, and nothing written.
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir folder;
        Write(folder.filePath("file"), "mine");
        for (QString& argument : arguments)
            argument.replace("{file}", folder.filePath("file"));
        const ToolRun run = RunRender(QStringList{"export", "sweep", "--duration", "1"} << arguments);
        QVERIFY(run.exitCode > 0);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(Entries(folder.path()), QStringList{"file"});
    }

    void notes_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("an odd size asked for a video") << "x.mp4" << QStringList{"--size", "65x49"}
                                                       << "a video's sides must be even";
        QTest::newRow("the window's odd size, chosen for the video") << "x.mp4" << QStringList{} << "";
        QTest::newRow("GIF frames under 20 ms") << "x.gif" << QStringList{"--fps", "60"} << "browsers show for 100 ms";
        QTest::newRow("GIF frames of 20 ms") << "x.gif" << QStringList{"--fps", "50"} << "";
    }

    // A note where one is due, and with -q nothing at all but errors.
    void notes()
    {
        QFETCH(QString, out);
        QFETCH(QStringList, arguments);
        QFETCH(QString, note);
        for (const bool quiet : {false, true}) {
            QTemporaryDir folder;
            QStringList command = QStringList{"export", "quadrant", "--duration", "0.2", "-o", folder.filePath(out)}
                << arguments;
            if (quiet)
                command << "-q";
            const ToolRun run = RunRender(command);
            QCOMPARE(run.exitCode, 0);
            if (quiet)
                QCOMPARE(run.err, QString());
            else if (note.isEmpty())
                QVERIFY2(!run.err.contains("note"), qPrintable(run.err));
            else
                QVERIFY2(run.err.contains("varcanza-render: note: ") && run.err.contains(note), qPrintable(run.err));
        }
    }

    void makesTheFolders_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("out");   // under a new folder
        QTest::addColumn<QStringList>("made"); // what the innermost folder holds
        const QStringList frames{"0000.png", "0001.png", "0002.png", "0003.png", "0004.png", "0005.png"};
        QTest::newRow("export: frames in a folder") << "export" << "new/deeper/" << frames;
        QTest::newRow("export: frames by a pattern") << "export" << "new/deeper/%04d.png" << frames;
        QTest::newRow("export: an animation") << "export" << "new/deeper/x.webp" << QStringList{"x.webp"};
        QTest::newRow("export: a video") << "export" << "new/deeper/x.mp4" << QStringList{"x.mp4"};
        QTest::newRow("slideshow: an animation") << "slideshow" << "new/deeper/x.gif" << QStringList{"x.gif"};
        QTest::newRow("wipe-map: a map") << "wipe-map" << "new/deeper/x.pgm" << QStringList{"x.pgm"};
    }

    // One rule for -o: the folders it names that are missing are made, for
    // every kind of output and every command.
    void makesTheFolders()
    {
        QFETCH(QString, command);
        QFETCH(QString, out);
        QFETCH(QStringList, made);
        QTemporaryDir folder;
        const ToolRun run = RunRender(With(QuickCommand(command), folder.filePath(out)));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(Entries(folder.filePath("new/deeper")), made);
    }

    // A failure leaves no folder made for it behind.
    void failureRemovesTheFoldersMade()
    {
        QTemporaryDir folder;
        // The video cannot start: its sound is missing.
        const ToolRun failed = RunRender({"slideshow", Shipped("01.jpg"), Shipped("01.jpg"), "--effects", "sweep",
                                          "--size", "32x24", "--hold", "0.1", "--transition", "0.2", "--audio",
                                          folder.filePath("none.wav"), "-q", "-o", folder.filePath("new/deeper/x.mp4")});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.contains("none.wav"), qPrintable(failed.err));
        QCOMPARE(Entries(folder.path()), QStringList());
    }

    void terminalRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("export") << "export";
        QTest::newRow("slideshow") << "slideshow";
    }

    // -o - onto a terminal is refused as a usage error (2) by every command
    // that writes a video, before any work, and nothing reaches the terminal.
    void terminalRefused()
    {
        QFETCH(QString, command);
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(terminal >= 0);
        QVERIFY(::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
        QProcess process;
        process.setStandardOutputFile(QString::fromLocal8Bit(::ptsname(terminal)));
        process.start(QStringLiteral(VARCANZA_RENDER), With(QuickCommand(command), "-"));
        const bool finished = process.waitForFinished(300'000);
        ::close(terminal);
        QVERIFY(finished);
        QCOMPARE(process.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(err.startsWith("varcanza-render: -o - writes a video to standard output, which is a terminal"),
                 qPrintable(err));
    }

    void pipesRefused_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {pipe}: a named pipe no one writes to
        QTest::addColumn<QString>("message");
        QTest::newRow("export --from") << QStringList{"export", "sweep", "--from", "{pipe}", "-o", "{dir}/x.gif"}
                                       << "--from '{pipe}': not a regular file";
        QTest::newRow("export --to") << QStringList{"export", "sweep", "--to", "{pipe}", "-o", "{dir}/x.gif"}
                                     << "--to '{pipe}': not a regular file";
        QTest::newRow("a slideshow's picture")
            << QStringList{"slideshow", Shipped("01.jpg"), "{pipe}", "--size", "32x24", "-o", "{dir}/x.gif"}
            << "'{pipe}': not a regular file";
        QTest::newRow("a slideshow's list") << QStringList{"slideshow", "--list", "{pipe}", "-o", "{dir}/x.gif"}
                                            << "--list '{pipe}': not a regular file";
        QTest::newRow("a slideshow's sound")
            << QStringList{"slideshow", Shipped("01.jpg"), Shipped("02.jpg"), "--size", "32x24", "--audio", "{pipe}",
                           "-o", "{dir}/x.mp4"}
            << "--audio '{pipe}': not a regular file";
    }

    // A named pipe where a file is read is refused before it is opened: the
    // command never waits for data that may never come.
    void pipesRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        for (QString& argument : arguments)
            argument.replace("{pipe}", pipe).replace("{dir}", folder.path());
        const ToolRun run = RunRender(arguments);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "varcanza-render: " + QString(message).replace("{pipe}", pipe) + "\n");
        QCOMPARE(Entries(folder.path()), QStringList{"pipe"});
    }

    // Before writing, the temporary files of the same output that a killed
    // run left are removed; nothing else is, however like them it looks.
    void staleTemporaries()
    {
        QTemporaryDir folder;
        const QStringList stale{".0003.png.1k3z9q.part", ".0123.png.a.part", ".x.webp.zzzzzzz.part"};
        const QStringList kept{
            ".0003.png.1k3z9q.part.old", // a frame moved aside: someone's earlier file
            ".notes.txt.1k3z9q.part",    // another file's
            ".y.webp.1k3z9q.part",       // another output's
            ".0003.png.1K3Z9Q.part",     // not a name this program makes
            ".0003.png.12345678.part",   // a number too long
            "0003.png.1k3z9q.part",      // not hidden
            ".0003.png..part",
            "notes.txt",
        };
        for (const QString& name : stale + kept)
            Write(folder.filePath(name), "x");
        QVERIFY(QDir(folder.path()).mkdir(".0004.png.abc.part")); // a folder: never removed
        const QStringList split{"export", "split", "--duration", "0.2", "-q", "-o"};
        QCOMPARE(RunRender(QStringList(split) << folder.path() + "/").exitCode, 0);
        QCOMPARE(RunRender(QStringList(split) << folder.filePath("x.webp")).exitCode, 0);
        QStringList expected = kept + QStringList{".0004.png.abc.part", "x.webp"};
        for (int k = 0; k < 6; ++k)
            expected << QString("%1.png").arg(k, 4, 10, QChar('0'));
        expected.sort();
        QCOMPARE(Entries(folder.path()), expected);
    }

    void staleTemporariesOfEveryCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        QTest::newRow("export") << "export" << "x.gif";
        QTest::newRow("slideshow") << "slideshow" << "x.webp";
        QTest::newRow("wipe-map") << "wipe-map" << "x.pgm";
    }

    // Every writing command removes what a killed run of the same target
    // left, and only that.
    void staleTemporariesOfEveryCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, target);
        QTemporaryDir folder;
        const QString stale = "." + target + ".1k3z9q.part";
        const QString kept = ".y" + target.mid(1) + ".1k3z9q.part"; // another output's
        Write(folder.filePath(stale), "x");
        Write(folder.filePath(kept), "x");
        const ToolRun run = RunRender(With(QuickCommand(command), folder.filePath(target)));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(Entries(folder.path()), (QStringList{kept, target}));
    }

    void closingLine_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("line"); // after "wrote OUT: "
        QTest::newRow("one picture") << QStringList{Shipped("01.jpg")} << "1 picture, 3 frames, 0.10 s, 32 x 24, ";
        QTest::newRow("two pictures") << QStringList{Shipped("01.jpg"), Shipped("02.jpg")}
                                      << "2 pictures, 12 frames, 0.40 s, 32 x 24, ";
    }

    // The slideshow's closing line counts its pictures as people do.
    void closingLine()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, line);
        QTemporaryDir folder;
        const QString out = folder.filePath("x.mp4");
        const ToolRun run = RunRender(QStringList{"slideshow"} + pictures
                                      + QStringList{"--size", "32x24", "--hold", "0.1", "--transition", "0.2", "-o", out});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.startsWith("wrote " + out + ": " + line) && run.err.count('\n') == 1, qPrintable(run.err));
    }

    void traceSizes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a row sweep as wide as the counters go") << QStringList{"sweep", "--size", "32767x1"} << 0 << "";
        QTest::newRow("a row sweep wider") << QStringList{"sweep", "--size", "40000x1"} << 2
                                          << "at a width of 40000; it takes at most 32767";
        QTest::newRow("an interlace a few lines short of it") << QStringList{"interlace", "--size", "2x32766"} << 2
                                                              << "at a height of 32766; it takes at most 32763";
        QTest::newRow("a curtain from the sides, wider") << QStringList{"curtain", "--size", "40000x1"} << 0 << "";
    }

    // A size beyond an effect's counters is refused before a line is printed,
    // with the largest it takes.
    void traceSizes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const ToolRun run = RunRender(QStringList{"trace"} << arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out.isEmpty(), exitCode != 0);
    }
};

QTEST_GUILESS_MAIN(CommandLineExportTest)
#include "command_line_export_test.moc"
