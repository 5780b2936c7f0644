// varcanza-render as a user meets it: a video piped to standard output, the
// notes it gives (and -q keeps back), the folder -o DIR/ makes, what a killed
// run left behind cleaned away (and nothing else), trace's size limits.

#include "render_tool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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

    // -o DIR/ makes the folder, and those above it, when missing.
    void makesTheFolder()
    {
        QTemporaryDir folder;
        const ToolRun run
            = RunRender({"export", "split", "--duration", "0.2", "-q", "-o", folder.filePath("new/deeper/")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Entries(folder.filePath("new/deeper")),
                 (QStringList{"0000.png", "0001.png", "0002.png", "0003.png", "0004.png", "0005.png"}));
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
