/*
 * Binds the program to the video module's C interface. LoadVideoModule resolves every entry point
 * once. Each public function packs the program's settings into the module's C structs and calls it
 * with a message buffer. Check turns the returned status into RenderError or std::bad_alloc.
 * CSound and CTags build C views over borrowed strings, so the C++ settings must outlive each
 * call. ModuleWriter owns the open video handle: it feeds frames or whole clips and finishes the
 * video. JoinVideos passes a progress callback whose exceptions are carried back across the C
 * boundary.
 */
#include "video_module.h"

#include "render_error.h"
#include "output_file.h"
#include "video_clip.h"
#include "video_module_api.h"

#include <QCoreApplication>
#include <QLibrary>

#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

namespace varcanza::render {

namespace {

using Message = std::array<char, 1024>;

} // namespace

// The static is initialised once, on the first call. A failure is kept in error rather than
// thrown, so every later call fails the same way, prefixed with that caller's purpose.
const VideoModuleFunctions& LoadVideoModule(const std::string& purpose)
{
    static const VideoModuleFunctions module = [] {
        VideoModuleFunctions m;
        // Static, so the library stays loaded for the program's life and the resolved pointers
        // stay valid.
        static QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/varcanza-video"));
        // Casts the resolved symbol to the member's own function pointer type and reports whether
        // the symbol was found.
        const auto resolve = [](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // The interface number is checked before the rest are resolved, so a module of another
        // version is named as such rather than as incomplete.
        if (!resolve(m.interface, "varcanza_video_interface"))
            m.error = "the video module did not load (" + LocalPath(library.errorString()) + ")";
        else if (m.interface() != VARCANZA_VIDEO_INTERFACE)
            m.error = "the video module beside the program belongs to another version of it";
        else if (!resolve(m.open, "varcanza_video_open") || !resolve(m.add, "varcanza_video_add")
                 || !resolve(m.addClip, "varcanza_video_add_clip") || !resolve(m.repeat, "varcanza_video_repeat")
                 || !resolve(m.finish, "varcanza_video_finish") || !resolve(m.close, "varcanza_video_close")
                 || !resolve(m.audioLength, "varcanza_audio_length") || !resolve(m.audioBeats, "varcanza_audio_beats")
                 || !resolve(m.beatsFree, "varcanza_beats_free") || !resolve(m.clipOpen, "varcanza_clip_open")
                 || !resolve(m.clipFrame, "varcanza_clip_frame") || !resolve(m.clipClose, "varcanza_clip_close")
                 || !resolve(m.tags, "varcanza_video_tags") || !resolve(m.join, "varcanza_video_join"))
            m.error = "the video module is incomplete (" + LocalPath(library.errorString()) + ")";
        return m;
    }();
    // Throws on every call while error is set.
    if (!module.error.empty())
        throw RenderError(purpose + ": " + module.error);
    return module;
}

namespace {

// Turns a status other than OK into the exception the program expects (a
// bad sound file's message names it already).
void Check(int status, const Message& message)
{
    // Unlike the clip's check, every status other than OK and NO_MEMORY becomes RenderError with
    // the module's message as it stands.
    switch (status) {
    case VARCANZA_VIDEO_OK:
        return;
    case VARCANZA_VIDEO_NO_MEMORY:
        throw std::bad_alloc();
    default:
        throw RenderError(message.data());
    }
}

// The C settings over `sound`, valid while it and this live.
class CSound {
public:
    // paths_ holds pointers into sound.tracks' strings, and c_.paths points into paths_'s buffer.
    // Both stay valid only while sound and this object are unchanged.
    explicit CSound(const SoundSettings& sound)
    {
        for (const std::string& track : sound.tracks)
            paths_.push_back(track.c_str());
        c_.struct_size = sizeof c_;
        c_.paths = paths_.data();
        c_.count = static_cast<std::int32_t>(paths_.size());
        c_.loop = sound.loop ? 1 : 0;
        c_.start = sound.start;
        c_.fade_in = sound.fadeIn;
        c_.fade_out = sound.fadeOut;
        c_.crossfade = sound.crossfade;
        // Normalisation is on only when a loudness is given. Without one, loudness still gets
        // DefaultLoudness, but normalise is 0.
        c_.normalise = sound.loudness ? 1 : 0;
        c_.loudness = sound.loudness.value_or(DefaultLoudness);
        c_.true_peak = TruePeakCeiling;
    }
    const VarcanzaSound* Get() const { return &c_; }

private:
    std::vector<const char*> paths_;
    VarcanzaSound c_{};
};

// The C key and value pairs over `tags`, valid while they and this live.
class CTags {
public:
    // Flattens the pairs as key, value, key, value. Three tags give six pointers and a Count of 3;
    // no tags give a null array.
    explicit CTags(const std::vector<std::pair<std::string, std::string>>& tags)
    {
        for (const auto& [key, value] : tags) {
            c_.push_back(key.c_str());
            c_.push_back(value.c_str());
        }
    }
    const char* const* Get() const { return c_.empty() ? nullptr : c_.data(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(c_.size() / 2); }

private:
    std::vector<const char*> c_;
};

// Holds the handle that the module's open fills in through Handle(). The destructor closes that
// handle whether or not Finish ran.
class ModuleWriter final : public FrameWriter {
public:
    ModuleWriter(const VideoModuleFunctions& module, bool alpha) : module_(module), alpha_(alpha) {}
    ~ModuleWriter() override { module_.close(video_); }
    ModuleWriter(const ModuleWriter&) = delete;
    ModuleWriter& operator=(const ModuleWriter&) = delete;

    void Add(const Frame& frame) override
    {
        Message message{};
        // Nothing changed: the module encodes its last frame again, unconverted.
        if (frame.change.Empty() && added_) {
            Check(module_.repeat(video_, message.data(), message.size()), message);
            return;
        }
        added_ = true;
        // Alpha videos take RGBA8888, others RGBX8888. A canvas in another format is converted
        // into converted_, and the returned reference points there until the next conversion.
        const QImage::Format expected = alpha_ ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
        const QImage& canvas = frame.canvas.format() == expected ? frame.canvas : Converted(frame.canvas, expected);
        Check(module_.add(video_, canvas.constBits(), canvas.bytesPerLine(), message.data(), message.size()),
              message);
    }
    // An alpha video returns false without adding the clip. Otherwise the module takes the clip's
    // frames straight from its handle for `seconds`.
    bool AddClip(VideoClip& clip, double seconds) override
    {
        if (alpha_)
            return false;
        Message message{};
        Check(module_.addClip(video_, clip.Handle(), seconds, message.data(), message.size()), message);
        added_ = true;
        return true;
    }
    bool StoresChanges() const override { return false; }
    // Where the module's open puts the video it makes.
    VarcanzaVideo** Handle() { return &video_; }
    // Returns the byte count the module reports for the finished video.
    std::int64_t Finish() override
    {
        Message message{};
        std::int64_t bytes = 0;
        Check(module_.finish(video_, &bytes, message.data(), message.size()), message);
        return bytes;
    }

private:
    const QImage& Converted(const QImage& canvas, QImage::Format format)
    {
        converted_ = canvas.convertToFormat(format);
        return converted_;
    }

    const VideoModuleFunctions& module_;
    VarcanzaVideo* video_ = nullptr;
    bool added_ = false;
    bool alpha_;
    QImage converted_;
};

} // namespace

// Every pointer in c borrows from settings or from local vectors, which all live until open
// returns. The writer is made before open so that open can fill its handle; if Check throws, the
// unique_ptr destroys the writer.
std::unique_ptr<FrameWriter> OpenVideoWriter(const VideoSettings& settings)
{
    const VideoModuleFunctions& module = LoadVideoModule("cannot write a video");
    VarcanzaVideoSettings c{};
    c.struct_size = sizeof c;
    c.path = settings.path.c_str();
    c.width = settings.canvas.width();
    c.height = settings.canvas.height();
    // The numbers are checked before narrowing to 32 bits; 30000/1001 passes.
    if (settings.fps.num > INT32_MAX || settings.fps.den > INT32_MAX)
        throw RenderError("--fps " + settings.fps.Text() + ": too fine a fraction for a video");
    c.fps_num = static_cast<std::int32_t>(settings.fps.num);
    c.fps_den = static_cast<std::int32_t>(settings.fps.den);
    c.container = settings.kind == VideoKind::Mp4 ? VARCANZA_VIDEO_MP4 : VARCANZA_VIDEO_WEBM;
    const auto flag = [](bool on, VarcanzaVideoFlags flag) { return on ? static_cast<std::uint32_t>(flag) : 0u; };
    c.flags = flag(settings.overwrite, VARCANZA_VIDEO_OVERWRITE) | flag(settings.alpha, VARCANZA_VIDEO_ALPHA);
    c.frames = settings.frames;
    const CSound sound(settings.sound);
    // The C view is always built but passed only when there is music.
    c.sound = settings.sound.Empty() ? nullptr : sound.Get();
    std::vector<std::string> clipPaths;
    std::vector<VarcanzaClipSound> clipSounds;
    // clipPaths is filled completely before any c_str is taken. Pushing in the same loop could
    // reallocate clipPaths and move earlier short strings, leaving their pointers dangling.
    for (const ClipSound& sound : settings.clipSounds)
        clipPaths.push_back(LocalPath(sound.path));
    for (std::size_t i = 0; i < settings.clipSounds.size(); ++i)
        clipSounds.push_back({clipPaths[i].c_str(), settings.clipSounds[i].firstFrame, settings.clipSounds[i].frames});
    c.clip_sounds = clipSounds.empty() ? nullptr : clipSounds.data();
    c.clip_sound_count = static_cast<std::int32_t>(clipSounds.size());
    const CTags tags(settings.tags);
    c.tags = tags.Get();
    c.tag_count = tags.Count();
    // -1 asks for the encoder's default.
    c.crf = settings.crf.value_or(-1);
    c.preset = settings.preset.empty() ? nullptr : settings.preset.c_str();
    std::vector<VarcanzaVoice> voices;
    for (const VoiceSettings& voice : settings.sound.voices)
        voices.push_back({voice.path.c_str(), voice.start});
    c.voices = voices.empty() ? nullptr : voices.data();
    c.voice_count = static_cast<std::int32_t>(voices.size());
    c.duck_db = settings.sound.duckDb;
    std::vector<VarcanzaSubtitle> subtitles;
    for (const TimedText& subtitle : settings.subtitles)
        subtitles.push_back({subtitle.start, subtitle.end, subtitle.text.c_str()});
    c.subtitles = subtitles.empty() ? nullptr : subtitles.data();
    c.subtitle_count = static_cast<std::int32_t>(subtitles.size());
    auto writer = std::make_unique<ModuleWriter>(module, settings.alpha);
    Message message{};
    // open writes the new video's handle into the writer.
    Check(module.open(&c, writer->Handle(), message.data(), message.size()), message);
    return writer;
}

// Starts from the music's length, if any, then measures each voice as a one-file sound. The result
// is the latest end among them: music of 120 s and a voice at 100 s lasting 30 s give 130.
double AudioLength(const SoundSettings& sound)
{
    const VideoModuleFunctions& module = LoadVideoModule("cannot write a video");
    double seconds = 0;
    Message message{};
    if (!sound.Empty())
        Check(module.audioLength(CSound(sound).Get(), &seconds, message.data(), message.size()), message);
    for (const VoiceSettings& voice : sound.voices) {
        // A voice alone, as a sound of one file without fades.
        SoundSettings alone;
        alone.tracks = {voice.path};
        alone.fadeOut = 0;
        double length = 0;
        // Only BAD_AUDIO is rewritten. substr(8) drops the eight characters of "--audio ", so
        // "--audio 'x': cause" becomes "--voice 'x': cause".
        if (const int status = module.audioLength(CSound(alone).Get(), &length, message.data(), message.size());
            status == VARCANZA_VIDEO_BAD_AUDIO) {
            // The module names it as music; it is a voice.
            const std::string text = message.data();
            throw RenderError(text.starts_with("--audio ") ? "--voice " + text.substr(8) : text);
        } else {
            Check(status, message);
        }
        seconds = std::max(seconds, voice.start + length);
    }
    return seconds;
}

// The module allocates the arrays in found. They are copied into beats, and beatsFree runs once
// whether the copying succeeds or throws (a push_back can throw bad_alloc).
MusicBeats FindMusicBeats(const SoundSettings& sound, double until, double bpm)
{
    const VideoModuleFunctions& module = LoadVideoModule("cannot write a video");
    VarcanzaBeats found{};
    Message message{};
    Check(module.audioBeats(CSound(sound).Get(), until, bpm, &found, message.data(), message.size()), message);
    MusicBeats beats;
    try {
        beats.times.assign(found.times, found.times + found.count);
        for (std::int64_t i = 0; i < found.downbeat_count; ++i)
            beats.downbeats.push_back({found.downbeats[i], found.downbeat_strengths[i]});
        for (std::int64_t i = 0; i < found.phrase_count; ++i)
            beats.phrases.push_back({found.phrases[i], found.phrase_strengths[i]});
        beats.levels.assign(found.levels, found.levels + found.level_count);
        beats.levelStep = found.level_step;
    } catch (...) {
        module.beatsFree(&found);
        throw;
    }
    beats.bpm = found.bpm;
    beats.seconds = found.seconds;
    beats.end = found.end;
    beats.steady = found.steady != 0;
    module.beatsFree(&found);
    return beats;
}

// The module fills a buffer of MaxTextFileBytes with key=value lines. Lines without '=' are
// skipped, and a value keeps any later '=': "a=b=c" gives ("a", "b=c").
std::vector<std::pair<std::string, std::string>> ReadVideoTags(const std::string& path)
{
    const VideoModuleFunctions& module = LoadVideoModule("cannot read a video");
    std::vector<char> lines(MaxTextFileBytes); // a part's tags hold its show document
    Message message{};
    Check(module.tags(path.c_str(), lines.data(), lines.size(), message.data(), message.size()), message);
    std::vector<std::pair<std::string, std::string>> tags;
    // The text ends at the first NUL the module wrote.
    const std::string text(lines.data());
    for (std::size_t start = 0; start < text.size();) {
        // For a last line with no newline, find returns npos and min clamps it to the text's end.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (const auto equals = line.find('='); equals != std::string::npos)
            tags.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
    return tags;
}

std::int64_t JoinVideos(const JoinSettings& settings)
{
    const VideoModuleFunctions& module = LoadVideoModule("cannot join videos");
    // Checked before any C struct is built, as in OpenVideoWriter.
    if (settings.fps.num > INT32_MAX || settings.fps.den > INT32_MAX)
        throw RenderError("a frame rate of " + settings.fps.Text() + ": too fine a fraction for a video");
    std::vector<const char*> parts;
    for (const std::string& part : settings.parts)
        parts.push_back(part.c_str());
    VarcanzaJoinSettings c{};
    c.struct_size = sizeof c;
    c.path = settings.path.c_str();
    c.container = settings.kind == VideoKind::Mp4 ? VARCANZA_VIDEO_MP4 : VARCANZA_VIDEO_WEBM;
    c.flags = settings.overwrite ? static_cast<std::uint32_t>(VARCANZA_VIDEO_OVERWRITE) : 0u;
    c.parts = parts.data();
    c.part_frames = settings.frames.data();
    c.part_count = static_cast<std::int32_t>(parts.size());
    c.fps_num = static_cast<std::int32_t>(settings.fps.num);
    c.fps_den = static_cast<std::int32_t>(settings.fps.den);
    const CSound sound(settings.sound);
    c.sound = settings.sound.Empty() ? nullptr : sound.Get();
    const CTags tags(settings.tags);
    c.tags = tags.Get();
    c.tag_count = tags.Count();
    std::vector<VarcanzaSubtitle> subtitles;
    for (const TimedText& subtitle : settings.subtitles)
        subtitles.push_back({subtitle.start, subtitle.end, subtitle.text.c_str()});
    c.subtitles = subtitles.empty() ? nullptr : subtitles.data();
    c.subtitle_count = static_cast<std::int32_t>(subtitles.size());
    std::vector<VarcanzaVoice> voices;
    for (const VoiceSettings& voice : settings.sound.voices)
        voices.push_back({voice.path.c_str(), voice.start});
    c.voices = voices.empty() ? nullptr : voices.data();
    c.voice_count = static_cast<std::int32_t>(voices.size());
    c.duck_db = settings.sound.duckDb;
    // What the progress function throws (a stop signal) waits here while the module lets go of the join.
    std::exception_ptr thrown;
    // Passed to the C callback through its void* context, carrying the settings and the slot for a
    // caught exception.
    struct Context {
        const JoinSettings& settings;
        std::exception_ptr& thrown;
    } context{settings, thrown};
    c.context = &context;
    // A captureless lambda converts to a plain function pointer. An exception is stored, never
    // thrown through the module, and 1 asks the module to stop.
    c.progress = [](void* opaque, std::int64_t frames) -> int {
        auto& context = *static_cast<Context*>(opaque);
        try {
            if (context.settings.progress)
                context.settings.progress(frames);
            return 0;
        } catch (...) {
            context.thrown = std::current_exception();
            return 1;
        }
    };
    std::int64_t bytes = 0;
    Message message{};
    const int status = module.join(&c, &bytes, message.data(), message.size());
    // A stop caused by the callback rethrows what it caught. A STOPPED status without one goes to
    // Check like any other failure.
    if (status == VARCANZA_VIDEO_STOPPED && thrown)
        std::rethrow_exception(thrown);
    Check(status, message);
    return bytes;
}

} // namespace varcanza::render
