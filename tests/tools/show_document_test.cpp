// A show as one document, as the built tool reads and writes it: the
// document --plan prints renders exactly the show of its arguments (frames,
// samples and subtitle cues), and so do its parts joined; every setting of a
// document changes the show; a bad document is refused in one line, naming
// the JSON path, before anything is written; the fingerprint that
// --skip-existing compares is the show's, whatever the order of its options;
// and --plan's documents keep to docs/show.schema.json.

#include "decoded_animation.h"
#include "render_tool.h"
#include "test_sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace varcanza::testing;

namespace {

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A subtitle stream's cues: start and end in milliseconds, and the text.
struct TrackCue {
    std::int64_t startMs, endMs;
    QString text;
    bool operator==(const TrackCue&) const = default;
};

std::vector<TrackCue> SubtitleCues(const QString& path)
{
    std::vector<TrackCue> cues;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return cues;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (index >= 0 && av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[index];
        if (packet->stream_index == index) {
            // mov_text: a 16-bit length, then the text.
            QByteArray text(reinterpret_cast<const char*>(packet->data), packet->size);
            text = text.mid(2, (std::uint8_t(text[0]) << 8) | std::uint8_t(text[1]));
            const auto ms = [&](std::int64_t t) { return av_rescale_q(t, stream->time_base, AVRational{1, 1000}); };
            if (!text.isEmpty())
                cues.push_back({ms(packet->pts), ms(packet->pts + packet->duration), QString::fromUtf8(text)});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return cues;
}

// An RFC 7386 merge patch: `patch`'s members replace `target`'s, objects merged, null removing.
QJsonObject Merged(QJsonObject target, const QJsonObject& patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->isNull())
            target.remove(it.key());
        else if (it->isObject() && target[it.key()].isObject())
            target[it.key()] = Merged(target[it.key()].toObject(), it->toObject());
        else
            target[it.key()] = *it;
    }
    return target;
}

// The base document of the option table: three pictures, 64 x 36 at 10 fps, a 2.6-s show.
QJsonObject BaseDocument()
{
    QJsonArray slides;
    for (const char* name : {"a.png", "b.png", "c.png"})
        slides.append(QJsonObject{{"source", name}});
    return {{"version", 1},
            {"output", QJsonObject{{"size", QJsonArray{64, 36}}, {"fps", 10}, {"crf", 0}}},
            {"slides", slides},
            {"reveals", QJsonObject{{"seconds", 0.4}, {"effects", QJsonArray{"curtain"}}}},
            {"timing", QJsonObject{{"hold", 0.6}}}};
}

// `document` with `patch` merged in; its members "slide0" to "slide2" are merged into that slide.
QJsonObject Patched(QJsonObject document, const QByteArray& patchText)
{
    QJsonObject patch = QJsonDocument::fromJson(patchText).object();
    QJsonArray slides = document["slides"].toArray();
    for (int i = 0; i < slides.size(); ++i) {
        const QString key = QStringLiteral("slide%1").arg(i);
        if (patch.contains(key)) {
            slides[i] = Merged(slides[i].toObject(), patch[key].toObject());
            patch.remove(key);
        }
    }
    document["slides"] = slides;
    return Merged(document, patch);
}

// The option table's rows: a setting's name, the base document patched
// before and after it changes, and the output's kind (an extension).
struct SettingRow {
    const char* name;
    const char* before;
    const char* after;
    const char* kind = "mp4";
};
const SettingRow SettingRows[] = {
    {"output.size", "{}", R"({"output": {"size": [48, 28]}})"},
    {"output.fps", "{}", R"({"output": {"fps": 5}})"},
    {"output.background", R"({"output": {"fit": "contain"}})", R"({"output": {"fit": "contain", "background": "#ff8800"}})"},
    {"output.fit", "{}", R"({"output": {"fit": "contain"}})"},
    {"output.softness", "{}", R"({"output": {"softness": 0.5}})"},
    {"output.motion", "{}", R"({"output": {"motion": "zoom-in"}})"},
    {"output.zoom", R"({"output": {"motion": "zoom-in"}})", R"({"output": {"motion": "zoom-in", "zoom": 2}})"},
    {"output.seed", R"({"output": {"motion": "ken-burns"}})", R"({"output": {"motion": "ken-burns", "seed": 7}})"},
    {"output.focus", R"({"output": {"fit": "cover", "focus": "none"}})", R"({"output": {"fit": "cover"}})"},
    {"output.crf", "{}", R"({"output": {"crf": 40}})"},
    {"output.preset", R"({"output": {"crf": 30, "preset": "ultrafast"}})", R"({"output": {"crf": 30, "preset": "veryslow"}})"},
    {"output.quality", "{}", R"({"output": {"quality": 40}})", "webp"},
    {"output.loops webp", "{}", R"({"output": {"loops": 3}})", "webp"},
    {"output.loops gif", "{}", R"({"output": {"loops": 3}})", "gif"},
    {"slides.hold", "{}", R"({"slide0": {"hold": 1.2}})"},
    {"slides.effect", "{}", R"({"slide1": {"effect": "sweep,by-columns"}})"},
    {"slides.motion", "{}", R"({"slide0": {"motion": "pan"}})"},
    {"slides.zoom", R"({"slide0": {"motion": "zoom-out"}})", R"({"slide0": {"motion": "zoom-out", "zoom": 3}})"},
    {"slides.fit", "{}", R"({"slide2": {"fit": "contain"}})"},
    {"slides.focus", R"({"output": {"fit": "cover"}, "slide0": {"focus": null}})",
     R"({"output": {"fit": "cover"}, "slide0": {"focus": [0, 40, 20, 20]}})"},
    {"slides.caption", "{}", R"({"slide1": {"caption": "Harbour"}})"},
    {"slides.look", R"({"slide1": {"caption": "Harbour"}})",
     R"({"slide1": {"caption": "Harbour", "look": {"colour": "#ffd700"}}})"},
    {"slides.voice", "{}", R"({"slide1": {"voice": "voice.wav"}})"},
    {"slides.hold in beats", R"({"slide1": {"hold": 1}, "timing": {"sync": "beats", "beats": [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4]}})",
     R"({"slide1": {"hold": "5b"}, "timing": {"sync": "beats", "beats": [0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4]}})"},
    {"reveals.seconds", "{}", R"({"reveals": {"seconds": 0.2}})"},
    {"reveals.easing", "{}", R"({"reveals": {"easing": "ease-in"}})"},
    {"reveals.effects", "{}", R"({"reveals": {"effects": ["sweep"]}})"},
    {"reveals.random", R"({"reveals": {"effects": []}})", R"({"reveals": {"effects": [], "random": true}})"},
    {"words.title", "{}", R"({"words": {"title": "Summer"}})"},
    {"words.look", R"({"words": {"title": "Summer"}})", R"({"words": {"title": "Summer", "look": {"colour": "#ff0000"}}})"},
    {"words.subtitles", "{}", R"({"words": {"subtitles": [{"start": 0.5, "end": 1.5, "text": "Hello"}]}})"},
    {"words.subtitles file", "{}", R"({"words": {"subtitles": "words.srt"}})"},
    {"sound.songs", "{}", R"({"sound": {"songs": ["music.wav"]}})"},
    {"sound.start", R"({"sound": {"songs": ["music.wav"]}})", R"({"sound": {"songs": ["music.wav"], "start": 1}})"},
    {"sound.fadeIn", R"({"sound": {"songs": ["music.wav"]}})", R"({"sound": {"songs": ["music.wav"], "fadeIn": 1}})"},
    {"sound.fadeOut", R"({"sound": {"songs": ["music.wav"]}})", R"({"sound": {"songs": ["music.wav"], "fadeOut": 0}})"},
    {"sound.crossfade", R"({"sound": {"songs": ["short.wav", "music.wav"]}})",
     R"({"sound": {"songs": ["short.wav", "music.wav"], "crossfade": 0}})"},
    {"sound.loop", R"({"sound": {"songs": ["short.wav"]}})", R"({"sound": {"songs": ["short.wav"], "loop": true}})"},
    {"sound.voices", "{}", R"({"sound": {"voices": [{"file": "voice.wav", "start": 0.5}]}})"},
    {"sound.clips", R"({"slide1": {"source": "clip.mp4", "kind": "clip"}})",
     R"({"slide1": {"source": "clip.mp4", "kind": "clip"}, "sound": {"clips": true}})"},
    {"sound.duck", R"({"sound": {"songs": ["music.wav"], "voices": [{"file": "voice.wav"}]}})",
     R"({"sound": {"songs": ["music.wav"], "voices": [{"file": "voice.wav"}], "duck": 30}})"},
    {"timing.hold", "{}", R"({"timing": {"hold": 0.8}})"},
    {"timing.sync", R"({"timing": {"beats": [0, 0.7, 1.4, 2.1, 2.8, 3.5, 4.2]}})",
     R"({"timing": {"beats": [0, 0.7, 1.4, 2.1, 2.8, 3.5, 4.2], "sync": "beats"}})"},
    {"timing.beats", R"({"timing": {"sync": "beats", "beats": [0, 0.7, 1.4, 2.1, 2.8, 3.5, 4.2]}})",
     R"({"timing": {"sync": "beats", "beats": [0, 0.9, 1.8, 2.7, 3.6, 4.5]}})"},
    {"timing.fitToAudio", R"({"sound": {"songs": ["music.wav"]}})",
     R"({"sound": {"songs": ["music.wav"]}, "timing": {"fitToAudio": true}})"},
    {"sound.loudness", R"({"sound": {"songs": ["music.wav"]}})", R"({"sound": {"songs": ["music.wav"], "loudness": "off"}})"},
    {"timing.downbeats", R"({"timing": {"sync": "bars", "beats": [0, 0.35, 0.7, 1.05, 1.4, 1.75, 2.1, 2.45, 2.8, 3.15, 3.5, 3.85]}})",
     R"({"timing": {"sync": "bars", "beats": [0, 0.35, 0.7, 1.05, 1.4, 1.75, 2.1, 2.45, 2.8, 3.15, 3.5, 3.85], "downbeats": [0.35, 1.75, 3.15]}})"},
    {"timing.fitToMusic", R"({"sound": {"songs": ["music.wav"]}, "timing": {"sync": "beats", "beats": [0, 0.35, 0.7, 1.05, 1.4, 1.75, 2.1, 2.45, 2.8, 3.15, 3.5, 3.85]}})",
     R"({"sound": {"songs": ["music.wav"]}, "timing": {"sync": "beats", "beats": [0, 0.35, 0.7, 1.05, 1.4, 1.75, 2.1, 2.45, 2.8, 3.15, 3.5, 3.85], "fitToMusic": true}})"},
};

} // namespace

class ShowDocumentTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString Path(const QString& name) const { return dir_.filePath(name); }
    ToolRun Run(const QStringList& arguments) { return RunRender(arguments, {}, dir_.path()); }

    // Renders `document` to NAME.KIND (an MP4 lossless unless the document
    // says otherwise), with `options` added, and says what came of it.
    struct Rendered {
        Decoded video;
        DecodedSound sound;
    };
    Rendered Render(const QJsonObject& document, const QString& name, const QString& kind = "mp4",
                    const QStringList& options = {})
    {
        if (!Write(Path(name + ".json"), QJsonDocument(document).toJson()))
            return {};
        const QString out = name + "." + kind;
        const ToolRun run = Run(QStringList{"render", name + ".json", "-o", out, "-y", "-q"} + options);
        if (run.exitCode != 0)
            qWarning("%s", qPrintable(run.err));
        if (kind == "webp")
            return {DecodeWebP(Path(out)), {}};
        if (kind == "gif")
            return {DecodeGif(Path(out)), {}};
        return {DecodeVideo(Path(out)), DecodeSound(Path(out))};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Square pictures on a wide frame, each a colour with a light disc off its middle.
        const QColor colours[] = {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200)};
        for (int i = 0; i < 3; ++i) {
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(colours[i]);
            QPainter painter(&picture);
            painter.setBrush(Qt::white);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(16 + 12 * i, 10), 8, 8);
            painter.end();
            QVERIFY(picture.save(Path(QStringLiteral("%1.png").arg(QChar('a' + i)))));
        }
        QVERIFY(WriteWav(Path("music.wav"), Tone(4, 330)));
        QVERIFY(WriteWav(Path("short.wav"), Tone(0.8, 550)));
        QVERIFY(WriteWav(Path("voice.wav"), Tone(0.8, 880)));
        QVERIFY(Write(Path("words.srt"), "1\n00:00:00,300 --> 00:00:01,200\nFirst words\n\n"
                                         "2\n00:00:01,500 --> 00:00:02,400\nSecond\nin two lines\n"));
        QVERIFY(QDir(dir_.path()).mkpath("kept"));
        // A clip with a sound of its own, for the clips' sound.
        QCOMPARE(Run({"slideshow", "b.png", "c.png", "--size", "64x36", "--fps", "10", "--hold", "0.5", "--transition",
                      "0.2", "--audio", "music.wav", "--crf", "0", "-o", "clip.mp4", "-y", "-q"})
                     .exitCode,
                 0);
    }

