#include "export.h"

#include "defaults.h"
#include "demonstration.h"
#include "effects.h"
#include "focus_finder.h"
#include "job_frames.h"
#include "memory_pane.h"
#include "output_file.h"
#include "pane_canvas.h"
#include "read_picture.h"
#include "render_error.h"
#include "render_job.h"
#include "show_player.h"
#include "stop_signals.h"
#include "transparency.h"

#include <QCoreApplication>

#include <utility>

namespace varcanza::render {

namespace {

// Runs the effect, or each run of the demonstration with `reset` before every
// run but the first.
template <PaneOperations P, class Reset>
void Play(const RevealOptions& reveal, P& Src, P& Dst, Reset&& reset)
{
    if (reveal.effect)
        return PlayEffect(*reveal.effect, Src, Dst);
    bool first = true;
    for (const auto run : DemonstrationRuns<P>()) {
        if (!first)
            reset();
        first = false;
        run(Src, Dst);
    }
}

std::string Shown(const std::string& option, const QString& path) { return option + " '" + LocalPath(path) + "'"; }

} // namespace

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
    const OutputOptions& output = options.output;
    if (output.width > 0)
        return {QSize(output.width, output.height), output.fit.value_or(Fit::Cover)};
    if (!options.from.empty() || !options.to.empty())
        return {FitInside(from, QSize(PhotoBoundsWidth, PhotoBoundsHeight)), output.fit.value_or(Fit::Cover)};
    return {PaneInnerSize, output.fit.value_or(Fit::None)};
}

std::int64_t StepsOf(const RevealOptions& reveal, QSize size)
{
    return CountSteps(size.width(), size.height(),
                      [&reveal](TracePane& Src, TracePane& Dst) { Play(reveal, Src, Dst, [] {}); });
}

void PlayFrames(const RevealOptions& reveal, QImage from, QImage to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    // The effects copy Src onto Dst: the picture shown first is Dst.
    PaneCanvas Src(to.size(), Qt::black);
    PaneCanvas Dst(from.size(), Qt::black);
    Src.Show(to);
    Dst.Show(from);
    to = QImage();
    if (reveal.effect)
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
    Play(reveal, Src, Dst, [&] {
        Dst.Show(from);
        shownAgain = true;
    });
    while (next < timing.Frames())
        show(next++);
}

namespace {

// The two pictures of a pair, as a show's first two slides.
class PairSlides final : public ShowSlides {
public:
    PairSlides(std::unique_ptr<SlidePicture> from, std::unique_ptr<SlidePicture> to, RevealMap reveal)
        : from_(std::move(from)), to_(std::move(to)), reveal_(std::move(reveal))
    {
    }
    SlidePicture& Picture(int slide) override { return slide == 0 ? *from_ : *to_; }
    const RevealMap& RevealInto(int) override { return reveal_; }

private:
    std::unique_ptr<SlidePicture> from_, to_;
    RevealMap reveal_;
};

// What a cover or a camera move keeps whole of a decoded picture of the pair
// on a frame of `size`, in its pixels: its faces, else its most salient
// region, looked for only with --focus auto and where a motion, or a cover
// that cuts some of the picture away, crops it.
std::optional<RectF> PairFocus(const QImage& picture, QSize size, Fit fit, const ExportOptions& options,
                               const FocusNote& note)
{
    if (!options.findFocus)
        return std::nullopt;
    if (!FocusMatters(fit, {picture.width(), picture.height()}, {size.width(), size.height()},
                      options.motion.kind != MotionKind::None))
        return std::nullopt;
    const std::optional<Focus> found = FindFocus(picture, note);
    if (!found)
        return std::nullopt;
    const QRect box = found->box;
    return RectF{double(box.x()), double(box.y()), double(box.width()), double(box.height())};
}

} // namespace

