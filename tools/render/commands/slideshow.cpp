#include "slideshow.h"

#include "clip_slide.h"
#include "defaults.h"
#include "export.h"
#include "demonstration.h"
#include "export_error.h"
#include "frame_writer.h"
#include "image_pixels.h"
#include "output_file.h"
#include "picture_folder.h"
#include "picture_loader.h"
#include "progress_bar.h"
#include "reveal_map.h"
#include "slide_list.h"
#include "slide_timing.h"
#include "stop_signals.h"
#include "terminal.h"
#include "video_clip.h"
#include "video_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace varcanza::render {

namespace {

void ShowNote(const std::string& text) { std::fprintf(stderr, "varcanza-render: note: %s\n", text.c_str()); }

bool IsVideo(OutputKind kind) { return kind == OutputKind::Mp4 || kind == OutputKind::WebM; }

// A list is a few lines a picture: more than this is not a list.
constexpr qint64 MaxListBytes = 16 << 20;

std::string ReadListText(const std::string& list)
{
    const std::string shown = "--list '" + list + "'";
    const QFileInfo info(QtPath(list));
    if (!info.exists())
        throw ExportError(shown + ": no such file");
    if (!info.isFile())
        throw ExportError(shown + ": not a regular file");
    if (info.size() > MaxListBytes)
        throw ExportError(shown + ": larger than 16 MB; a list has one picture a line");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw ExportError(shown + ": " + file.errorString().toStdString());
    const QByteArray text = file.read(MaxListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw ExportError(shown + ": " + file.errorString().toStdString());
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
        LoadPicture(slide.path, {.upright = false, .atLeast = QSize(1, 1)});
        return std::nullopt;
    } catch (const LoadError& error) {
        return slide.shown + ": " + CauseInEnglish(error).toStdString();
    }
}

// A slide ready to be shown (a clip's first frame, and the clip), and the
// map of the reveal that brings it in.
struct Prepared {
    QImage picture;
    RevealMap reveal;
    std::unique_ptr<ClipSlide> clip;
};

// The slides `name` brings: itself, or what its folder holds.
void AddSlides(const QString& path, const std::string& shown, const Slide& settings, const SlideshowOptions& options,
               std::vector<Slide>& slides)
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
    if (!folder.passedOver.isEmpty() && !options.output.quiet) {
        const auto count = folder.passedOver.size();
        ShowNote(shown + ": passed over " + std::to_string(count)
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

std::vector<Slide> GatherSlides(const SlideshowOptions& options)
{
    std::vector<Slide> slides;
    if (options.list.empty()) {
        for (const std::string& picture : options.pictures)
            AddSlides(QtPath(picture), "'" + picture + "'", {{}, {}, options.hold, std::nullopt}, options, slides);
        return slides;
    }
    const SlideList list = ParseSlideList(ReadListText(options.list));
    if (!list.error.empty())
        throw ExportError("--list '" + options.list + "': " + list.error);
    const QDir folder = QFileInfo(QtPath(options.list)).absoluteDir();
    for (const SlideLine& line : list.slides) {
        const QString path = folder.filePath(QString::fromUtf8(line.picture));
        Slide settings{{}, {}, line.hold.value_or(options.hold), line.effect};
        settings.holdSet = line.hold.has_value();
        AddSlides(path, "'" + line.picture + "' (--list '" + options.list + "', line " + std::to_string(line.line) + ")",
                  settings, options, slides);
    }
    return slides;
}

std::vector<EffectSettings> RevealsOf(const std::vector<Slide>& slides, const SlideshowOptions& options)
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

QImage PrepareSlide(const Slide& slide, QSize size, Fit fit, const QColor& background)
{
    LoadOptions load;
    load.upright = true;
    if (fit != Fit::None) {
        load.atLeast = size;
        load.atLeastMode = fit == Fit::Contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
    }
    QImage picture;
    try {
        picture = LoadPicture(slide.path, load);
    } catch (const LoadError& error) {
        throw ExportError(slide.shown + ": " + CauseInEnglish(error).toStdString());
    }
    return Place(picture, size, fit, background);
}

int RunSlideshow(const SlideshowOptions& options)
{
    CatchStopSignals();
    const ExportOptions& output = options.output;
    CommandReport report;
    std::optional<ProgressBar>& progress = report.progress;
    try {
        const BackgroundChoice choice = ChooseBackground(output, "slideshow");
        if (!choice.error.empty())
            return report.Fail(choice.error, 2);
        const QColor background = choice.colour;
        const bool transparent = choice.Transparent();

        // Every picture is checked before anything is written.
        std::vector<Slide> slides = GatherSlides(options);
        std::vector<Slide> readable;
        for (Slide& slide : slides) {
            ThrowIfStopped();
            if (const auto problem = Unreadable(slide)) {
                if (!options.skipBad)
                    throw ExportError(*problem);
                if (!output.quiet)
                    ShowNote(*problem + "; left out");
                continue;
            }
            readable.push_back(std::move(slide));
        }
        slides = std::move(readable);
        if (slides.empty())
            throw ExportError("no picture of the show could be read");

        std::vector<double> holds;
        for (const Slide& slide : slides)
            holds.push_back(slide.hold);
        if (options.fitToAudio) {
            const double seconds = AudioLength(options.audio);
            holds = SlideTiming::FittedHolds(holds, options.transition, seconds);
            if (holds.empty())
                throw ExportError("--audio '" + options.audio + "' lasts " + std::to_string(seconds)
                                  + " s, shorter than the reveals alone: give a shorter --transition");
        }
        const SlideTiming timing(holds, options.transition, output.fps.num, output.fps.den);
        if (timing.Frames() < 1)
            throw ExportError("the show would last no frame: give a --hold or --transition above 0");
        if (!IsVideo(output.outputKind) && timing.Frames() > MaxFrames)
            throw ExportError("the show would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000 for an animation or frames: lower --fps or write a video");
        const std::vector<EffectSettings> reveals = RevealsOf(slides, options);
        const QSize size(output.width, output.height);
        const Fit fit = output.fit.value_or(Fit::Cover);
        const QSize written = IsVideo(output.outputKind) ? VideoSize(size) : size;
        if (written != size && !output.quiet)
            ShowNote("a video's sides must be even: it is " + std::to_string(written.width()) + " x "
                 + std::to_string(written.height()));

        // The picture being prepared on the second thread. Declared after
        // everything it reads, so that leaving early waits for it first.
        std::future<Prepared> next;
        const auto prepare = [&](std::size_t i) {
            return std::async(std::launch::async, [&, i] {
                Prepared prepared;
                if (slides[i].clip) {
                    try {
                        prepared.clip = std::make_unique<ClipSlide>(slides[i].path, size, fit, background);
                        prepared.picture = prepared.clip->At(0);
                    } catch (const ClipUnreadable& error) {
                        throw ExportError(slides[i].shown + ": " + error.what());
                    }
                } else {
                    prepared.picture = PrepareSlide(slides[i], size, fit, background);
                }
                if (i > 0)
                    prepared.reveal = RevealMap::Of(reveals[i - 1], size.width(), size.height());
                return prepared;
            });
        };
        next = prepare(0);
        Prepared current = next.get();
        ThrowIfStopped();

        // The clips' sounds, each while its clip shows.
        std::vector<ClipSound> clipSounds;
        for (int i = 0; options.clipAudio && i < timing.Pictures(); ++i) {
            const std::size_t n = static_cast<std::size_t>(i);
            if (slides[n].clip && slides[n].sound)
                clipSounds.push_back({slides[n].path, timing.HoldStart(i), timing.RevealStart(i) - timing.HoldStart(i)});
        }
        std::unique_ptr<FrameWriter> writer
            = WriterFor(output, size, timing.Frames(), transparent, options.audio, options.audioLoop, clipSounds);
        progress.emplace(!output.quiet && StderrIsATerminal(), timing.Frames(), "slideshow");
        std::optional<ChangeTracker> tracker;
        if (writer->StoresChanges())
            tracker.emplace(size);
        const QImage none;
        const QRect all(QPoint(0, 0), size);
        const Change whole{all, {all}};
        const Change same;
        const auto startMs = [&](std::int64_t k) {
            return (2 * k * 1000 * output.fps.den + output.fps.num) / (2 * output.fps.num);
        };
        std::int64_t k = 0;    // the frames of the show written
        std::int64_t added = 0; // the frames in the file (an animation's hold is one)
        // Writes `canvas` as the next `frames` frames; pixels differ from the
        // frame before only within `hint`.
        const auto add = [&](const QImage& canvas, const QRegion& hint, std::int64_t frames = 1) {
            ThrowIfStopped();
            const Change change = k == 0 ? whole : tracker ? tracker->Next(canvas, hint) : hint.isEmpty() ? same : whole;
            writer->Add({canvas, k == 0 || !tracker ? none : tracker->Previous(), change,
                         static_cast<int>(startMs(k + frames) - startMs(k))});
            if (tracker)
                tracker->Advance(canvas, change);
            k += frames;
            ++added;
            progress->Update(k);
        };
        // A video and PNG frames run at a steady rate: a hold is its picture
        // again and again. An animation shows it once, for the hold's time.
        const bool steadyRate = output.outputKind != OutputKind::WebP && output.outputKind != OutputKind::Gif;

        QImage canvas(size, current.picture.format());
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
                const bool straight = current.clip->FillsCanvas() && written == size;
                for (std::int64_t f = 0; f < held; ++f) {
                    const double seconds
                        = static_cast<double>(f) * static_cast<double>(output.fps.den) / static_cast<double>(output.fps.num);
                    if (straight && f > 0 && f + 1 < held && writer->AddClip(current.clip->Clip(), seconds)) {
                        ThrowIfStopped();
                        ++k, ++added;
                        progress->Update(k);
                        continue;
                    }
                    if (f > 0)
                        current.picture = current.clip->At(seconds);
                    add(current.picture, QRegion(all));
                }
                current.clip.reset();
            } else if (!steadyRate) {
                if (held > 0)
                    add(current.picture, QRegion(all), held);
            } else {
                for (std::int64_t f = 0; f < held; ++f)
                    add(current.picture, f == 0 ? QRegion(all) : QRegion());
            }
            if (n + 1 == slides.size())
                break;
            Prepared coming = next.get();
            const std::int64_t frames = timing.HoldStart(i + 1) - timing.RevealStart(i);
            for (std::int64_t f = 0; f < frames; ++f) {
                Composite(RowsOf(current.picture), RowsOf(coming.picture), coming.reveal,
                          {SlideTiming::StepsAt(f, frames, coming.reveal.Steps(), output.easing)}, RowsOf(canvas));
                add(canvas, QRegion(all));
            }
            current = std::move(coming);
            current.reveal = RevealMap();
        }
        ThrowIfStopped();
        const std::int64_t bytes = writer->Finish();
        progress->End();
        if (!output.quiet) {
            const std::string target = output.outputKind == OutputKind::PngFrames
                ? output.pattern.Format(0) + " to " + output.pattern.Format(timing.Frames() - 1)
                : output.out == "-" ? "standard output" : output.out;
            std::fprintf(stderr, "wrote %s: %zu pictures, %lld frames, %.2f s, %d x %d, %s\n", target.c_str(),
                         slides.size(), static_cast<long long>(added),
                         static_cast<double>(timing.Frames()) * static_cast<double>(output.fps.den)
                             / static_cast<double>(output.fps.num),
                         written.width(), written.height(), Bytes(bytes).c_str());
        }
        return 0;
    } catch (const std::length_error&) {
        return report.Fail("the show is too large for its reveals; lower --size", 1);
    } catch (...) {
        return report.Fail(std::current_exception());
    }
}

} // namespace varcanza::render
