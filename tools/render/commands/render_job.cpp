/*
 * Runs one render command and writes its output. Run calls the command's work and turns every way
 * it can end into an exit status and a message on standard error, as plain text or JSON lines; a
 * finished earlier output, found by Complete and thrown as AlreadyComplete from Open or
 * SkipIfComplete, ends with status 0. Within the work, Open fixes the output, its size and frame
 * count, narrows a part to its frame range, adds the show's fingerprint tags and opens the writer
 * and the progress display. Add, AddFrame and AddClip then take the frames in show order, counting
 * `shown_` (show frames passed) and `added_` (frames written). Finish closes the writer and prints
 * the summary.
 */
#include "render_job.h"

#include "int16.h"
#include "output_file.h"
#include "render_error.h"
#include "show_parts.h"
#include "stop_signals.h"
#include "terminal.h"
#include "video_module.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace varcanza::render {

namespace {

// Shared by Run, for an Overflow thrown during the work, and by CheckComplete, for a map that
// reports one.
constexpr const char* OverflowMessage = "the run ended in an overflow of its 16-bit counters; nothing was written";

// Thrown when --skip-existing finds the output complete: the command ends there.
struct AlreadyComplete {
    std::string target;
};

// Where the output is, as the closing line and the result name it.
std::string TargetOf(const OutputOptions& output)
{
    // An out of "-" means the output goes to standard output.
    return output.out == "-" ? "standard output" : output.out;
}

} // namespace

RenderJob::RenderJob(std::string command, bool quiet, bool json)
    : command_(std::move(command)), quiet_(quiet), json_(json)
{
    CatchStopSignals();
}

RenderJob::~RenderJob() = default;

// Progress is ended before the message is printed; the status is returned for Run to give back as
// the exit status.
int RenderJob::Fail(const std::string& message, int status)
{
    if (progress_)
        progress_->End();
    if (json_)
        std::fputs(JsonLine({{"error", QString::fromStdString(message)}}).c_str(), stderr);
    else
        std::fprintf(stderr, "varcanza-render: %s\n", message.c_str());
    return status;
}

