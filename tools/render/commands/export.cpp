#include "export.h"

#include "demonstration.h"
#include "effects.h"
#include "frame_writer.h"
#include "gif_writer.h"
#include "memory_pane.h"
#include "output_file.h"
#include "pane_canvas.h"
#include "picture_loader.h"
#include "placement.h"
#include "png_frames_writer.h"
#include "progress_bar.h"
#include "stop_signals.h"
#include "terminal.h"
#include "transparency.h"
#include "video_module.h"
#include "webp_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace varcanza::render {

namespace {

std::string Shown(const std::string& option, const QString& path)
{
    return option + " '" + LocalPath(path) + "'";
}

void Note(const std::string& text);

// Runs the effect, or each run of the demonstration with `reset` before every
// run but the first.
template <PaneOperations P, class Reset>
void Play(const ExportOptions& options, P& Src, P& Dst, Reset&& reset)
{
    if (options.effect)
        return PlayEffect(*options.effect, Src, Dst);
    bool first = true;
    for (const auto run : DemonstrationRuns<P>()) {
        if (!first)
            reset();
        first = false;
        run(Src, Dst);
    }
}

// Notes (never errors) are left out with --quiet.
bool notesWanted = true;

} // namespace

std::unique_ptr<FrameWriter> WriterFor(const ExportOptions& options, QSize size, std::int64_t frames, bool transparent,
                                       const std::string& audio, bool audioLoop,
                                       const std::vector<ClipSound>& clipSounds)
{
    switch (options.outputKind) {
    case OutputKind::WebP:
        return std::make_unique<WebPWriter>(options.out, options.overwrite, size, options.quality,
                                            AnimationSettings{options.loops, transparent});
    case OutputKind::Gif:
        return std::make_unique<GifWriter>(options.out, options.overwrite, size, AnimationSettings{options.loops, transparent});
    case OutputKind::Mp4:
    case OutputKind::WebM: {
        VideoSettings video;
        video.path = options.out;
        video.overwrite = options.overwrite;
        video.kind = options.outputKind == OutputKind::Mp4 ? VideoKind::Mp4 : VideoKind::WebM;
        video.canvas = size;
        video.fps = options.fps;
        video.alpha = transparent;
        video.frames = frames;
        video.audio = audio;
        video.audioLoop = audioLoop;
        video.clipSounds = clipSounds;
        return OpenVideoWriter(video);
    }
    case OutputKind::PngFrames:
        return std::make_unique<PngFramesWriter>(options.out, options.pattern, frames, options.overwrite);
    }
    return nullptr;
}

