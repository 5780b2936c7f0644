#include "export.h"

#include "composite.h"
#include "defaults.h"
#include "demonstration.h"
#include "effects.h"
#include "image_pixels.h"
#include "memory_pane.h"
#include "output_file.h"
#include "pane_canvas.h"
#include "read_picture.h"
#include "render_error.h"
#include "render_job.h"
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

bool Composited(const RevealOptions& reveal)
{
    return reveal.effect && (reveal.softness > 0 || reveal.effect->Info().fades);
}

namespace {

// A picture in the form the compositing step mixes: see-through ones
// premultiplied, so that a colour fades with its own alpha.
QImage Mixable(const QImage& picture)
{
    return picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied) : picture;
}

// Frames 0 to count - 1 drawn by the compositing step: frame k from the
// pictures lower(k) and upper(k) (RGBX8888, or RGBA8888 in either form) at
// the steps `timing` gives it, the whole run's after the run; handed on as
// RGBX8888, or RGBA8888 when see-through.
using FramePicture = std::function<QImage(std::int64_t frame)>;
void DrawFrames(const RevealOptions& reveal, QSize size, const FramePicture& lower, const FramePicture& upper,
                const FrameTiming& timing, std::int64_t count, const FrameHandler& frame)
{
    const RevealMap map = RevealMap::Of(*reveal.effect, size.width(), size.height());
    const QRegion whole(QRect(QPoint(0, 0), size));
    QImage canvas;
    for (std::int64_t k = 0; k < count; ++k) {
        const QImage below = Mixable(lower(k));
        const QImage above = Mixable(upper(k));
        if (canvas.isNull())
            canvas = QImage(size, below.format());
        const std::int64_t steps = timing.StepsAt(std::min(k, timing.Frames() - 1));
        Composite(RowsOf(below), RowsOf(above), map, {steps, reveal.softness}, RowsOf(canvas));
        frame(k, canvas.hasAlphaChannel() ? canvas.convertToFormat(QImage::Format_RGBA8888) : canvas, whole);
    }
}

} // namespace

void ComposeFrames(const RevealOptions& reveal, const QImage& from, const QImage& to, const FrameTiming& timing,
                   const FrameHandler& frame)
{
    // Still pictures: made mixable once.
    const QImage lower = Mixable(from);
    const QImage upper = Mixable(to);
    DrawFrames(reveal, from.size(), [&lower](std::int64_t) { return lower; }, [&upper](std::int64_t) { return upper; },
               timing, timing.Frames(), frame);
}

void MoveFrames(const RevealOptions& reveal, ShownPicture& from, ShownPicture& to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    const std::int64_t count = timing.Frames() + timing.HeldFrames();
    // As in a show: a frame shows the middle of its share of the time.
    const auto share = [count](std::int64_t k) { return (static_cast<double>(k) + 0.5) / static_cast<double>(count); };
    DrawFrames(reveal, from.Size(), [&](std::int64_t k) { return from.At(share(k)); },
               [&](std::int64_t k) { return to.At(share(k)); }, timing, count, frame);
}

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
        const QSize decodeSize = ShownPicture::DecodeSizeFor(size, options.motion);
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

        if (options.motion.kind != MotionKind::None) {
            ShownPicture from(fromPicture, size, layout.fit, background, options.motion, 0);
            ShownPicture to(toPicture, size, layout.fit, background, options.motion, 1);
            fromPicture = toPicture = QImage();
            ThrowIfStopped();
            job.Open(output, size, timing.Frames() + timing.HeldFrames(), transparent);
            MoveFrames(options.reveal, from, to, timing,
                       [&](std::int64_t, const QImage& canvas, const QRegion& set) { job.Add(canvas, set); });
            job.Finish();
            return;
        }

        QImage from = Place(fromPicture, size, layout.fit, background);
        QImage to = Place(toPicture, size, layout.fit, background);
        fromPicture = toPicture = QImage();
        std::optional<TransparentFrames> seeThrough;
        if (transparent && !Composited(options.reveal)) {
            seeThrough.emplace(from, to, options.reveal.effect);
            from = TransparentFrames::Opaque(from);
            to = TransparentFrames::Opaque(to);
        }
        ThrowIfStopped();

        // A video and PNG frames run at a steady rate: the hold is the last
        // frame again; an animation's last frame lasts the hold instead.
        const bool steadyRate = HasSteadyRate(output.kind);
        job.Open(output, size, timing.Frames() + (steadyRate ? timing.HeldFrames() : 0), transparent);
        const FrameHandler write = [&](std::int64_t k, const QImage& played, const QRegion& set) {
            const QImage& canvas = seeThrough ? seeThrough->Frame(played, set, timing.StepsAt(k), k == 0) : played;
            const bool last = k + 1 == timing.Frames();
            job.Add(canvas, set, last && !steadyRate ? 1 + timing.HeldFrames() : 1);
            for (std::int64_t h = 0; last && steadyRate && h < timing.HeldFrames(); ++h)
                job.Add(canvas, QRegion());
        };
        if (Composited(options.reveal))
            ComposeFrames(options.reveal, from, to, timing, write);
        else
            PlayFrames(options.reveal, std::move(from), std::move(to), timing, write);
        job.Finish();
    });
}

} // namespace varcanza::render