    // The Done-when of the show document: the arguments' own show, the show
    // of the document their plan prints (kept in another folder, rendered
    // from a third), and three parts of the show joined are one show: the
    // same frames (lossless), samples and subtitle cues, the voice in all.
    void planAndPartsRenderTheArgumentsShow()
    {
        const QStringList show{"a.png", "b.png", "c.png", "--size", "64x36", "--fps", "10", "--hold", "0.6",
                               "--transition", "0.4", "--subtitles", "words.srt", "--voice", "voice.wav@1",
                               "--audio", "music.wav", "--crf", "0"};
        QCOMPARE(Run(QStringList{"slideshow"} + show + QStringList{"-o", "direct.mp4", "-y", "-q"}).exitCode, 0);
        const ToolRun plan = Run(QStringList{"slideshow"} + show + QStringList{"--plan"});
        QCOMPARE(plan.exitCode, 0);
        QVERIFY(Write(Path("kept/show.json"), plan.out));
        const ToolRun rendered = RunRender({"render", Path("kept/show.json"), "--crf", "0", "-o", "planned.mp4", "-y", "-q"},
                                           {}, Path("kept"));
        QCOMPARE(rendered.exitCode, 0);
        QStringList parts;
        for (int i = 1; i <= 3; ++i) {
            const QString part = QStringLiteral("part%1.mp4").arg(i);
            QCOMPARE(Run(QStringList{"slideshow"} + show + QStringList{"--part", QStringLiteral("%1/3").arg(i), "-o", part,
                                                                       "-y", "-q"})
                         .exitCode,
                     0);
            parts << part;
        }
        // The join is given no sound: the parts' document says it, voice and all.
        QCOMPARE(Run(QStringList{"join"} + parts + QStringList{"-o", "joined.mp4", "-y", "-q"}).exitCode, 0);

        const DecodedVideo direct = DecodeVideo(Path("direct.mp4"));
        const DecodedSound directSound = DecodeSound(Path("direct.mp4"));
        const std::vector<TrackCue> directCues = SubtitleCues(Path("direct.mp4"));
        QCOMPARE(direct.frames.size(), std::size_t{26});
        QCOMPARE(directCues.size(), std::size_t{2});
        QCOMPARE(directCues[1].text, "Second\nin two lines");
        // The voice is heard over the music from 1 s.
        QVERIFY(Strength(directSound.samples, DecodedSound::Rate, 880, 1.1, 1.7) > 0.05);
        for (const QString& name : {QString("kept/planned.mp4"), QString("joined.mp4")}) {
            const DecodedVideo video = DecodeVideo(Path(name));
            QCOMPARE(video.frames.size(), direct.frames.size());
            for (std::size_t i = 0; i < direct.frames.size(); ++i)
                QVERIFY2(video.frames[i] == direct.frames[i], qPrintable(name + " frame " + QString::number(i)));
            const DecodedSound sound = DecodeSound(Path(name));
            QCOMPARE(sound.samples.size(), directSound.samples.size());
            QVERIFY2(sound.samples == directSound.samples, qPrintable(name));
            QVERIFY2(SubtitleCues(Path(name)) == directCues, qPrintable(name));
        }
    }

