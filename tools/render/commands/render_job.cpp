#include "render_job.h"

#include "int16.h"
#include "output_file.h"
#include "render_error.h"
#include "stop_signals.h"
#include "terminal.h"
#include "video_module.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace varcanza::render {

namespace {

constexpr const char* OverflowMessage = "the run ended in an overflow of its 16-bit counters; nothing was written";

} // namespace

RenderJob::RenderJob(std::string command, bool quiet) : command_(std::move(command)), quiet_(quiet)
{
    CatchStopSignals();
}

RenderJob::~RenderJob() = default;

int RenderJob::Fail(const std::string& message, int status)
{
    if (progress_)
        progress_->End();
    std::fprintf(stderr, "varcanza-render: %s\n", message.c_str());
    return status;
}

int RenderJob::Run(const std::function<void()>& work)
{
    try {
        work();
        return 0;
    } catch (const RenderError& error) {
        return Fail(error.what(), error.Status());
    } catch (const Stopped& stopped) {
        return Fail("stopped by " + SignalName(stopped.signal) + "; nothing was written", 128 + stopped.signal);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory; nothing was written", 1);
    } catch (const Overflow&) {
        return Fail(OverflowMessage, 1);
    } catch (const std::length_error&) {
        // A reveal map holds at most 2^32 - 2 steps.
        return Fail("the run is too long for its reveal map: lower --size; nothing was written", 1);
    } catch (const std::exception& error) {
        return Fail(std::string("unexpected failure: ") + error.what() + "; nothing was written", 1);
    } catch (...) {
        return Fail("unexpected failure; nothing was written", 1);
    }
}

void RenderJob::Note(const std::string& text) const
{
    if (!quiet_)
        std::fprintf(stderr, "varcanza-render: note: %s\n", text.c_str());
}

void RenderJob::Summary(const std::string& text) const
{
    if (!quiet_)
        std::fprintf(stderr, "wrote %s\n", text.c_str());
}

void RenderJob::RemoveStaleTemporariesOf(const std::string& target)
{
    const QFileInfo info(QtPath(target));
    const std::string name = LocalPath(info.fileName());
    RemoveStaleTemporaries(LocalPath(info.path()), [&name](const std::string& stale) { return stale == name; });
}

void RenderJob::CheckComplete(const RevealMap& map)
{
    if (map.Overflowed())
        throw RenderError(OverflowMessage);
}

void RenderJob::CheckTarget(const OutputOptions& output)
{
    if (output.out == "-" && StdoutIsATerminal())
        throw RenderError("-o - writes a video to standard output, which is a terminal here: pipe it on (| ffplay -) or "
                          "redirect it (> x.mp4)",
                          2);
}

void RenderJob::Open(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                     const SoundSettings& sound, const std::vector<ClipSound>& clipSounds)
{
    output_ = output;
    size_ = size;
    frames_ = frames;
    CheckTarget(output);
    if (output.kind == OutputKind::Gif && output.fps.num > 50 * output.fps.den)
        Note("at " + output.fps.Text()
             + " frames a second a GIF's frames last under 20 ms, which browsers show for 100 ms: "
               "the animation plays slower there; --fps 50 or less keeps its time");
    if (IsVideo(output.kind)) {
        const QSize written = VideoSize(size);
        // Noted where the size was asked for; a size the command chose is simply made even.
        if (written != size && output.width > 0)
            Note("a video's sides must be even: it is " + std::to_string(written.width()) + " x "
                 + std::to_string(written.height()) + ", without the animation's last "
                 + (written.width() != size.width() && written.height() != size.height() ? "column and row"
                    : written.width() != size.width()                                    ? "column"
                                                                                         : "row"));
    }
    if (output.out != "-" && output.kind != OutputKind::PngFrames) {
        folders_.MakeParentOf(output.out, "--out '" + output.out + "'");
        RemoveStaleTemporariesOf(output.out);
    }
    writer_ = OpenWriter(output, size, frames, transparent, sound, clipSounds);
    if (writer_->StoresChanges())
        tracker_.emplace(size);
    progress_.emplace(!quiet_ && StderrIsATerminal(), frames, command_);
}

void RenderJob::Add(const QImage& canvas, const QRegion& hint, std::int64_t shownFor)
{
    if (over_ == nullptr) {
        AddFrame(canvas, hint, shownFor);
        return;
    }
    // Captions timed to frames are drawn over a copy: a frame held is cut
    // where they change, and one whose caption differs from the frame
    // before's is written whole.
    const QRegion all(QRect(QPoint(0, 0), size_));
    for (const std::int64_t end = shown_ + shownFor; shown_ < end;) {
        const std::optional<std::size_t> span = over_->ShownAt(shown_);
        const std::int64_t frames = std::min(end, over_->NextChange(shown_)) - shown_;
        const bool same = span == overSpan_;
        overSpan_ = span;
        if (!span) {
            AddFrame(canvas, same ? hint : all, frames);
            continue;
        }
        // The same picture under the same caption is the frame drawn before.
        if (!same || !hint.isEmpty()) {
            drawn_ = canvas.copy();
            over_->DrawOn(drawn_, *span);
        }
        AddFrame(drawn_, same ? hint : all, frames);
    }
}

void RenderJob::AddFrame(const QImage& canvas, const QRegion& hint, std::int64_t shownFor)
{
    ThrowIfStopped();
    static const QImage none;
    const QRect all(QPoint(0, 0), size_);
    const Change change = added_ == 0 ? Change{all, {all}}
        : tracker_                    ? tracker_->Next(canvas, hint)
        : hint.isEmpty()              ? Change{}
                                      : Change{all, {all}};
    const auto durationMs = FrameStartMs(shown_ + shownFor, output_.fps) - FrameStartMs(shown_, output_.fps);
    writer_->Add({canvas, added_ == 0 || !tracker_ ? none : tracker_->Previous(), change, static_cast<int>(durationMs)});
    if (tracker_)
        tracker_->Advance(canvas, change);
    shown_ += shownFor;
    ++added_;
    progress_->Update(shown_);
}

bool RenderJob::AddClip(VideoClip& clip, double seconds)
{
    ThrowIfStopped();
    // A frame with a caption drawn over it, or just after one, goes through Add.
    if (over_ != nullptr && (overSpan_ || over_->ShownAt(shown_)))
        return false;
    if (added_ == 0 || tracker_ || !writer_->AddClip(clip, seconds))
        return false;
    ++shown_;
    ++added_;
    progress_->Update(shown_);
    return true;
}

void RenderJob::Finish(const std::string& detail)
{
    ThrowIfStopped();
    const std::int64_t bytes = writer_->Finish();
    folders_.Keep();
    progress_->End();
    const std::string target = output_.kind == OutputKind::PngFrames
        ? output_.pattern.Format(0) + " to " + output_.pattern.Format(added_ - 1)
        : output_.out == "-" ? "standard output" : output_.out;
    const QSize written = IsVideo(output_.kind) ? VideoSize(size_) : size_;
    char line[160];
    std::snprintf(line, sizeof line, "%lld frames, %.2f s, %d x %d, ", static_cast<long long>(added_),
                  static_cast<double>(FrameStartMs(shown_, output_.fps)) / 1000.0, written.width(), written.height());
    Summary(target + ": " + (detail.empty() ? "" : detail + ", ") + line + Bytes(bytes));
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

} // namespace varcanza::render
