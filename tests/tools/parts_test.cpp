// A show in parts (slideshow --part) and their join, as the built tool does
// them: the parts hold exactly the whole show's frames, the join copies their
// pictures and adds the show's sound as the whole show has it, a part that
// is missing, twice or of another show is refused by name; and what a
// machine running them relies on: --part auto/N from a batch system's index,
// --skip-existing, --progress json.

#include "command_line.h"
#include "decoded_animation.h"
#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace varcanza;
using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

// The show: three pictures of 160 x 90 at 20 frames a second, held 0.3 s,
// with reveals of 0.4 s between them: 34 frames, which three parts split as
// 0-10, 11-21 and 22-33.
// `hold` other than 0.3 makes another show of the same pictures.
QStringList ShowWith(const QString& hold)
{
    return {"a.png", "b.png", "c.png", "--size", "160x90", "--fps", "20", "--hold", hold,
            "--transition", "0.4", "--effects", "sweep,dissolve,curtain"};
}
const QStringList Show = ShowWith("0.3");
constexpr int ShowFrames = 34;

// varcanza-render ARGUMENTS in `folder`, with the batch systems' index
// variables as `environment` sets them (and no others).
ToolRun Run(const QStringList& arguments, const QString& folder, const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove("JOB_COMPLETION_INDEX");
    variables.remove("SLURM_ARRAY_TASK_ID");
    for (const QString& setting : environment)
        variables.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process.setProcessEnvironment(variables);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VARCANZA_RENDER), arguments);
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The files in `folder`, by name.
QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The video stream's packets of a file, in the order they are stored.
std::vector<QByteArray> VideoPackets(const QString& path)
{
    std::vector<QByteArray> packets;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return packets;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video)
            packets.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

// Where a file is on the disk and when it last changed, which a file left as it is keeps.
struct Identity {
    ino_t inode = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};
Identity IdentityOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_ino, std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Standard error's lines, each parsed as a JSON object (an empty one where it is not).
std::vector<QJsonObject> JsonLines(const QString& err)
{
    std::vector<QJsonObject> lines;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        lines.push_back(document.isObject() ? document.object() : QJsonObject());
    }
    return lines;
}

} // namespace

class PartsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Part `index` of 3 of the show (with `more` arguments) to `out`; must succeed.
    void RenderPart(int index, const QString& out, const QStringList& more = {})
    {
        const ToolRun run = Run(QStringList{"slideshow"} + Show + more
                                    + QStringList{"--part", QStringLiteral("%1/3").arg(index), "-q", "-o", out},
                                dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // The parts the join tests take, 1, 2 and 3 of 3 in MP4, made once.
    void RenderParts()
    {
        for (int i = 1; i <= 3; ++i) {
            const QString part = QStringLiteral("part%1.mp4").arg(i);
            if (!QFileInfo::exists(Path(part)))
                RenderPart(i, part);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Noise-like pictures, so that every frame of a reveal differs from the next.
        for (int i = 0; i < 3; ++i) {
            QImage picture(160, 90, QImage::Format_RGB32);
            for (int y = 0; y < 90; ++y) {
                for (int x = 0; x < 160; ++x)
                    picture.setPixel(x, y, qRgb((x * 7 + i * 80) % 256, (y * 11 + x * i) % 256, (x * y + i * 50) % 256));
            }
            QVERIFY(picture.save(Path(QStringLiteral("%1.png").arg(QChar('a' + i)))));
        }
        QVERIFY(WriteWav(Path("song.wav"), Tone(3.0, 440), 1));
    }

    // Each part writes exactly its frames under the show's own numbers, and
    // together they are the whole show's frames, pixel for pixel (PNG is lossless).
    void pngPartsAreTheShowsFrames()
    {
        const ToolRun whole = Run(QStringList{"slideshow"} + Show + QStringList{"-q", "-o", "whole/"}, dir_.path());
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
        const QStringList wholeFiles = Files(Path("whole"));
        QCOMPARE(wholeFiles.size(), ShowFrames);
        // The first and last frame of each part: floor((I-1)*34/3) to floor(I*34/3) - 1.
        const std::pair<int, int> ranges[] = {{0, 10}, {11, 21}, {22, 33}};
        for (int i = 1; i <= 3; ++i) {
            const QString alone = QStringLiteral("alone%1/").arg(i);
            RenderPart(i, alone);
            const QStringList files = Files(Path(alone));
            QCOMPARE(files.size(), ranges[i - 1].second - ranges[i - 1].first + 1);
            QCOMPARE(files.front(), QStringLiteral("%1.png").arg(ranges[i - 1].first, 4, 10, QChar('0')));
            QCOMPARE(files.back(), QStringLiteral("%1.png").arg(ranges[i - 1].second, 4, 10, QChar('0')));
            // All parts into one folder, the second with -y: it leaves the others' frames alone.
            RenderPart(i, "together/");
        }
        // A part written again with -y leaves the other parts' frames alone.
        RenderPart(2, "together/", {"-y"});
        QCOMPARE(Files(Path("together")), wholeFiles);
        for (const QString& name : wholeFiles) {
            const QImage expected(Path("whole/" + name));
            const QImage got(Path("together/" + name));
            QVERIFY2(!expected.isNull() && got.convertToFormat(expected.format()) == expected, qPrintable(name));
        }
    }

    // The joined video holds the parts' packets in order, decodes to their
    // frames at the show's times, and has the whole show's sound, sample for
    // sample; the parts are silent.
    void joinCopiesThePartsAndAddsTheShowsSound()
    {
        RenderParts();
        const QStringList sound{"--audio", "song.wav", "--fade-in", "0.2", "--fade-out", "0.5"};
        const ToolRun whole
            = Run(QStringList{"slideshow"} + Show + sound + QStringList{"-q", "-o", "whole.mp4"}, dir_.path());
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
        // Any order of the parts.
        const ToolRun join = Run(QStringList{"join", "part3.mp4", "part1.mp4", "part2.mp4"} + sound
                                     + QStringList{"-o", "joined.mp4"},
                                 dir_.path());
        QVERIFY2(join.exitCode == 0, qPrintable(join.err));
        QVERIFY2(join.err.contains("wrote joined.mp4: 3 parts joined, 34 frames, 1.70 s"), qPrintable(join.err));

        std::vector<QByteArray> partPackets;
        DecodedVideo parts;
        for (int i = 1; i <= 3; ++i) {
            const QString part = Path(QStringLiteral("part%1.mp4").arg(i));
            for (QByteArray& packet : VideoPackets(part))
                partPackets.push_back(std::move(packet));
            const DecodedVideo decoded = DecodeVideo(part);
            QCOMPARE(decoded.streams, 1); // no sound
            parts.frames.insert(parts.frames.end(), decoded.frames.begin(), decoded.frames.end());
        }
        QCOMPARE(parts.frames.size(), std::size_t{ShowFrames});
        QVERIFY(VideoPackets(Path("joined.mp4")) == partPackets);
        const DecodedVideo joined = DecodeVideo(Path("joined.mp4"));
        QCOMPARE(joined.frames.size(), std::size_t{ShowFrames});
        for (std::size_t k = 0; k < joined.frames.size(); ++k) {
            QVERIFY2(joined.frames[k] == parts.frames[k], qPrintable(QString::number(k)));
            QVERIFY2(std::abs(joined.startsS[k] - static_cast<double>(k) / 20) < 1e-6, qPrintable(QString::number(k)));
        }

        const DecodedSound wholeSound = DecodeSound(Path("whole.mp4"));
        const DecodedSound joinedSound = DecodeSound(Path("joined.mp4"));
        QVERIFY(wholeSound.samples.size() > 48000);
        QCOMPARE(joinedSound.samples.size(), wholeSound.samples.size());
        QVERIFY(joinedSound.samples == wholeSound.samples);
    }

    // Lossless parts (--crf 0), joined, are the whole lossless show: frame
    // for frame, and its sound sample for sample.
    void losslessPartsAreTheWholeShow()
    {
        const QStringList lossless = Show + QStringList{"--crf", "0"};
        const QStringList sound{"--audio", "song.wav"};
        const ToolRun whole
            = Run(QStringList{"slideshow"} + lossless + sound + QStringList{"-q", "-o", "lossless.mp4"}, dir_.path());
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
        QStringList parts;
        for (int i = 1; i <= 3; ++i) {
            parts << QStringLiteral("lossless-part%1.mp4").arg(i);
            const ToolRun part = Run(QStringList{"slideshow"} + lossless
                                         + QStringList{"--part", QStringLiteral("%1/3").arg(i), "-q", "-o", parts.back()},
                                     dir_.path());
            QVERIFY2(part.exitCode == 0, qPrintable(part.err));
        }
        const ToolRun join
            = Run(QStringList{"join"} + parts + sound + QStringList{"-q", "-o", "lossless-joined.mp4"}, dir_.path());
        QVERIFY2(join.exitCode == 0, qPrintable(join.err));

        const DecodedVideo expected = DecodeVideo(Path("lossless.mp4"));
        const DecodedVideo joined = DecodeVideo(Path("lossless-joined.mp4"));
        QCOMPARE(expected.frames.size(), std::size_t{ShowFrames});
        QCOMPARE(joined.frames.size(), expected.frames.size());
        for (std::size_t k = 0; k < joined.frames.size(); ++k)
            QVERIFY2(joined.frames[k] == expected.frames[k], qPrintable(QString::number(k)));
        const DecodedSound expectedSound = DecodeSound(Path("lossless.mp4"));
        QVERIFY(expectedSound.samples.size() > 48000);
        QVERIFY(DecodeSound(Path("lossless-joined.mp4")).samples == expectedSound.samples);
    }

    // A part missing, given twice or of another show, or a file that is no
    // part, is refused by name, and nothing is written.
    void refusedParts_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << QStringList{"part1.mp4", "part3.mp4"}
                                 << "part 2/3 (frames 11 to 21) is missing";
        QTest::newRow("twice") << QStringList{"part1.mp4", "part2.mp4", "again2.mp4", "part3.mp4"}
                               << "'part2.mp4' and 'again2.mp4' are both part 2/3";
        QTest::newRow("another show") << QStringList{"part1.mp4", "other2.mp4", "part3.mp4"}
                                      << "'other2.mp4' is a part of another show than 'part1.mp4'";
        QTest::newRow("another picture") << QStringList{"part1.mp4", "part2.mp4", "changed3.mp4"}
                                         << "'changed3.mp4' is a part of another show";
        QTest::newRow("not a part") << QStringList{"part1.mp4", "plain.mp4", "part3.mp4"}
                                    << "'plain.mp4' is not a part of a show";
        QTest::newRow("no file") << QStringList{"part1.mp4", "part2.mp4", "nothing.mp4"}
                                 << "part 'nothing.mp4': no such file";
    }
    void refusedParts()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, said);
        RenderParts();
        if (!QFileInfo::exists(Path("again2.mp4"))) {
            QVERIFY(QFile::copy(Path("part2.mp4"), Path("again2.mp4")));
            // Another show: the same pictures held longer; another picture: the same arguments.
            const ToolRun other = Run(QStringList{"slideshow"} + ShowWith("0.35")
                                          + QStringList{"--part", "2/3", "-q", "-o", "other2.mp4"},
                                      dir_.path());
            QVERIFY2(other.exitCode == 0, qPrintable(other.err));
            QDir().mkpath(Path("changed"));
            for (const char* name : {"a.png", "b.png"})
                QVERIFY(QFile::copy(Path(name), Path(QStringLiteral("changed/") + name)));
            QImage c(Path("c.png"));
            c.setPixel(5, 5, qRgb(255, 0, 0));
            QVERIFY(c.save(Path("changed/c.png")));
            const ToolRun changed = Run(QStringList{"slideshow"} + Show + QStringList{"--part", "3/3", "-q", "-o", "../changed3.mp4"},
                                        Path("changed"));
            QVERIFY2(changed.exitCode == 0, qPrintable(changed.err));
            const ToolRun plain = Run(QStringList{"slideshow"} + Show + QStringList{"-q", "-o", "plain.mp4"}, dir_.path());
            QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
        }
        const ToolRun join = Run(QStringList{"join"} + parts + QStringList{"-o", "refused.mp4"}, dir_.path());
        QCOMPARE(join.exitCode, 1);
        QVERIFY2(join.err.contains(said), qPrintable(join.err));
        QVERIFY(!QFileInfo::exists(Path("refused.mp4")));
    }

    // --part auto/3 takes the part from Kubernetes' or Slurm's index (from
    // 0), and is refused without one or with one out of range.
    void autoPart_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // for a refusal
        QTest::newRow("slurm") << QStringList{"SLURM_ARRAY_TASK_ID=1"} << 0 << "";
        QTest::newRow("kubernetes") << QStringList{"JOB_COMPLETION_INDEX=1"} << 0 << "";
        QTest::newRow("kubernetes first") << QStringList{"JOB_COMPLETION_INDEX=1", "SLURM_ARRAY_TASK_ID=2"} << 0 << "";
        QTest::newRow("neither") << QStringList{} << 2 << "neither is set";
        QTest::newRow("past the end") << QStringList{"SLURM_ARRAY_TASK_ID=3"} << 2
                                      << "SLURM_ARRAY_TASK_ID is '3', expected 0 to 2";
        QTest::newRow("not a number") << QStringList{"JOB_COMPLETION_INDEX=x"} << 2 << "JOB_COMPLETION_INDEX is 'x'";
    }
    void autoPart()
    {
        QFETCH(QStringList, environment);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString out = QStringLiteral("auto-%1/").arg(QTest::currentDataTag()).replace(' ', '-');
        const ToolRun run
            = Run(QStringList{"slideshow"} + Show + QStringList{"--part", "auto/3", "-q", "-o", out}, dir_.path(), environment);
        QCOMPARE(run.exitCode, status);
        if (status != 0) {
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
            return;
        }
        const QStringList files = Files(Path(out));
        QCOMPARE(files.size(), 11);
        QCOMPARE(files.front(), QStringLiteral("0011.png"));
    }

    // --skip-existing leaves a complete output of the same show as it is
    // (the same file, untouched) and says so; an output of another show is
    // refused as ever.
    void skipExisting_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("check"); // the file whose identity must stay
        QTest::addColumn<QStringList>("more");
        QTest::newRow("mp4 part") << "skip.mp4" << "skip.mp4" << QStringList{"--part", "2/3"};
        QTest::newRow("webm show") << "skip.webm" << "skip.webm" << QStringList{};
        QTest::newRow("png part") << "skip/" << "skip/0033.png" << QStringList{"--part", "3/3"};
    }
    void skipExisting()
    {
        QFETCH(QString, out);
        QFETCH(QString, check);
        QFETCH(QStringList, more);
        const QStringList options = more + QStringList{"--skip-existing", "-o", out};
        const QStringList command = QStringList{"slideshow"} + Show + options;
        const ToolRun first = Run(command, dir_.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY2(first.err.contains("wrote "), qPrintable(first.err));
        const Identity before = IdentityOf(Path(check));
        QVERIFY(before.inode != 0);
        QTest::qSleep(20); // a file written again would have a later time
        const ToolRun again = Run(command, dir_.path());
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.err.contains("is complete already, of the same show: left as it is"), qPrintable(again.err));
        QVERIFY2(!again.err.contains("wrote "), qPrintable(again.err));
        QVERIFY(IdentityOf(Path(check)) == before);
        // Another show at the same place is not complete: refused without -y.
        const ToolRun other = Run(QStringList{"slideshow"} + ShowWith("0.35") + options, dir_.path());
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.err.contains("already exist"), qPrintable(other.err));
        QVERIFY(IdentityOf(Path(check)) == before);
    }

    // --progress json: every line on stderr is a JSON object, the progress
    // counts the output's frames, and the last line is the result.
    void jsonProgress_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("frames"); // in the progress lines; 0: none
        QTest::addColumn<QString>("result"); // "done" with the output, or "error" containing this
        QTest::newRow("show") << (QStringList{"slideshow"} + Show + QStringList{"-o", "json.mp4"}) << 0 << ShowFrames
                              << "json.mp4";
        QTest::newRow("part") << (QStringList{"slideshow"} + Show + QStringList{"--part", "3/3", "-o", "json3.mp4"})
                              << 0 << 12 << "json3.mp4";
        QTest::newRow("join") << QStringList{"join", "part1.mp4", "part2.mp4", "part3.mp4", "-o", "json-joined.mp4"}
                              << 0 << ShowFrames << "json-joined.mp4";
        QTest::newRow("export") << QStringList{"export", "sweep", "--from", "a.png", "--to", "b.png", "--duration", "0.2",
                                               "-o", "json-export.webm"}
                                << 0 << 6 << "json-export.webm";
        QTest::newRow("failure") << QStringList{"slideshow", "a.png", "missing.png", "-o", "json-bad.mp4"} << 1 << 0
                                 << "'missing.png'";
        QTest::newRow("bad arguments") << QStringList{"slideshow", "a.png", "--part", "4/3", "-o", "json-bad.mp4"} << 2
                                       << 0 << "bad value for --part";
    }
    void jsonProgress()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(int, frames);
        QFETCH(QString, result);
        if (arguments.front() == "join")
            RenderParts();
        const ToolRun run = Run(arguments + QStringList{"--progress", "json"}, dir_.path());
        QCOMPARE(run.exitCode, status);
        const std::vector<QJsonObject> lines = JsonLines(run.err);
        QVERIFY2(!lines.empty(), qPrintable(run.err));
        for (const QJsonObject& line : lines)
            QVERIFY2(!line.isEmpty(), qPrintable(run.err));
        const QJsonObject last = lines.back();
        if (status == 0) {
            QCOMPARE(last.value("done").toBool(), true);
            QCOMPARE(last.value("output").toString(), result);
        } else {
            QVERIFY2(last.value("error").toString().contains(result), qPrintable(run.err));
        }
        std::vector<QJsonObject> progress;
        for (const QJsonObject& line : lines) {
            if (line.contains("frame"))
                progress.push_back(line);
        }
        if (frames == 0) {
            QVERIFY(progress.empty() || status != 0);
            return;
        }
        // At the start and the end at least, the frames rising.
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.front().value("frame").toInt(), 0);
        QCOMPARE(progress.back().value("frame").toInt(), frames);
        for (std::size_t i = 0; i < progress.size(); ++i) {
            QCOMPARE(progress[i].value("frames").toInt(), frames);
            QVERIFY(progress[i].contains("seconds_left"));
            if (i > 0)
                QVERIFY(progress[i].value("frame").toInt() >= progress[i - 1].value("frame").toInt());
        }
    }

    // What makes a show's fingerprint: the arguments less those that only say
    // where the output goes and how the command reports.
    void showArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("output and reports") << QStringList{"a.jpg", "-o", "x.mp4", "--part", "1/3", "--hold", "2", "-q",
                                                           "-y", "--progress", "json", "--skip-existing", "b.jpg"}
                                            << QStringList{"a.jpg", "--hold", "2", "b.jpg"};
        QTest::newRow("joined values") << QStringList{"--out=x.mp4", "--part=auto/3", "--progress=json", "-ox.mp4",
                                                      "--hold=2", "--quiet", "--overwrite", "-qy"}
                                       << QStringList{"--hold=2"};
        QTest::newRow("after --") << QStringList{"a.jpg", "--", "-o"} << QStringList{"a.jpg", "--", "-o"};
    }
    void showArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        std::vector<std::string> text;
        for (const QString& argument : arguments)
            text.push_back(argument.toStdString());
        const std::vector<std::string_view> views(text.begin(), text.end());
        std::vector<std::string> expected;
        for (const QString& argument : kept)
            expected.push_back(argument.toStdString());
        QVERIFY(ShowArguments(views) == expected);
    }
};

QTEST_GUILESS_MAIN(PartsTest)
#include "parts_test.moc"