int RunExport(const ExportOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("export", output.quiet, output.jsonProgress);
    return job.Run([&] {
        const QColor background = BackgroundOf(output, "export");
        RenderJob::CheckTarget(output);
        const bool transparent = background.alpha() < 255;
        const QString folder = QCoreApplication::applicationDirPath();
        const QString fromPath = options.from.empty() ? folder + '/' + LowerPictureName : QtPath(options.from);
        const QString toPath = options.to.empty() ? folder + '/' + UpperPictureName : QtPath(options.to);
        const std::string fromShown = Shown("--from", fromPath);
        const std::string toShown = Shown("--to", toPath);
        job.Inputs({fromPath, toPath});
        // The layout needs only the --from picture's header; each picture is
        // then decoded no larger than the layout needs (a 50-megapixel photo
        // for a 1080p video at an eighth of its size).
        const QSize headerSize = UprightSizeOf(fromPath, fromShown);
        QImage fromPicture;
        if (!headerSize.isValid())
            fromPicture = ReadPicture(fromPath, fromShown);
        const Layout layout = LayoutOf(options, headerSize.isValid() ? headerSize : fromPicture.size());
        const QSize size = layout.size;
        // A moving picture is decoded large enough for its deepest zoom.
        const QSize decodeSize = DecodeSizeFor(size, options.motion);
        if (fromPicture.isNull())
            fromPicture = ReadPicture(fromPath, fromShown, decodeSize, layout.fit);
        QImage toPicture = ReadPicture(toPath, toShown, decodeSize, layout.fit);
        for (const auto& [path, shown] : {std::pair{fromPath, fromShown}, std::pair{toPath, toShown}}) {
            if (IsAnimated(path))
                job.Note(shown + " is animated; its first frame is used");
        }
        const FrameTiming timing(StepsOf(options.reveal, size), output.fps, options.reveal.duration,
                                 options.reveal.easing, options.hold);
        if (timing.Frames() + timing.HeldFrames() > MaxFrames)
            throw RenderError("the export would have " + std::to_string(timing.Frames() + timing.HeldFrames())
                              + " frames, more than 100000: lower --fps or give --duration");

        const FocusNote focusNote = [&job](const std::string& text) { job.Note(text); };
        const std::optional<RectF> fromFocus = PairFocus(fromPicture, size, layout.fit, options, focusNote);
        const std::optional<RectF> toFocus = PairFocus(toPicture, size, layout.fit, options, focusNote);

        ThrowIfStopped();
        // A video and PNG frames run at a steady rate: the hold is the last
        // frame again; an animation's last frame lasts the hold instead,
        // unless the pictures move.
        const bool moving = options.motion.kind != MotionKind::None;
        const bool steadyRate = HasSteadyRate(output.kind);
        job.Open(output, size, timing.Frames() + (steadyRate || moving ? timing.HeldFrames() : 0), transparent);
        if (options.reveal.effect) {
            // A reveal of one effect is a show of the two pictures.
            PairSlides pair(ShownPicture(fromPicture, size, layout.fit, background, options.motion, 0, fromFocus),
                            ShownPicture(toPicture, size, layout.fit, background, options.motion, 1, toFocus),
                            RevealMap::Of(*options.reveal.effect, size.width(), size.height()));
            fromPicture = toPicture = QImage();
            const ShowTimeline timeline(timing);
            JobFrames frames(job, transparent ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
            ShowPlayer(timeline, {size.width(), size.height()}, {options.reveal.softness, transparent}, pair)
                .Play(0, timeline.Frames(), frames);
            job.Finish();
            return;
        }

        // The demonstration's runs, played one after another on the pane.
        QImage from = Place(fromPicture, size, layout.fit, background, fromFocus);
        QImage to = Place(toPicture, size, layout.fit, background, toFocus);
        fromPicture = toPicture = QImage();
        std::optional<TransparentFrames> seeThrough;
        if (transparent) {
            seeThrough.emplace(from, to);
            from = TransparentFrames::Opaque(from);
            to = TransparentFrames::Opaque(to);
        }
        const FrameHandler write = [&](std::int64_t k, const QImage& played, const QRegion& set) {
            const QImage& canvas = seeThrough ? seeThrough->Frame(played, set, timing.StepsAt(k), k == 0) : played;
            const bool last = k + 1 == timing.Frames();
            job.Add(canvas, set, last && !steadyRate ? 1 + timing.HeldFrames() : 1);
            for (std::int64_t h = 0; last && steadyRate && h < timing.HeldFrames(); ++h)
                job.Add(canvas, QRegion());
        };
        PlayFrames(options.reveal, std::move(from), std::move(to), timing, write);
        job.Finish();
    });
}

} // namespace varcanza::render