    // A show cut on the music's beats: its plan keeps the beats found, and
    // renders the show of its arguments again, frame for frame and sample for sample.
    void planKeepsTheBeats()
    {
        QVERIFY(WriteWav(Path("clicks.wav"), Clicks(BeatTimes(120, 6), 6)));
        const QStringList show{"slideshow", "a.png", "b.png", "c.png", "a.png", "--size", "64x36", "--fps", "10",
                               "--hold", "0.7", "--transition", "0.4", "--audio", "clicks.wav", "--sync", "beats",
                               "--crf", "0"};
        QCOMPARE(Run(show + QStringList{"-o", "beat-direct.mp4", "-y", "-q"}).exitCode, 0);
        const ToolRun plan = Run(show + QStringList{"--plan"});
        QCOMPARE(plan.exitCode, 0);
        const QJsonObject document = QJsonDocument::fromJson(plan.out).object();
        QVERIFY(document["timing"].toObject()["beats"].toArray().size() >= 10);
        QVERIFY(Write(Path("beats.json"), plan.out));
        QCOMPARE(Run({"render", "beats.json", "-o", "beat-planned.mp4", "-y", "-q"}).exitCode, 0);
        const DecodedVideo direct = DecodeVideo(Path("beat-direct.mp4")), planned = DecodeVideo(Path("beat-planned.mp4"));
        QVERIFY(!direct.frames.empty());
        QVERIFY(planned.frames == direct.frames);
        QVERIFY(DecodeSound(Path("beat-planned.mp4")).samples == DecodeSound(Path("beat-direct.mp4")).samples);
    }

private:
    std::map<QByteArray, Rendered> rendered_;

