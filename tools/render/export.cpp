/*
 * Exports one reveal as frames. RunExport reads the two pictures and places them on pane-sized
 * images. It counts the effect's pixel steps in a tracing pass, sets up FrameTiming from that
 * count and picks a writer. PlayFrames then plays the effect on real canvases, and a step watcher
 * hands over each frame once its step count is reached. A signal flag is checked between frames
 * and before Finish. Every failure goes through one path that ends the progress bar, prints a
 * single line and returns 1.
 */
#include "export.h"

#include "demonstration.h"
#include "effects.h"
#include "memory_pane.h"
#include "pane_canvas.h"
#include "picture_loader.h"
#include "placement.h"
#include "play.h"
#include "png_frames_writer.h"
#include "progress_bar.h"
#include "terminal.h"
#include "webp_writer.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace varcanza::render {

namespace {

// Only the signal handler writes this; a volatile sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t interrupted = 0;

// The handler only sets the flag; the throw happens later, on the normal stack, in
// ThrowIfInterrupted.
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
    // Checked in the frame callback and once more before Finish, so an interrupt after the last
    // frame still stops before the writer puts anything in place.
    if (interrupted)
        throw ExportError("interrupted; nothing was written");
}

std::string Shown(const std::string& option, const QString& path)
{
    // encodeName gives the path in the file system's local encoding, so a message reads, for
    // example, "--from 'a.jpg'".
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
    // StepsOf passes an empty reset here, because trace panes need no restoring between runs.
    for (const auto run : DemonstrationRuns<P>()) {
        if (!first)
            reset();
        first = false;
        run(Src, Dst);
    }
}

} // namespace

QImage ReadPicture(const QString& path, const std::string& option)
{
    try {
        return LoadPicture(path);
    } catch (const LoadError& error) {
        // The LoadError becomes an ExportError such as "--to 'b.jpg': cause", which RunExport
        // prints as its one line.
        throw ExportError(Shown(option, path) + ": " + CauseInEnglish(error).toStdString());
    }
}

std::int64_t StepsOf(const ExportOptions& effect, QSize size)
{
    // The play runs on trace panes of this size, only to count steps; the timing needs this total
    // before any frame is drawn.
    return CountSteps(size.width(), size.height(),
                      [&effect](TracePane& Src, TracePane& Dst) { Play(effect, Src, Dst, [] {}); });
}

void PlayFrames(const ExportOptions& options, const QImage& from, const QImage& to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    PaneCanvas Src(from.size(), Qt::black);
    PaneCanvas Dst(to.size(), Qt::black);
    Src.Show(from);
    Dst.Show(to);

    // Called with the steps made so far: writes the frames due, and returns the
    // steps to the next frame's, if any.
    std::int64_t made = 0;
    std::int64_t next = 0;
    // The loop writes every frame whose step count has already been reached, since several frames
    // can fall on one count. It then returns the gap to the next frame and adds that gap to made.
    // With StepsAt 0, 100, 200: the first call writes frame 0 and returns 100; the next call
    // writes frame 1 and returns 100.
    const auto showDue = [&]() -> std::int64_t {
        while (next < timing.Frames() && timing.StepsAt(next) <= made)
            frame(next++, Dst.Image());
        if (next == timing.Frames())
            return 0;
        const std::int64_t steps = timing.StepsAt(next) - made;
        made += steps;
        return steps;
    };
    // The first call writes the frames due at step zero before any pixel moves; its result is the
    // first gap given to the watcher.
    Dst.WatchSteps(showDue(), showDue);
    // For the demo, each run after the first starts again from the `to` picture.
    Play(options, Src, Dst, [&] { Dst.Show(to); });
    // Frames that the steps never reached are written with the final picture, so the frame count
    // always matches timing.
    while (next < timing.Frames())
        frame(next++, Dst.Image());
}

int RunExport(const ExportOptions& options)
{
    // Empty until the writer exists, so fail ends a bar only when one was started.
    std::optional<ProgressBar> progress;
    const auto fail = [&](const char* message) {
        if (progress)
            progress->End();
        std::fprintf(stderr, "varcanza-render: %s\n", message);
        return 1;
    };
    try {
        const QString folder = QCoreApplication::applicationDirPath();
        const QString fromPath = options.from.empty() ? folder + QStringLiteral("/02.jpg")
                                                      : QFile::decodeName(options.from.c_str());
        const QString toPath
            = options.to.empty() ? folder + QStringLiteral("/01.jpg") : QFile::decodeName(options.to.c_str());
        const QColor background = PaneBackground();
        const QImage from = Place(ReadPicture(fromPath, "--from"), PaneInnerSize, Fit::None, background);
        const QImage to = Place(ReadPicture(toPath, "--to"), PaneInnerSize, Fit::None, background);

        const FrameTiming timing(StepsOf(options, PaneInnerSize), options.fps, options.duration);
        // Checked before a writer is made, so an export that is too long creates no output.
        if (timing.Frames() > MaxFrames)
            throw ExportError("the export would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000: lower --fps or give --duration");

        std::unique_ptr<FrameWriter> writer;
        if (options.outputKind == OutputKind::WebP)
            writer = std::make_unique<WebPWriter>(options.out, PaneInnerSize, options.quality);
        else
            writer = std::make_unique<PngFramesWriter>(options.out, options.pattern);
        // The bar is drawn only when quiet is off and stderr is a terminal.
        progress.emplace(!options.quiet && StderrIsATerminal(), timing.Frames());
        // The handlers are installed only now; before this, an interrupt ends the process with the
        // default action.
        StopOnInterrupt();
        PlayFrames(options, from, to, timing, [&](std::int64_t k, const QImage& canvas) {
            ThrowIfInterrupted();
            // Each frame lasts the gap between its start and the next one's, so millisecond
            // rounding does not build up across frames.
            writer->Add(canvas, static_cast<int>(timing.StartMs(k + 1) - timing.StartMs(k)));
            progress->Update(k + 1);
        });
        ThrowIfInterrupted();
        // When anything throws before this line, the writer is destroyed without Finish and, per
        // FrameWriter, leaves nothing at the target.
        writer->Finish();
        progress->End();
        return 0;
    } catch (const ExportError& error) {
        // All three kinds of failure go through fail, which gives exit status 1.
        return fail(error.what());
    } catch (const Overflow&) {
        return fail("the run ended in an overflow; nothing was written");
    } catch (const std::bad_alloc&) {
        return fail("out of memory; nothing was written");
    }
}

} // namespace varcanza::render
