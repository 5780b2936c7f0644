#include "slideshow.h"

#include "clip_slide.h"
#include "editor_project.h"
#include "image_pixels.h"
#include "job_frames.h"
#include "memory_pane.h"
#include "output_file.h"
#include "picture_folder.h"
#include "read_picture.h"
#include "render_error.h"
#include "render_job.h"
#include "reveal_map.h"
#include "show_player.h"
#include "show_text.h"
#include "show_reveals.h"
#include "shown_picture.h"
#include "slide_list.h"
#include "show_plan.h"
#include "show_parts.h"
#include "slideshow_document.h"
#include "slide_focus.h"
#include "music_timing.h"
#include "show_timing.h"
#include "slide_timing.h"
#include "slide_voices.h"
#include "stop_signals.h"
#include "video_clip.h"
#include "video_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <future>
#include <mutex>

namespace varcanza::render {

namespace {

// Whether the picture can be read at all: the loader's checks and a decode
// at the smallest size the format allows, without keeping anything. A clip
// is opened and its first frame decoded; unless its list line says how long
// it shows, it shows for its own length.
std::optional<std::string> Unreadable(Slide& slide)
{
    if (slide.clip) {
        try {
            const VideoClip clip(slide.path);
            if (!slide.holdSet)
                slide.hold = std::min(clip.Seconds(), MaxSlideSeconds);
            slide.sound = clip.HasSound();
            return std::nullopt;
        } catch (const ClipUnreadable& error) {
            return slide.shown + ": " + error.what();
        }
    }
    try {
        ReadPicture(slide.path, slide.shown, QSize(1, 1), Fit::Cover);
        return std::nullopt;
    } catch (const RenderError& error) {
        return error.what();
    }
}

// A clip as a slide: its first frame in the reveal that brings it in, each
// frame of its hold the clip's frame nearest its time, and the last of them
// under the reveal that takes it away. Asked for in order (a clip's frames
// are decoded forward only).
class ClipPicture final : public SlidePicture {
public:
    ClipPicture(std::unique_ptr<ClipSlide> clip, FrameRate fps) : clip_(std::move(clip)), fps_(fps)
    {
        shown_ = clip_->At(0);
    }
    bool Moves() const override { return true; }
    ImageView At(const SlideMoment& moment) override
    {
        const std::int64_t last = std::max<std::int64_t>(moment.held - 1, 0);
        const std::int64_t frame = std::clamp<std::int64_t>(moment.holdFrame, 0, last);
        if (frame > decoded_) {
            shown_ = clip_->At(SecondsOf(frame));
            decoded_ = frame;
        }
        return ViewOf(shown_);
    }
    ClipSlide& Clip() { return *clip_; }
    double SecondsOf(std::int64_t frame) const
    {
        return static_cast<double>(frame) * static_cast<double>(fps_.den) / static_cast<double>(fps_.num);
    }

private:
    std::unique_ptr<ClipSlide> clip_;
    FrameRate fps_;
    QImage shown_;
    std::int64_t decoded_ = 0;
};

// A slide ready to be shown, and the map of the reveal that brings it in.
struct Prepared {
    std::unique_ptr<SlidePicture> picture;
    RevealMap reveal;
    ClipPicture* clip = nullptr; // the picture, when it is a clip
};

// The slides that `path` brings: itself, or what its folder holds.
void AddSlides(const QString& path, const std::string& shown, const Slide& settings, const SlideshowOptions& options,
               const std::function<void(const std::string&)>& note, std::vector<Slide>& slides)
{
    if (!QFileInfo(path).isDir()) {
        Slide slide = settings;
        slide.path = path;
        slide.shown = shown;
        slide.clip = IsClipName(path);
        slides.push_back(std::move(slide));
        return;
    }
    const FolderSlides folder = ListFolder(path, shown, options.folderOrder, options.recursive);
    if (!folder.passedOver.isEmpty() && note) {
        const auto count = folder.passedOver.size();
        note(shown + ": passed over " + std::to_string(count)
             + (count == 1 ? " file that is not a picture or a clip: " : " files that are not pictures or clips: ")
             + FewNames(folder.passedOver));
    }
    const QDir top(QFileInfo(path).absoluteFilePath());
    for (const QString& file : folder.files) {
        Slide slide = settings;
        slide.path = file;
        slide.shown = "'" + LocalPath(top.relativeFilePath(file)) + "' in " + shown;
        slide.clip = IsClipName(file);
        slides.push_back(std::move(slide));
    }
}

// A slide's settings before its file is known.
Slide SettingsOf(double hold, const MotionOptions& motion, Fit fit)
{
    Slide settings;
    settings.hold = hold;
    settings.motion = motion;
    settings.fit = fit;
    return settings;
}

// What the show holds, for its closing line: "3 pictures", "2 pictures and 1 clip".
std::string CountText(const std::vector<Slide>& slides)
{
    const auto clips = static_cast<std::size_t>(std::count_if(slides.begin(), slides.end(), [](const Slide& slide) {
        return slide.clip;
    }));
    const auto counted = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    const std::size_t pictures = slides.size() - clips;
    if (clips == 0)
        return counted(pictures, "picture", "pictures");
    if (pictures == 0)
        return counted(clips, "clip", "clips");
    return counted(pictures, "picture", "pictures") + " and " + counted(clips, "clip", "clips");
}

// Each slide prepared on a second thread while the one before plays.
class FileSlides final : public ShowSlides {
public:
    explicit FileSlides(std::function<Prepared(std::size_t)> prepare, std::size_t count)
        : prepare_(std::move(prepare)), prepared_(count)
    {
    }
    ~FileSlides() override
    {
        if (next_.valid())
            next_.wait();
    }
    SlidePicture& Picture(int slide) override { return *Ready(slide).picture; }
    const RevealMap& RevealInto(int slide) override { return Ready(slide).reveal; }
    void Release(int slide) override { prepared_[static_cast<std::size_t>(slide)] = {}; }
    ClipPicture* Clip(int slide) { return Ready(slide).clip; }

private:
    Prepared& Ready(int slide)
    {
        const auto i = static_cast<std::size_t>(slide);
        if (!prepared_[i].picture) {
            prepared_[i] = next_.valid() && nextIndex_ == i ? next_.get() : prepare_(i);
            if (i + 1 < prepared_.size() && !prepared_[i + 1].picture) {
                nextIndex_ = i + 1;
                next_ = std::async(std::launch::async, prepare_, i + 1);
            }
        }
        return prepared_[i];
    }