    // The rows of the sound's settings, or of the others.
    static void SettingData(bool sound)
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("kind");
        for (const SettingRow& row : SettingRows) {
            const std::string_view name = row.name;
            if ((name.starts_with("sound.") || name == "slides.voice" || name == "timing.fitToAudio") == sound)
                QTest::newRow(row.name) << QByteArray(row.before) << QByteArray(row.after) << QString(row.kind);
        }
    }
    // A document patched so, rendered once to a KIND.
    const Rendered& RenderedWith(const QByteArray& patch, const QString& kind)
    {
        const QByteArray key = kind.toUtf8() + ":" + patch;
        if (!rendered_.contains(key))
            rendered_[key] = Render(Patched(BaseDocument(), patch), QStringLiteral("setting-%1").arg(rendered_.size()), kind);
        return rendered_[key];
    }
    void SettingCounts()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, kind);
        const Rendered& a = RenderedWith(before, kind);
        const Rendered& b = RenderedWith(after, kind);
        QVERIFY(!a.video.frames.empty());
        QVERIFY(!b.video.frames.empty());
        const bool framesDiffer = a.video.frames != b.video.frames || a.video.width != b.video.width
            || a.video.loops != b.video.loops;
        QVERIFY2(framesDiffer || a.sound.samples != b.sound.samples, "the setting changed nothing");
    }

