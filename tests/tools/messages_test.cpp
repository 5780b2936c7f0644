// The tool's messages for bad values, as a user meets them: one line that
// names the option (or the file and its line) and the bad value, cut when it
// is long, never a file's raw bytes, nothing written; and the slideshow's
// help, which lists every option on a line of its own.

#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza::testing;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture shipped beside the program.
QString Shipped(const char* name) { return QFileInfo(QStringLiteral(VARCANZA_RENDER)).absolutePath() + '/' + name; }

} // namespace

class MessagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QFile::copy(Shipped("01.jpg"), dir_.filePath("photo.jpg")));
        QVERIFY(WriteWav(dir_.filePath("v.wav"), Tone(0.5, 880, 0.3f), 2));
        QVERIFY(WriteFile(dir_.filePath("noblank.srt"), "1\n00:00:00,000 --> 00:00:01,000\nUno\n"
                                                        "2\n00:00:01,000 --> 00:00:02,000\nDue\n"));
    }

    void badValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("a negative voice start")
            << QStringList{"--voice", "v.wav@-1"} << 2
            << "bad start time for --voice 'v.wav@-1': '-1'; expected seconds into the show from 0 to 86400";
        QTest::newRow("a voice start that is no number")
            << QStringList{"--voice", "v.wav@abc"} << 2
            << "bad start time for --voice 'v.wav@abc': 'abc'; expected seconds";
        QTest::newRow("subtitles missing a blank line")
            << QStringList{"--subtitles", "noblank.srt"} << 1
            << "--subtitles 'noblank.srt': line 5: the times of a cue within the text of the cue at line 2: end each "
               "cue with a blank line";
        QTest::newRow("a picture as the beats")
            << QStringList{"--beats", "photo.jpg", "--sync", "beats"} << 2
            << "--beats 'photo.jpg': line 1: not text (a picture or a sound?)";
        QTest::newRow("a misspelt progress") << QStringList{"--progress", "jsn"} << 2
                                             << "bad value for --progress: 'jsn'; expected bar or json";
        const QString title = QStringLiteral("parola ").repeated(300).trimmed();
        QTest::newRow("a title of 2,000 characters")
            << QStringList{"--title", title} << 2 << "--title: the text '" + title.left(40) + "...' does not fit";
        QTest::newRow("a crf that is not whole") << QStringList{"--crf", "18.5", "-o", "x.mp4"} << 2
                                                 << "bad value for --crf: '18.5'; expected a whole number";
        QTest::newRow("a crf out of range") << QStringList{"--crf", "52", "-o", "x.mp4"} << 2
                                            << "bad value for --crf: '52'; an MP4 takes 0 to 51";
        QTest::newRow("a quality out of range")
            << QStringList{"--quality", "101"} << 2
            << "bad value for --quality: '101'; expected a whole number from 0 to 100";
        QTest::newRow("a quality that is no number")
            << QStringList{"--quality", "good"} << 2 << "bad value for --quality: 'good'";
    }
    // One line: the tool's name, the option or the file with its line, the
    // bad value; status 2 for an argument, 1 for a file's content.
    void badValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QStringList command{"photo.jpg", "photo.jpg", "--size", "64x36", "--hold", "1", "--transition", "0.5"};
        command += arguments;
        if (!arguments.contains("-o"))
            command += QStringList{"-o", "out.webm"};
        const ToolRun run = RunSlideshow(command, dir_.path());
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.err.startsWith("varcanza-render: " + message), qPrintable(run.err));
        QVERIFY2(run.err.count('\n') == 1 && run.err.endsWith('\n') && run.err.size() < 300, qPrintable(run.err));
        // Text only: no byte of a picture, no control code.
        for (const QChar c : run.err)
            QVERIFY2(c == '\n' || (c.isPrint() && c != QChar::ReplacementCharacter), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(dir_.filePath("out.webm")) && !QFileInfo::exists(dir_.filePath("x.mp4")));
    }

    // A voice's file name with a '@' of its own is the file's when it exists.
    void aVoiceNamedWithAnAt()
    {
        QVERIFY(QFile::copy(dir_.filePath("v.wav"), dir_.filePath("v@home.wav")));
        const ToolRun run = RunSlideshow({"photo.jpg", "--size", "64x36", "--hold", "1", "--voice", "v@home.wav",
                                          "--plan"},
                                         dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // Every option of the slideshow has a line of its own in its help.
    void helpListsEveryOption()
    {
        const ToolRun run = RunRender({"slideshow", "--help"});
        QCOMPARE(run.exitCode, 0);
        const QString help = QString::fromUtf8(run.out);
        for (const char* option : {"--progress", "--skip-existing", "--lossless", "--preset", "--zoom"}) {
            const QRegularExpression line(QStringLiteral("\\n\\s+%1\\b[^\\n]*\\S{3}").arg(QLatin1String(option)));
            QVERIFY2(help.contains(line), option);
        }
    }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
