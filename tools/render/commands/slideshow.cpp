#include "slideshow.h"

#include "clip_slide.h"
#include "composite.h"
#include "demonstration.h"
#include "image_pixels.h"
#include "output_file.h"
#include "picture_folder.h"
#include "read_picture.h"
#include "render_error.h"
#include "render_job.h"
#include "reveal_map.h"
#include "show_text.h"
#include "shown_picture.h"
#include "slide_list.h"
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
#include <random>

namespace varcanza::render {

namespace {

// A list is a few lines a picture: more than this is not a list.
constexpr qint64 MaxListBytes = 16 << 20;

std::string ReadListText(const std::string& list)
{
    const std::string shown = "--list '" + list + "'";
    const QFileInfo info(QtPath(list));
    if (!info.exists())
        throw RenderError(shown + ": no such file");
    if (!info.isFile())
        throw RenderError(shown + ": not a regular file");
    if (info.size() > MaxListBytes)
        throw RenderError(shown + ": larger than 16 MB; a list has one picture a line");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw RenderError(shown + ": " + file.errorString().toStdString());
    const QByteArray text = file.read(MaxListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw RenderError(shown + ": " + file.errorString().toStdString());
    return text.toStdString();
}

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

// A slide ready to be shown (a clip's first frame, and the clip), and the
// map of the reveal that brings it in.
struct Prepared {
    ShownPicture picture;
    RevealMap reveal;
    std::unique_ptr<ClipSlide> clip;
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

} // namespace

std::vector<Slide> GatherSlides(const SlideshowOptions& options, const std::function<void(const std::string&)>& note)
{
    std::vector<Slide> slides;
    const Fit fit = options.output.fit.value_or(Fit::Auto);
    if (options.list.empty()) {
        for (const std::string& picture : options.pictures)
            AddSlides(QtPath(picture), "'" + picture + "'",
                      {{}, {}, options.hold, false, std::nullopt, options.motion, fit, {}}, options, note, slides);
        return slides;
    }
    const SlideList list = ParseSlideList(ReadListText(options.list));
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
        Slide settings{{}, {}, line.hold.value_or(options.hold), line.holdInBeats, effect, motion, line.fit.value_or(fit),
                       line.caption};
        settings.holdSet = line.hold.has_value();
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
    std::vector<EffectSettings> reveals;
    // A generator whose sequence the C++ standard fixes: the same seed gives the same show everywhere.
    std::mt19937_64 random(options.randomSeed.value_or(0));
    for (std::size_t i = 1; i < slides.size(); ++i) {
        const std::size_t turn = i - 1;
        EffectSettings effect = options.randomSeed ? DemonstrationEffects[random() % DemonstrationEffects.size()]
            : !options.effects.empty()             ? options.effects[turn % options.effects.size()]
                                                   : DemonstrationEffects[turn % DemonstrationEffects.size()];
        reveals.push_back(slides[i].effect.value_or(effect));
    }
    return reveals;
}

int RunSlideshow(const SlideshowOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("slideshow", output.quiet);
    return job.Run([&] {
        const QColor background = BackgroundOf(output, "slideshow");
        const bool transparent = background.alpha() < 255;
        RenderJob::CheckTarget(output);

        // Every picture is checked before anything is written.
        std::vector<Slide> slides = GatherSlides(options, [&](const std::string& text) { job.Note(text); });
        std::vector<Slide> readable;
        for (Slide& slide : slides) {
            ThrowIfStopped();
            if (const auto problem = Unreadable(slide)) {
                if (!options.skipBad)
                    throw RenderError(*problem);
                job.Note(*problem + "; left out");
                continue;
            }
            readable.push_back(std::move(slide));
        }
        slides = std::move(readable);
        if (slides.empty())
            throw RenderError("no picture of the show could be read");

        const SlideTiming timing = TimeShow(slides, options, [&](const std::string& note) { job.Note(note); });
        if (timing.Frames() < 1)
            throw RenderError("the show would last no frame: give a --hold or --transition above 0");
        if (!IsVideo(output.kind) && timing.Frames() > MaxFrames)
            throw RenderError("the show would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000 for an animation or frames: lower --fps or write a video");
        const std::vector<EffectSettings> reveals = RevealsOf(slides, options.reveals);
        const QSize size(output.width, output.height);
        CheckShowText(slides, options, size);
        // Subtitles drawn over the frames, and in a video a track of their own; the voices.
        const ShowSubtitles subtitles = ReadShowSubtitles(options, SubtitleStyle(options, slides), size, output.fps);
        OutputOptions written = output;
        written.subtitles = subtitles.track;
        const SoundSettings sound = WithSlideVoices(options.sound, slides, timing, output);

        // The picture being prepared on the second thread. Declared after
        // everything it reads, so that leaving early waits for it first.
        std::future<Prepared> next;
        const auto prepare = [&](std::size_t i) {
            return std::async(std::launch::async, [&, i] {
                const Slide& slide = slides[i];
                const auto shown = [&]() -> Prepared {
                    if (slide.clip) {
                        // A clip stands still in its reveals (its first frame
                        // in, its last out), without captions.
                        try {
                            auto clip = std::make_unique<ClipSlide>(slide.path, size, slide.fit, background);
                            return {ShownPicture(clip->At(0), size, Fit::None, background, {}, static_cast<int>(i)),
                                    {}, std::move(clip)};
                        } catch (const ClipUnreadable& error) {
                            throw RenderError(slide.shown + ": " + error.what());
                        }
                    }
                    std::vector<Caption> captions;
                    if (i == 0 && !options.title.empty())
                        captions.emplace_back(QString::fromStdString(options.title), size, CaptionRole::Title,
                                              TitleStyle(options, slides));
                    if (!slide.caption.empty())
                        captions.emplace_back(QString::fromStdString(slide.caption), size, CaptionRole::Caption,
                                              CaptionStyleOf(options, slide));
                    const QImage picture = ReadPicture(slide.path, slide.shown,
                                                       ShownPicture::DecodeSizeFor(size, slide.motion), slide.fit);
                    return {ShownPicture(picture, size, slide.fit, background, slide.motion, static_cast<int>(i),
                                         std::move(captions)),
                            {}, nullptr};
                };
                Prepared prepared = shown();
                if (i > 0) {
                    prepared.reveal = RevealMap::Of(reveals[i - 1], size.width(), size.height());
                    RenderJob::CheckComplete(prepared.reveal);
                }
                return prepared;
            });
        };
        next = prepare(0);
        Prepared current = next.get();
        ThrowIfStopped();

        // Where frame k falls in picture i's time on screen, from its reveal
        // in to the end of its reveal out: the middle of the frame, as a share.
        const auto shareOf = [&timing](int i, std::int64_t k) {
            const std::int64_t start = i == 0 ? 0 : timing.RevealStart(i - 1);
            const std::int64_t end = i + 1 < timing.Pictures() ? timing.HoldStart(i + 1) : timing.Frames();
            return end > start ? (static_cast<double>(k - start) + 0.5) / static_cast<double>(end - start) : 0.0;
        };

        // The clips' sounds, each while its clip shows.
        std::vector<ClipSound> clipSounds;
        for (int i = 0; options.clipAudio && i < timing.Pictures(); ++i) {
            const std::size_t n = static_cast<std::size_t>(i);
            if (slides[n].clip && slides[n].sound)
                clipSounds.push_back({slides[n].path, timing.HoldStart(i), timing.RevealStart(i) - timing.HoldStart(i)});
        }
        job.Open(written, size, timing.Frames(), transparent, sound, clipSounds);
        if (!subtitles.frames.Empty())
            job.DrawOver(&subtitles.frames);
        // Whether a video is of the size asked for: a clip filling it may then be taken straight.
        const bool evenSize = VideoSize(size) == size;
        const QRegion all(QRect(QPoint(0, 0), size));
        QImage canvas(size, current.picture.At(0).format());
        for (int i = 0; i < timing.Pictures(); ++i) {
            const std::size_t n = static_cast<std::size_t>(i);
            // The next picture is read while this one is held.
            if (n + 1 < slides.size())
                next = prepare(n + 1);
            const std::int64_t held = timing.RevealStart(i) - timing.HoldStart(i);
            if (current.clip) {
                // A clip plays frame by frame, each the clip's frame nearest
                // its time; the last one shown stays under the next reveal.
                // A video takes the frames between straight from the clip
                // when they fill it.
                const bool straight = current.clip->FillsCanvas() && evenSize;
                for (std::int64_t f = 0; f < held; ++f) {
                    const double seconds
                        = static_cast<double>(f) * static_cast<double>(output.fps.den) / static_cast<double>(output.fps.num);
                    if (straight && f > 0 && f + 1 < held && job.AddClip(current.clip->Clip(), seconds))
                        continue;
                    if (f + 1 < held) {
                        job.Add(f == 0 ? current.picture.At(0) : current.clip->At(seconds), all);
                        continue;
                    }
                    // The last frame stays for the reveal out.
                    if (f > 0)
                        current.picture
                            = ShownPicture(current.clip->At(seconds), size, Fit::None, background, {}, i);
                    job.Add(current.picture.At(0), all);
                }
                current.clip.reset();
            } else if (current.picture.Moves()) {
                // A moving picture is a new frame every frame, in an animation too.
                for (std::int64_t f = 0; f < held; ++f)
                    job.Add(current.picture.At(shareOf(i, timing.HoldStart(i) + f)), all);
            } else {
                if (!job.SteadyRate() && held > 0)
                    job.Add(current.picture.At(0), all, held);
                for (std::int64_t f = 0; job.SteadyRate() && f < held; ++f)
                    job.Add(current.picture.At(0), f == 0 ? all : QRegion());
            }
            if (n + 1 == slides.size())
                break;
            Prepared coming = next.get();
            const std::int64_t frames = timing.HoldStart(i + 1) - timing.RevealStart(i);
            for (std::int64_t f = 0; f < frames; ++f) {
                const std::int64_t k = timing.RevealStart(i) + f;
                Composite(RowsOf(current.picture.At(shareOf(i, k))), RowsOf(coming.picture.At(shareOf(i + 1, k))),
                          coming.reveal,
                          {SlideTiming::StepsAt(f, frames, coming.reveal.Steps(), options.reveals.easing),
                           options.reveals.softness},
                          RowsOf(canvas));
                job.Add(canvas, all);
            }
            current = std::move(coming);
            current.reveal = RevealMap();
        }
        job.Finish(std::to_string(slides.size()) + (slides.size() == 1 ? " picture" : " pictures"));
    });
}

} // namespace varcanza::render