std::string Bytes(std::int64_t bytes)
{
    char text[32];
    if (bytes < 1000)
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    else if (bytes < 1'000'000)
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

namespace {

void Note(const std::string& text)
{
    if (notesWanted)
        std::fprintf(stderr, "varcanza-render: note: %s\n", text.c_str());
}

} // namespace

QImage ReadPicture(const QString& path, const std::string& option, const std::optional<Layout>& layout)
{
    QImage picture;
    LoadOptions load{.format = {}, .upright = true};
    if (layout && layout->fit != Fit::None) {
        load.atLeast = layout->size;
        load.atLeastMode = layout->fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    }
    try {
        picture = LoadPicture(path, load);
    } catch (const LoadError& error) {
        throw ExportError(Shown(option, path) + ": " + CauseInEnglish(error).toStdString());
    }
    QImageReader reader(path);
    if (reader.supportsAnimation() && reader.imageCount() > 1)
        Note(Shown(option, path) + " is animated; its first frame is used");
    return picture;
}

QSize UprightSizeOf(const QString& path)
{
    QImageReader reader(path);
    QSize size = reader.size();
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QSize FitInside(QSize size, QSize bounds)
{
    if (size.isEmpty() || (size.width() <= bounds.width() && size.height() <= bounds.height()))
        return size;
    // The side that meets the bounds takes them; the other is rounded to the nearest.
    const std::int64_t w = size.width(), h = size.height();
    if (w * bounds.height() >= h * bounds.width())
        return {bounds.width(), std::max(1, static_cast<int>((2 * h * bounds.width() + w) / (2 * w)))};
    return {std::max(1, static_cast<int>((2 * w * bounds.height() + h) / (2 * h))), bounds.height()};
}

Layout LayoutOf(const ExportOptions& options, QSize from)
{
    if (options.width > 0)
        return {QSize(options.width, options.height), options.fit.value_or(Fit::Cover)};
    if (!options.from.empty() || !options.to.empty())
        return {FitInside(from, QSize(PhotoBoundsWidth, PhotoBoundsHeight)),
                options.fit.value_or(Fit::Cover)};
    return {PaneInnerSize, options.fit.value_or(Fit::None)};
}

Scene Compose(const ExportOptions& options, const QImage& from, const QImage& to, const QColor& background)
{
    const Layout layout = LayoutOf(options, from.size());
    return {Place(from, layout.size, layout.fit, background), Place(to, layout.size, layout.fit, background)};
}

std::int64_t StepsOf(const ExportOptions& effect, QSize size)
{
    return CountSteps(size.width(), size.height(),
                      [&effect](TracePane& Src, TracePane& Dst) { Play(effect, Src, Dst, [] {}); });
}

void PlayFrames(const ExportOptions& options, QImage from, QImage to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    // The effects copy Src onto Dst: the picture shown first is Dst.
    PaneCanvas Src(to.size(), Qt::black);
    PaneCanvas Dst(from.size(), Qt::black);
    Src.Show(to);
    Dst.Show(from);
    to = QImage();
    if (options.effect)
        from = QImage();

    const QRegion whole(Dst.Image().rect());
    bool shownAgain = true; // the first frame is all new, and so is the canvas after a reset
    const auto show = [&](std::int64_t k) {
        const QRegion set = Dst.TakeChanged();
        frame(k, Dst.Image(), shownAgain ? whole : set);
        shownAgain = false;
    };
    // Called with the steps made so far: writes the frames due, and returns the
    // steps to the next frame's, if any.
    std::int64_t made = 0;
    std::int64_t next = 0;
    const auto showDue = [&]() -> std::int64_t {
        while (next < timing.Frames() && timing.StepsAt(next) <= made)
            show(next++);
        if (next == timing.Frames())
            return 0;
        const std::int64_t steps = timing.StepsAt(next) - made;
        made += steps;
        return steps;
    };
    Dst.WatchSteps(showDue(), showDue);
    Play(options, Src, Dst, [&] {
        Dst.Show(from);
        shownAgain = true;
    });
    while (next < timing.Frames())
        show(next++);
}

BackgroundChoice ChooseBackground(const ExportOptions& options, const std::string& command)
{
    BackgroundChoice choice{DefaultBackground(), {}};
    if (!options.background.empty()) {
        choice.colour = QColor(QString::fromStdString(options.background));
        if (!choice.colour.isValid()) {
            choice.error = "bad value for --background: '" + options.background
                + "' is not a colour (a name such as white, transparent, or #RRGGBB) (see varcanza-render " + command
                + " --help)";
            return choice;
        }
    }
    if (choice.Transparent() && options.outputKind == OutputKind::Mp4)
        choice.error = "--background " + options.background
            + ": an MP4 video has no transparency; write .webm, .webp, .gif or PNG frames";
    return choice;
}

int CommandReport::Fail(const std::string& message, int status)
{
    if (progress)
        progress->End();
    std::fprintf(stderr, "varcanza-render: %s\n", message.c_str());
    return status;
}

int CommandReport::Fail(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ExportError& error) {
        return Fail(error.what(), 1);
    } catch (const Stopped& stopped) {
        return Fail("stopped by " + SignalName(stopped.signal) + "; nothing was written", 128 + stopped.signal);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory; nothing was written", 1);
    }
}

int RunExport(const ExportOptions& options)
{
    CatchStopSignals();
    CommandReport report;
    std::optional<ProgressBar>& progress = report.progress;
    try {
        notesWanted = !options.quiet;
        const BackgroundChoice choice = ChooseBackground(options, "export");
        if (!choice.error.empty())
            return report.Fail(choice.error, 2);
        const QColor background = choice.colour;
        const bool transparent = choice.Transparent();
        if (options.out == "-" && StdoutIsATerminal())
            return report.Fail("-o - writes a video to standard output, which is a terminal here: pipe it on (| ffplay -) or "
                        "redirect it (> x.mp4)",
                        2);
        if (options.outputKind == OutputKind::Gif && options.fps.num > 50 * options.fps.den)
            Note("at " + options.fps.Text()
                 + " frames a second a GIF's frames last under 20 ms, which browsers show for 100 ms: "
                   "the animation plays slower there; --fps 50 or less keeps its time");
        const QString folder = QCoreApplication::applicationDirPath();
        const QString fromPath = options.from.empty() ? folder + '/' + LowerPictureName : QtPath(options.from);
        const QString toPath = options.to.empty() ? folder + '/' + UpperPictureName : QtPath(options.to);
        // The layout needs only the --from picture's header; each picture is
        // then decoded no larger than the layout needs (a 50-megapixel photo
        // for a 1080p video at an eighth of its size).
        const QSize fromSize = UprightSizeOf(fromPath);
        const Layout layout = LayoutOf(options, fromSize.isValid() ? fromSize : ReadPicture(fromPath, "--from").size());
        Scene scene{Place(ReadPicture(fromPath, "--from", layout), layout.size, layout.fit, background), {}};
        scene.to = Place(ReadPicture(toPath, "--to", layout), layout.size, layout.fit, background);
        const QSize size = layout.size;
        std::optional<TransparentFrames> seeThrough;
        if (transparent) {
            seeThrough.emplace(scene.from, scene.to, options.effect);
            scene.from = TransparentFrames::Opaque(scene.from);
            scene.to = TransparentFrames::Opaque(scene.to);
        }
        ThrowIfStopped();

        const FrameTiming timing(StepsOf(options, size), options.fps, options.duration, options.easing, options.hold);
        if (timing.Frames() + timing.HeldFrames() > MaxFrames)
            throw ExportError("the export would have " + std::to_string(timing.Frames() + timing.HeldFrames())
                              + " frames, more than 100000: lower --fps or give --duration");
        QSize written = size;
        if (options.outputKind == OutputKind::Mp4 || options.outputKind == OutputKind::WebM) {
            written = VideoSize(size);
            // Noted where the size was asked for; a size the export chose is simply made even.
            if (written != size && options.width > 0)
                Note("a video's sides must be even: it is " + std::to_string(written.width()) + " x "
                     + std::to_string(written.height()) + ", without the animation's last "
                     + (written.width() != size.width() && written.height() != size.height() ? "column and row"
                        : written.width() != size.width()                                    ? "column"
                                                                                             : "row"));
        }

        // A video and PNG frames run at a steady rate: the hold is the last
        // frame again; an animation's last frame lasts the hold instead.
        const bool steadyRate = options.outputKind != OutputKind::WebP && options.outputKind != OutputKind::Gif;
        const std::int64_t frameCount = timing.Frames() + (steadyRate ? timing.HeldFrames() : 0);
        if (options.out != "-" && options.outputKind != OutputKind::PngFrames) {
            const QFileInfo target(QtPath(options.out));
            const std::string name = LocalPath(target.fileName());
            RemoveStaleTemporaries(LocalPath(target.path()), [&name](const std::string& stale) { return stale == name; });
        }
        std::unique_ptr<FrameWriter> writer = WriterFor(options, size, frameCount, transparent);
        progress.emplace(!options.quiet && StderrIsATerminal(), frameCount);
        std::optional<ChangeTracker> tracker;
        if (writer->StoresChanges())
            tracker.emplace(size);
        const QImage none;
        const Change whole{QRect(QPoint(0, 0), size), {QRect(QPoint(0, 0), size)}};
        PlayFrames(options, std::move(scene.from), std::move(scene.to), timing,
                   [&](std::int64_t k, const QImage& played, const QRegion& set) {
                       ThrowIfStopped();
                       const QImage& canvas
                           = seeThrough ? seeThrough->Frame(played, set, timing.StepsAt(k), k == 0) : played;
                       const Change change = k == 0 || !tracker ? whole : tracker->Next(canvas, set);
                       const bool last = k + 1 == timing.Frames();
                       const std::int64_t end = last && !steadyRate ? timing.EndMs() : timing.StartMs(k + 1);
                       writer->Add({canvas, k == 0 || !tracker ? none : tracker->Previous(), change,
                                    static_cast<int>(end - timing.StartMs(k))});
                       if (tracker)
                           tracker->Advance(canvas, change);
                       progress->Update(k + 1);
                       for (std::int64_t h = 1; last && steadyRate && h <= timing.HeldFrames(); ++h) {
                           ThrowIfStopped();
                           writer->Add({canvas, none, whole,
                                        static_cast<int>(timing.StartMs(k + h + 1) - timing.StartMs(k + h))});
                           progress->Update(k + h + 1);
                       }
                   });
        ThrowIfStopped();
        const std::int64_t bytes = writer->Finish();
        progress->End();
        if (!options.quiet) {
            const std::string target = options.outputKind == OutputKind::PngFrames
                ? options.pattern.Format(0) + " to " + options.pattern.Format(frameCount - 1)
                : options.out == "-" ? "standard output" : options.out;
            std::fprintf(stderr, "wrote %s: %lld frames, %.2f s, %d x %d, %s\n", target.c_str(),
                         static_cast<long long>(frameCount), static_cast<double>(timing.EndMs()) / 1000.0, written.width(),
                         written.height(), Bytes(bytes).c_str());
        }
        return 0;
    } catch (const Overflow&) {
        return report.Fail("the run ended in an overflow; nothing was written", 1);
    } catch (...) {
        return report.Fail(std::current_exception());
    }
}

} // namespace varcanza::render