private slots:
    // Each setting of a document, changed from `before` to `after` (merge
    // patches of the base document), changes the show's frames or sound: a
    // setting the renderer passed over would leave them as they were.
    void everySettingCounts_data() { SettingData(false); }
    void everySettingCounts() { SettingCounts(); }
    void everySoundSettingCounts_data() { SettingData(true); }
    void everySoundSettingCounts() { SettingCounts(); }

    // A WebP of a document that gives no quality keeps every pixel, as
    // --lossless does, whatever the command line's lossy default; one that
    // gives a quality is made lossy by it (which this small show shows).
    void webpWithoutQualityIsLossless()
    {
        const Rendered plain = Render(BaseDocument(), "webp-plain", "webp");
        const Rendered lossless = Render(BaseDocument(), "webp-lossless", "webp", {"--lossless"});
        const Rendered lossy = Render(Patched(BaseDocument(), R"({"output": {"quality": 90}})"), "webp-lossy", "webp");
        QVERIFY(!plain.video.frames.empty());
        QVERIFY(plain.video.frames == lossless.video.frames);
        QCOMPARE(lossy.video.frames.size(), plain.video.frames.size());
        QVERIFY(lossy.video.frames != plain.video.frames);
    }

    // A document the program cannot take is refused in one line that names
    // the JSON path and the value, with status 2, and nothing is written.
    void badDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong type") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png", "hold": "x"}]})")
                                    << R"('bad.json': slides[0].hold: expected seconds or "8b", got "x")";
        QTest::newRow("unknown key") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png", "colour": "red"}]})")
                                     << "'bad.json': slides[0].colour: unknown key (see docs/show-format.md)";
        QTest::newRow("negative hold") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png"}, {"source": "b.png", "hold": -1}]})")
                                       << R"('bad.json': slides[1].hold: expected seconds from 0 to 86400, or "8b", got -1)";
        QTest::newRow("missing picture") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png"}, {"source": "gone.png"}]})")
                                         << "slides[1] 'gone.png': no such file";
        QTest::newRow("newer version") << QByteArray(R"({"version": 2, "slides": [{"source": "a.png"}]})")
                                       << "'bad.json': version: 2 is newer than this program reads (up to 1): render it "
                                          "with a newer varcanza-render";
        QTest::newRow("no version") << QByteArray(R"({"slides": [{"source": "a.png"}]})")
                                    << "'bad.json': version: missing: a show document starts with \"version\": 1";
        QTest::newRow("no slides") << QByteArray(R"({"version": 1, "slides": []})")
                                   << "'bad.json': slides: expected a list of at least one slide, got []";
        QTest::newRow("unknown effect") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png"}, {"source": "b.png", "effect": "wobble"}]})")
                                        << "'bad.json': slides[1].effect: unknown effect 'wobble'";
        QTest::newRow("unknown colour") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png"}], "words": {"look": {"colour": "blurple"}}})")
                                        << R"(words.look.colour: expected a colour name such as gold, or "#rrggbb", got "blurple")";
        QTest::newRow("beats falling") << QByteArray(R"({"version": 1, "slides": [{"source": "a.png"}], "timing": {"beats": [1, 0.5]}})")
                                       << "'bad.json': timing.beats[1]: expected a time after the beat before (1), got 0.5";
        QTest::newRow("not JSON") << QByteArray(R"({"version": 1,)") << "'bad.json': not JSON: ";
    }
    void badDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        QVERIFY(Write(Path("bad.json"), document));
        QFile::remove(Path("bad.mp4"));
        const ToolRun run = Run({"render", "bad.json", "-o", "bad.mp4"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith("varcanza-render: ") && run.err.count('\n') == 1, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(Path("bad.mp4")));
    }

    // The plan runs every check the show runs: where the show is refused,
    // so is its plan, with the same status and message.
    void planFailsAsTheShowDoes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString longTitle = QString("A title far too long for four lines at this size ").repeated(6);
        QTest::newRow("title too long") << QStringList{"--title", longTitle, "--text-size", "0.5"};
        QTest::newRow("subtitle too long")
            << QStringList{"--subtitles", "long.srt", "--text-size", "0.5"};
        QTest::newRow("hold in beats without sync") << QStringList{"--list", "beats-list.txt"};
    }
    void planFailsAsTheShowDoes()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(Write(Path("long.srt"), "1\n00:00:00,000 --> 00:00:01,000\n"
                                        + QByteArray("words that do not fit the frame at all ").repeated(8) + "\n"));
        QVERIFY(Write(Path("beats-list.txt"), "a.png\nb.png hold=4b\n"));
        const QStringList pictures = arguments.contains("--list") ? QStringList{} : QStringList{"a.png", "b.png"};
        const QStringList show = QStringList{"slideshow"} + pictures + QStringList{"--size", "64x36"} + arguments;
        const ToolRun plan = Run(show + QStringList{"--plan"});
        const ToolRun render = Run(show + QStringList{"-o", "refused.mp4", "-y"});
        QVERIFY2(render.exitCode > 0, qPrintable(render.err));
        QCOMPARE(plan.exitCode, render.exitCode);
        QCOMPARE(plan.err, render.err);
        QVERIFY(plan.out.isEmpty());
    }

    // --skip-existing knows the show by its document and its files'
    // contents: the same show with its options in another order is left in
    // place, one of a changed picture is not.
    void fingerprintIsTheShows()
    {
        const QStringList show{"slideshow", "a.png", "b.png", "c.png", "--size", "64x36", "--hold", "0.5", "--fps", "10",
                               "--text-colour", "gold", "-o", "kept.mp4"};
        QCOMPARE(Run(show + QStringList{"-y", "-q"}).exitCode, 0);
        const ToolRun reordered = Run({"slideshow", "a.png", "b.png", "c.png", "-o", "kept.mp4", "--fps", "10",
                                       "--text-colour", "gold", "--hold", "0.5", "--size", "64x36", "--skip-existing"});
        QCOMPARE(reordered.exitCode, 0);
        QVERIFY2(reordered.err.contains("complete already"), qPrintable(reordered.err));

        QImage changed(Path("b.png"));
        changed.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(changed.save(Path("b2.png")));
        QVERIFY(QFile::rename(Path("b.png"), Path("b-kept.png")));
        QVERIFY(QFile::rename(Path("b2.png"), Path("b.png")));
        const ToolRun other = Run(show + QStringList{"--skip-existing", "-y"});
        QVERIFY(QFile::remove(Path("b.png")));
        QVERIFY(QFile::rename(Path("b-kept.png"), Path("b.png")));
        QCOMPARE(other.exitCode, 0);
        QVERIFY2(!other.err.contains("complete already") && other.err.contains("wrote"), qPrintable(other.err));
    }

    // The documents --plan prints, and the example of docs/show-format.md,
    // keep to the schema (python3-jsonschema); a document the schema refuses
    // is refused by the schema check too (so that it checks something).
    void documentsKeepToTheSchema()
    {
        QVERIFY(Write(Path("beats.txt"), "0\n0.8\n1.6\n2.4\n3.2\n4\n"));
        const ToolRun synced = Run({"slideshow", "a.png", "b.png", "c.png", "--size", "64x36", "--title", "Summer",
                                    "--subtitles", "words.srt", "--audio", "music.wav", "--voice", "voice.wav@0.5",
                                    "--beats", "beats.txt", "--plan"});
        QCOMPARE(synced.exitCode, 0);
        QVERIFY(Write(Path("planned.json"), synced.out));
        QVERIFY(Write(Path("invalid.json"), R"({"version": 1, "slides": [{"source": "a.png", "hold": "x"}]})"));
        const QString schema = QStringLiteral(VARCANZA_SOURCE_DIR "/docs/show.schema.json");
        const auto valid = [&](const QString& document) {
            QProcess python;
            python.start("python3", {"-c",
                                     "import json, sys, jsonschema\n"
                                     "schema = json.load(open(sys.argv[1]))\n"
                                     "jsonschema.validators.validator_for(schema).check_schema(schema)\n"
                                     "jsonschema.validate(json.load(open(sys.argv[2])), schema)\n",
                                     schema, document});
            python.waitForFinished(60'000);
            return python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
        };
        QVERIFY(valid(Path("planned.json")));
        QVERIFY(valid(QStringLiteral(VARCANZA_SOURCE_DIR "/docs/show-example.json")));
        QVERIFY(!valid(Path("invalid.json")));
    }
};

QTEST_MAIN(ShowDocumentTest)
#include "show_document_test.moc"