    std::function<Prepared(std::size_t)> prepare_;
    std::vector<Prepared> prepared_;
    std::future<Prepared> next_;
    std::size_t nextIndex_ = 0;
};

} // namespace

std::vector<Slide> GatherSlides(const SlideshowOptions& options, const std::function<void(const std::string&)>& note)
{
    std::vector<Slide> slides;
    const Fit fit = options.output.fit.value_or(Fit::Auto);
    if (options.list.empty()) {
        for (const std::string& picture : options.pictures)
            AddSlides(QtPath(picture), "'" + picture + "'", SettingsOf(options.hold, options.motion, fit), options, note,
                      slides);
        return slides;
    }
    const SlideList list = ParseSlideList(ReadTextFile(options.list, "--list '" + options.list + "'", "a list has one picture a line"));
    if (!list.error.empty())
        throw RenderError("--list '" + options.list + "': " + list.error);
    const QDir folder = QFileInfo(QtPath(options.list)).absoluteDir();
    for (const SlideLine& line : list.slides) {
        const QString path = folder.filePath(QString::fromUtf8(line.picture));
        std::optional<EffectSettings> effect = line.effect;
        // A dissolve whose line names no seed takes --seed.
        if (effect && !line.seedGiven && options.reveals.effectSeed && effect->Info().OptionIndex("seed"))
            effect->Set("seed", *options.reveals.effectSeed);
        const MotionOptions motion{line.motion.value_or(options.motion.kind), line.zoom.value_or(options.motion.zoom),
                                   options.motion.seed};
        Slide settings = SettingsOf(line.hold.value_or(options.hold), motion, line.fit.value_or(fit));
        settings.holdInBeats = line.holdInBeats;
        settings.effect = effect;
        settings.caption = line.caption;
        settings.holdSet = line.hold.has_value();
        if (line.focus)
            settings.focus = RectF{double(line.focus->x), double(line.focus->y), double(line.focus->width),
                                   double(line.focus->height)};
        settings.look = line.look;
        if (!line.voice.empty())
            settings.voice = LocalPath(folder.filePath(QString::fromUtf8(line.voice)));
        AddSlides(path, "'" + line.picture + "' (--list '" + options.list + "', line " + std::to_string(line.line) + ")",
                  settings, options, note, slides);
    }
    return slides;
}

std::vector<EffectSettings> RevealsOf(const std::vector<Slide>& slides, const SlideReveals& options)
{
    if (slides.empty())
        return {};
    std::vector<EffectSettings> reveals = ShowReveals(slides.size() - 1, options.effects, options.randomSeed);
    for (std::size_t i = 1; i < slides.size(); ++i)
        reveals[i - 1] = slides[i].effect.value_or(reveals[i - 1]);
    return reveals;
}


namespace {

// Gathering: every slide checked before anything is written; one that cannot
// be read stops the show (with `status`), or with --skip-bad is left out.
std::vector<Slide> ReadableSlides(std::vector<Slide> slides, bool skipBad, int status, RenderJob& job)
{
    std::vector<Slide> readable;
    for (Slide& slide : slides) {
        ThrowIfStopped();
        if (const auto problem = Unreadable(slide)) {
            if (!skipBad)
                throw RenderError(*problem, status);
            job.Note(*problem + "; left out");
            continue;
        }
        readable.push_back(std::move(slide));
    }
    if (readable.empty())
        throw RenderError("no picture of the show could be read");
    return readable;
}

// Resolving: when each slide falls (on which beats), and the reveal that brings it in.
struct Resolved {
    SlideTiming timing;
    ShowBeats beats;
    std::vector<EffectSettings> reveals;
};

Resolved Resolve(const DocumentShow& show, RenderJob& job)
{
    const OutputOptions& output = show.options.output;
    ShowBeats beats;
    SlideTiming timing = TimeShow(show.slides, show.options, [&](const std::string& note) { job.Note(note); }, &beats);
    if (timing.Frames() < 1)
        throw RenderError("the show would last no frame: give a --hold or --transition above 0");
    if (!IsVideo(output.kind) && !show.options.editor && timing.Frames() > MaxFrames)
        throw RenderError("the show would have " + std::to_string(timing.Frames())
                          + " frames, more than 100000 for an animation or frames: lower --fps or write a video");
    return {std::move(timing), std::move(beats), RevealsOf(show.slides, show.options.reveals)};
}

// The words: the title and captions checked and laid out once, drawn over
// the frames; the subtitles drawn on them and, in a video, a track of their own.
struct Words {
    std::vector<Overlay> overlays;
    ShowSubtitles subtitles;
};

Words LayOutWords(const DocumentShow& show, QSize size, std::int64_t frames, RenderJob& job)
{
    const SlideshowOptions& options = show.options;
    const std::vector<Slide>& slides = show.slides;
    CheckShowText(slides, options, size);
    Words words;
    words.subtitles = ReadShowSubtitles(options, SubtitleStyle(options, slides), size, options.output.fps, frames,
                                          [&](const std::string& note) { job.Note(note); });
    const auto addCaption = [&](const std::string& text, CaptionRole role, const CaptionStyle& style, int slide) {
        const Caption caption(QString::fromStdString(text), size, role, style);
        if (!caption.IsEmpty())
            words.overlays.push_back(OverlayOf(caption, slide));
    };
    if (!options.title.empty() && !slides.front().clip)
        addCaption(options.title, CaptionRole::Title, TitleStyle(options, slides), 0);
    for (std::size_t i = 0; i < slides.size(); ++i)
        if (!slides[i].caption.empty() && !slides[i].clip)
            addCaption(slides[i].caption, CaptionRole::Caption, CaptionStyleOf(options, slides[i]), static_cast<int>(i));
    return words;
}

// The sound: the music with every voice placed in the show's time, and the clips' own sounds.
struct Sound {
    SoundSettings music;
    std::vector<ClipSound> clips;
};

Sound SoundOf(const DocumentShow& show, const SlideTiming& timing)
{
    const SlideshowOptions& options = show.options;
    Sound sound{WithSlideVoices(options.sound, show.slides, timing, options.output), {}};
    for (int i = 0; options.clipAudio && i < timing.Pictures(); ++i) {
        const Slide& slide = show.slides[static_cast<std::size_t>(i)];
        if (slide.clip && slide.sound)
            sound.clips.push_back({slide.path, timing.HoldStart(i), timing.RevealStart(i) - timing.HoldStart(i)});
    }
    return sound;
}

// Playing: each slide prepared on a second thread while the one before
// plays, the frames written through the job.
void Play(const DocumentShow& show, const ShowDocument& document, const Resolved& resolved, Words words,
          const Sound& sound, RenderJob& job)
{
    const SlideshowOptions& options = show.options;
    const std::vector<Slide>& slides = show.slides;
    const OutputOptions& output = options.output;
    const QColor background = BackgroundOf(output, "slideshow");
    const bool transparent = background.alpha() < 255;
    const QSize size(output.width, output.height);
    const std::vector<EffectSettings>& reveals = resolved.reveals;

    // Pictures are prepared on a second thread: its one note reaches the job through a lock.
    std::mutex noteLock;
    const FocusNote focusNote = [&](const std::string& text) {
        const std::lock_guard lock(noteLock);
        job.Note(text);
    };
    const auto prepare = [&](std::size_t i) {
        const Slide& slide = slides[i];
        Prepared prepared;
        if (slide.clip) {
            // A clip stands still in its reveals (its first frame in, its last out).
            try {
                auto clip = std::make_unique<ClipPicture>(
                    std::make_unique<ClipSlide>(slide.path, size, slide.fit, background), output.fps);
                prepared.clip = clip.get();
                prepared.picture = std::move(clip);
            } catch (const ClipUnreadable& error) {
                throw RenderError(slide.shown + ": " + error.what());
            }
        } else {
            const QImage picture = ReadPicture(slide.path, slide.shown, DecodeSizeFor(size, slide.motion), slide.fit);
            // The focus is in the file's upright pixels: scaled as the picture was decoded.
            std::optional<RectF> focus = FocusOf(slide, options.findFocus && !slide.focusKnown, size, focusNote);
            if (const QSize whole = focus ? UprightSizeOf(slide.path, slide.shown) : QSize(); whole.isValid())
                focus = ScaledBox(*focus, {whole.width(), whole.height()}, {picture.width(), picture.height()});
            prepared.picture = ShownPicture(picture, size, slide.fit, background, slide.motion, static_cast<int>(i), focus);
        }
        if (i > 0) {
            prepared.reveal = RevealMap::Of(reveals[i - 1], size.width(), size.height());
            RenderJob::CheckComplete(prepared.reveal);
        }
        return prepared;
    };
    FileSlides files(prepare, slides.size());

    // Each reveal's steps, counted without drawing: the timeline is known before any frame is.
    std::vector<std::int64_t> revealSteps;
    for (const EffectSettings& reveal : reveals)
        revealSteps.push_back(CountSteps(size.width(), size.height(), [&reveal](TracePane& Src, TracePane& Dst) {
            PlayEffect(reveal, Src, Dst);
        }));
    const ShowTimeline timeline(resolved.timing, std::move(revealSteps), options.reveals.easing);

    // The show's fingerprint is its document's, its files' contents compared apart; a part carries the
    // document with its plan, from which the join makes the show's sound and subtitles.
    OutputOptions written = output;
    written.subtitles = words.subtitles.track;
    written.arguments = {CanonicalShowText(document, true)};
    if (output.part) {
        ShowDocument carried = document;
        carried.plan = PlanOf(resolved.timing, resolved.beats, output.fps, sound.music);
        written.tags.push_back({DocumentTag, ShowDocumentLine(carried)});
    }
    std::vector<QString> inputs;
    for (const std::string& file : DocumentFiles(document))
        inputs.push_back(QtPath(file));
    job.Inputs(std::move(inputs));
    job.Open(written, size, resolved.timing.Frames(), transparent, sound.music, sound.clips);
    if (!words.subtitles.frames.Empty())
        job.DrawOver(&words.subtitles.frames);
    // A part's frames alone are played: the slides it never shows are never read.
    files.Picture(timeline.At(job.FirstFrame()).shown.slide);
    ThrowIfStopped();
    // Whether a video is of the size asked for: a clip filling it may then be taken straight.
    const bool evenSize = VideoSize(size) == size;
    // A video takes a clip's frames between its first and last straight from the clip when they fill it.
    JobFrames frames(job, transparent ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888, [&](const SlideMoment& moment) {
        ClipPicture* clip = files.Clip(moment.slide);
        return clip && evenSize && clip->Clip().FillsCanvas() && moment.holdFrame > 0 && moment.holdFrame + 1 < moment.held
            && job.AddClip(clip->Clip().Clip(), clip->SecondsOf(moment.holdFrame));
    });
    ShowPlayer(timeline, {size.width(), size.height()}, {options.reveals.softness, transparent}, files,
               std::move(words.overlays))
        .Play(job.FirstFrame(), job.EndFrame(), frames);
    job.Finish(CountText(slides));
}

// A show gathered from the arguments or read from its document, its slides
// checked: resolved, its words and its sound made (every check the render
// makes, so that a plan fails as its show would), then planned or played.
void RunShow(const DocumentShow& show, RenderJob& job)
{
    const OutputOptions& output = show.options.output;
    BackgroundOf(output, "slideshow");
    // The document keeps the slides as given; with --loop-pictures the show plays them again in turn.
    const ShowDocument document = DocumentOf(show.options, show.slides);
    const DocumentShow played{show.options, LoopedToMusic(show.slides, show.options)};
    const Resolved resolved = Resolve(played, job);
    Words words = LayOutWords(played, QSize(output.width, output.height), resolved.timing.Frames(), job);
    const Sound sound = SoundOf(played, resolved.timing);
    if (show.options.editor && !show.options.plan) {
        // A project for a video editor instead of frames: the voices placed as a video's would be.
        OutputOptions asVideo = output;
        asVideo.kind = OutputKind::Mp4;
        const SoundSettings voiced = WithSlideVoices(show.options.sound, played.slides, resolved.timing, asVideo);
        WriteEditorProject(played.slides, show.options, resolved.timing, resolved.reveals, voiced, words.subtitles.track,
                           BackgroundOf(output, "slideshow"), [&](const std::string& note) { job.Note(note); });
        job.Summary(output.out + ": " + CountText(played.slides) + ", " + std::to_string(resolved.timing.Frames())
                    + " frames, " + std::to_string(output.width) + " x " + std::to_string(output.height) + ", for "
                    + (*show.options.editor == EditorFlavour::Kdenlive ? "Kdenlive" : "Shotcut"));
        return;
    }
    if (show.options.plan) {
        PrintShowPlan(document, show.slides, played.slides, resolved.timing, show.options, resolved.beats,
                      PlanOf(resolved.timing, resolved.beats, output.fps, sound.music),
                      [&](const std::string& note) { job.Note(note); });
        return;
    }
    Play(played, document, resolved, std::move(words), sound, job);
}

} // namespace

int RunSlideshow(const SlideshowOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("slideshow", output.quiet, output.jsonProgress);
    return job.Run([&] {
        BackgroundOf(output, "slideshow");
        RenderJob::CheckTarget(output);
        const std::vector<Slide> slides = ReadableSlides(
            GatherSlides(options, [&](const std::string& text) { job.Note(text); }), options.skipBad, 1, job);
        // The arguments make a document, and the show is the document's, as a document read from a file is.
        DocumentShow show = ShowOf(DocumentOf(options, slides), {}, output);
        for (std::size_t i = 0; i < slides.size(); ++i) {
            // Named in messages as the arguments or the list's lines give them.
            show.slides[i].shown = slides[i].shown;
            show.slides[i].sound = slides[i].sound;
        }
        show.options.plan = options.plan;
        show.options.sheet = options.sheet;
        show.options.editor = options.editor;
        RunShow(show, job);
    });
}

int RunShowDocument(const ShowDocumentOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("render", output.quiet, output.jsonProgress);
    return job.Run([&] {
        RenderJob::CheckTarget(output);
        const ShowDocument document = ReadDocumentFile(options.document);
        DocumentShow show = ShowOf(document, QFileInfo(QtPath(options.document)).absolutePath(), output, options.given);
        // A document names its files itself: one that cannot be read is a mistake in it.
        show.slides = ReadableSlides(std::move(show.slides), options.skipBad, 2, job);
        show.options.plan = options.plan;
        show.options.editor = options.editor;
        RunShow(show, job);
    });
}

} // namespace varcanza::render