int RenderJob::Run(const std::function<void()>& work)
{
    try {
        work();
        return 0;
    } catch (const AlreadyComplete& complete) {
        if (json_)
            std::fputs(JsonLine({{"done", true}, {"output", QString::fromStdString(complete.target)}, {"skipped", true}})
                           .c_str(),
                       stderr);
        else
            Note("'" + complete.target + "' is complete already, of the same show: left as it is");
        return 0;
    } catch (const RenderError& error) {
        return Fail(error.what(), error.Status());
    } catch (const Stopped& stopped) {
        // The exit status is 128 plus the signal number, the usual shell convention: an interrupt
        // (signal 2) ends with 130.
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
    if (quiet_)
        return;
    if (json_)
        std::fputs(JsonLine({{"note", QString::fromStdString(text)}}).c_str(), stderr);
    else
        std::fprintf(stderr, "varcanza-render: note: %s\n", text.c_str());
}

void RenderJob::Summary(const std::string& text) const
{
    if (!quiet_ && !json_)
        std::fprintf(stderr, "wrote %s\n", text.c_str());
}

// A video is judged by the tags read back from its file; PNG frames by the presence of every frame
// of this range and by the text of the first and last. `matches` needs every requested tag equal
// except DocumentTag, and both sides to agree on whether this is a part.
bool RenderJob::Complete(const OutputOptions& output) const
{
    const auto matches = [&output](const std::function<QString(const std::string&)>& value) {
        for (const auto& [key, wanted] : output.tags) {
            // The document a part carries names its files as given here: the fingerprint compares the show.
            if (key != DocumentTag && value(key) != QString::fromStdString(wanted))
                return false;
        }
        // A whole show's output is not a part of it, nor the other way round.
        return output.part.has_value() == !value(PartTag).isEmpty();
    };
    if (IsVideo(output.kind)) {
        // Standard output cannot be read back, and a missing path has nothing to compare, so
        // neither is complete.
        if (output.out == "-" || !QFileInfo(QtPath(output.out)).isFile())
            return false;
        Tags tags;
        try {
            for (auto& [key, value] : ReadVideoTags(output.out))
                tags[key] = value;
        } catch (const RenderError&) {
            return false; // not a video this program reads: not complete
        }
        return matches([&tags](const std::string& key) {
            const auto found = tags.find(key);
            return found == tags.end() ? QString() : QString::fromStdString(found->second);
        });
    }
    // `end_` is bounded by the show's frame count, and an empty range has no frame to check, so it
    // is never complete.
    const std::int64_t end = std::min(end_, frames_);
    if (output.kind != OutputKind::PngFrames || first_ >= end)
        return false;
    // Frames are put in place together, in order: all of them there, the
    // first and the last of this show, is a complete output.
    for (std::int64_t k = first_; k < end; ++k) {
        if (!QFileInfo(QtPath(output.pattern.Format(k))).isFile())
            return false;
    }
    for (const std::int64_t k : {first_, end - 1}) {
        QImageReader reader(QtPath(output.pattern.Format(k)), "png");
        if (!matches([&reader](const std::string& key) { return reader.text(QString::fromStdString(key)); }))
            return false;
    }
    return true;
}

// Checks against the tags given here instead of the fingerprint Open computes, for a command that
// can know its output before opening it.
void RenderJob::SkipIfComplete(const OutputOptions& output, const std::vector<std::pair<std::string, std::string>>& tags)
{
    OutputOptions tagged = output;
    tagged.tags = tags;
    if (output.skipExisting && Complete(tagged))
        throw AlreadyComplete{TargetOf(output)};
}

void RenderJob::StartProgress(std::int64_t frames)
{
    // The display is shown whenever JSON is asked for, or when not quiet and standard error is a
    // terminal.
    progress_.emplace(json_ || (!quiet_ && StderrIsATerminal()), frames, command_, json_);
    progress_->Update(0);
}

void RenderJob::Done(const std::string& target, const std::string& text)
{
    if (progress_)
        progress_->End();
    Summary(text);
    if (json_)
        std::fputs(JsonLine({{"done", true}, {"output", QString::fromStdString(target)}}).c_str(), stderr);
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

// The order matters: the target is checked and the part's range fixed before the tags are
// computed, since the tags carry that range; completeness is checked before any folder is made or
// temporary removed.
void RenderJob::Open(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                     const SoundSettings& sound, const std::vector<ClipSound>& clipSounds)
{
    output_ = output;
    size_ = size;
    frames_ = frames;
    CheckTarget(output);
    if (output.part) {
        // Example: a show of 3 frames cut into 5 parts leaves some part with no frame, and that
        // part is refused with status 2.
        const FrameRange range = PartFrames(output.part->index, output.part->count, frames);
        if (range.first == range.end)
            throw RenderError("--part " + std::to_string(output.part->index) + "/" + std::to_string(output.part->count)
                                  + " would hold no frame: the show has only " + std::to_string(frames)
                                  + "; give fewer parts",
                              2);
        first_ = range.first;
        end_ = range.end;
        // The frame files of a part are numbered from its first frame, as they would be in the
        // whole show.
        output_.firstNumber = first_;
        // The frames before the part are not played at all.
        shown_ = first_;
    }
    // Every video carries its show's fingerprint, so that a run with --skip-existing knows it again.
    if (output.part || output.skipExisting || IsVideo(output.kind)) {
        const Tags tags = ShowTags(ShowFingerprint(output.kind, output.arguments, inputs_), output.part,
                                   {first_, std::min(end_, frames)}, frames, output.fps);
        output_.tags.insert(output_.tags.end(), tags.begin(), tags.end());
        if (output.skipExisting && Complete(output_))
            throw AlreadyComplete{TargetOf(output)};
    }
    // `fps` is a fraction, so `num > 50 * den` means more than 50 frames a second without
    // division: 60/1 gives 60 > 50 and the note.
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
    // Standard output and PNG frames are not written to a single named file, so they need no
    // parent folder and have no temporary of that name to remove.
    if (output.out != "-" && output.kind != OutputKind::PngFrames) {
        folders_.MakeParentOf(output.out, "--out '" + output.out + "'");
        RemoveStaleTemporariesOf(output.out);
    }
    // A part is silent: the join adds the show's sound once, over the whole length.
    if (output.part)
        writer_ = OpenWriter(output_, size, end_ - first_, transparent);
    else
        writer_ = OpenWriter(output_, size, frames, transparent, sound, clipSounds);
    // The change tracker exists only for a writer that stores changes; AddFrame and AddClip both
    // act on whether it is there.
    if (writer_->StoresChanges())
        tracker_.emplace(size);
    // A part's progress counts only its own frames, matching the `shown_ - first_` passed to
    // Update.
    progress_.emplace(json_ || (!quiet_ && StderrIsATerminal()), output.part ? end_ - first_ : frames, command_, json_);
    progress_->Update(0);
}

// Without captions each call is one AddFrame. With captions the held frame is cut where the
// caption changes: with `shown_` 10, `shownFor` 5 and a change at 12, it is written as 2 frames
// and then 3.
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
        // `overSpan_` holds the caption of the frame written before, so a change of caption forces
        // a whole-frame hint even where the picture did not change.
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
    // A frame the run does not want is only counted, so later frames keep their place in the show.
    if (!Wants()) {
        shown_ += shownFor;
        return;
    }
    static const QImage none;
    const QRect all(QPoint(0, 0), size_);
    // The first frame written is always whole; after it, the tracker finds the change, or without
    // one a non-empty hint counts as a whole-frame change and an empty hint as none.
    const Change change = added_ == 0 ? Change{all, {all}}
        : tracker_                    ? tracker_->Next(canvas, hint)
        : hint.isEmpty()              ? Change{}
                                      : Change{all, {all}};
    // The length is the difference of two start times rather than a length per frame, so that the
    // lengths written add up to the show's time with no rounding drift.
    const auto durationMs = FrameStartMs(shown_ + shownFor, output_.fps) - FrameStartMs(shown_, output_.fps);
    writer_->Add({canvas, added_ == 0 || !tracker_ ? none : tracker_->Previous(), change, static_cast<int>(durationMs)});
    if (tracker_)
        tracker_->Advance(canvas, change);
    shown_ += shownFor;
    ++added_;
    progress_->Update(shown_ - first_);
}

// Returns false when the caller must draw the frame and pass it to Add instead; true when the
// clip's frame was written, or passed over as a frame not wanted.
bool RenderJob::AddClip(VideoClip& clip, double seconds)
{
    ThrowIfStopped();
    if (!Wants()) {
        ++shown_;
        return true;
    }
    // A frame with a caption drawn over it, or just after one, goes through Add.
    if (over_ != nullptr && (overSpan_ || over_->ShownAt(shown_)))
        return false;
    // The show's first frame is drawn; a part may start straight from a clip, as the whole show has it there.
    if (shown_ == 0 || tracker_ || !writer_->AddClip(clip, seconds))
        return false;
    ++shown_;
    ++added_;
    progress_->Update(shown_ - first_);
    return true;
}

void RenderJob::Finish(const std::string& detail)
{
    ThrowIfStopped();
    const std::int64_t bytes = writer_->Finish();
    // The folders made for the output are kept only once the writer has finished.
    folders_.Keep();
    progress_->End();
    // PNG frames are named by the range of numbers written, from `first_` to the last frame added.
    const std::string target = output_.kind == OutputKind::PngFrames
        ? output_.pattern.Format(first_) + " to " + output_.pattern.Format(first_ + added_ - 1)
        : TargetOf(output_);
    const QSize written = IsVideo(output_.kind) ? VideoSize(size_) : size_;
    char line[160];
    std::snprintf(line, sizeof line, "%lld frames, %.2f s, %d x %d, ", static_cast<long long>(added_),
                  static_cast<double>(FrameStartMs(std::min(shown_, end_) - first_, output_.fps)) / 1000.0,
                  written.width(), written.height());
    const std::string part = output_.part ? "part " + std::to_string(output_.part->index) + "/"
            + std::to_string(output_.part->count) + " (frames " + std::to_string(first_) + " to "
            + std::to_string(end_ - 1) + " of " + std::to_string(frames_) + "), "
                                          : std::string();
    Summary(target + ": " + (detail.empty() ? "" : detail + ", ") + part + line + Bytes(bytes));
    if (json_)
        std::fputs(JsonLine({{"done", true}, {"output", QString::fromStdString(TargetOf(output_))}}).c_str(), stderr);
}

// Decimal units: 999 gives "999 bytes", 2,400 gives "2 KB" and 2,500,000 gives "2.5 MB".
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
