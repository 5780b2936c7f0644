#include "export.h"

#include "canvas_pane.h"
#include "demonstration.h"
#include "effects.h"
#include "memory_pane.h"
#include "play.h"
#include "png_frames_writer.h"
#include "progress_bar.h"
#include "webp_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace varcanza::render {

namespace {

constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = 40'000'000;

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) { interrupted = 1; }

// Ctrl-C or a termination request ends the export between two frames, through
// the same clean-up as any failure, so that no temporary file stays behind.
void StopOnInterrupt()
{
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
}

void ThrowIfInterrupted()
{
    if (interrupted)
        throw ExportError("interrupted; nothing was written");
}

std::string Shown(const std::string& option, const QString& path)
{
    return option + " '" + QFile::encodeName(path).toStdString() + "'";
}

// Runs the effect, or each run of the demonstration with `reset` before every
// run but the first.
template <PaneOperations P, class Reset>
void Play(const ExportOptions& options, P& Src, P& Dst, Reset&& reset)
{
    if (options.effect != Effect::Demo)
        return PlayEffect(options, Src, Dst);
    bool first = true;
    for (const auto run : DemonstrationRuns<P>()) {
        if (!first)
            reset();
        first = false;
        run(Src, Dst);
    }
}

} // namespace

QColor PaneBackground() { return QGuiApplication::palette().color(QPalette::Button); }

QImage ReadPicture(const QString& path, const std::string& option)
{
    const std::string shown = Shown(option, path);
    const QFileInfo info(path);
    if (!info.exists())
        throw ExportError(shown + ": no such file");
    if (!info.isFile())
        throw ExportError(shown + ": not a file");
    if (!info.isReadable())
        throw ExportError(shown + ": not readable");
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!reader.canRead())
        throw ExportError(shown + ": not a picture in a format Qt reads");
    if (size.isValid()
        && (size.width() > MaxPictureSide || size.height() > MaxPictureSide
            || qint64(size.width()) * size.height() > MaxPicturePixels))
        throw ExportError(shown + ": the picture is too large (" + std::to_string(size.width()) + " x "
                          + std::to_string(size.height()) + "); at most 16384 pixels a side and 40 megapixels");
    QImage picture = reader.read();
    if (picture.isNull())
        throw ExportError(shown + ": cannot read the picture: " + reader.errorString().toStdString());
    return picture;
}

QImage ComposeAsPane(QImage picture, const QColor& background)
{
    // Only the top-left part shows; the format conversion goes pixel by pixel,
    // so cutting first changes nothing but the time it takes.
    if (picture.width() > PaneInnerSize.width() || picture.height() > PaneInnerSize.height())
        picture = picture.copy(0, 0, std::min(picture.width(), PaneInnerSize.width()),
                               std::min(picture.height(), PaneInnerSize.height()));
    picture.convertTo(QImage::Format_RGBX8888);
    QImage canvas(PaneInnerSize, QImage::Format_RGBX8888);
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas;
}

std::int64_t CountSteps(const ExportOptions& effect, QSize size)
{
    std::int64_t steps = 0;
    TracePane source(size.width(), size.height());
    TracePane destination(size.width(), size.height(), [&steps](std::int32_t, std::int32_t) { ++steps; });
    Play(effect, source, destination, [] {});
    return steps;
}

void PlayFrames(const ExportOptions& options, const QImage& from, const QImage& to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    if (from.size() != to.size() || from.format() != QImage::Format_RGBX8888
        || to.format() != QImage::Format_RGBX8888)
        throw std::invalid_argument("PlayFrames: two RGBX8888 canvases of one size expected");
    QImage source = from.copy();
    QImage destination = to.copy();
    CanvasPane Src(source);
    CanvasPane Dst(destination);
    // The panes write through these pixels; `destination` is never detached from them.
    uchar* const pixels = destination.bits();

    std::int64_t next = 0;
    const auto showDue = [&] {
        while (next < timing.Frames() && timing.StepsAt(next) <= Dst.steps)
            frame(next++, std::as_const(destination));
        Dst.stop = next < timing.Frames() ? timing.StepsAt(next) : -1;
    };
    Dst.stopped = showDue;
    showDue();
    Play(options, Src, Dst, [&] {
        std::memcpy(pixels, to.constBits(), static_cast<std::size_t>(to.sizeInBytes()));
    });
    while (next < timing.Frames())
        frame(next++, std::as_const(destination));
}

int RunExport(const ExportOptions& options)
{
    std::optional<ProgressBar> progress;
    const auto fail = [&](const char* message) {
        if (progress)
            progress->End();
        std::fprintf(stderr, "varcanza-render: %s\n", message);
        return 1;
    };
    try {
        QImageReader::setAllocationLimit(512);
        const QString folder = QCoreApplication::applicationDirPath();
        const QString fromPath = options.from.empty() ? folder + QStringLiteral("/02.jpg")
                                                      : QFile::decodeName(options.from.c_str());
        const QString toPath
            = options.to.empty() ? folder + QStringLiteral("/01.jpg") : QFile::decodeName(options.to.c_str());
        const QColor background = PaneBackground();
        const QImage from = ComposeAsPane(ReadPicture(fromPath, "--from"), background);
        const QImage to = ComposeAsPane(ReadPicture(toPath, "--to"), background);

        const FrameTiming timing(CountSteps(options, PaneInnerSize), options.fps, options.duration);
        if (timing.Frames() > MaxFrames)
            throw ExportError("the export would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000: lower --fps or give --duration");

        std::unique_ptr<FrameWriter> writer;
        if (options.outputKind == OutputKind::WebP)
            writer = std::make_unique<WebPWriter>(options.out, PaneInnerSize, options.quality);
        else
            writer = std::make_unique<PngFramesWriter>(options.out, options.pattern);
        progress.emplace(!options.quiet && isatty(STDERR_FILENO), timing.Frames());
        StopOnInterrupt();
        PlayFrames(options, from, to, timing, [&](std::int64_t k, const QImage& canvas) {
            ThrowIfInterrupted();
            writer->Add(canvas, static_cast<int>(timing.StartMs(k + 1) - timing.StartMs(k)));
            progress->Update(k + 1);
        });
        ThrowIfInterrupted();
        writer->Finish();
        progress->End();
        return 0;
    } catch (const ExportError& error) {
        return fail(error.what());
    } catch (const Overflow&) {
        return fail("the run ended in an overflow; nothing was written");
    } catch (const std::bad_alloc&) {
        return fail("out of memory; nothing was written");
    }
}

} // namespace varcanza::render
