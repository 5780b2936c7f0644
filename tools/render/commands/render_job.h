#pragma once

// RenderJob: what every writing command (export, slideshow, wipe-map) shares:
// stop signals, notes, stale temporaries, the frames to the writer with their
// times and changed areas, the progress bar, the closing line and the report
// of a failure.

#include "frame_writer.h"
#include "open_writer.h"
#include "output_file.h"
#include "output_options.h"
#include "progress_bar.h"
#include "reveal_map.h"
#include "timed_captions.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varcanza::render {

class RenderJob {
public:
    // Catches the stop signals (SIGINT, SIGTERM, SIGHUP) from here on.
    // `command` names the subcommand in the progress bar; `quiet` leaves out
    // notes, the bar and the closing line. With `json` every line on stderr
    // is a JSON object for a machine: the notes ({"note": TEXT}), the
    // progress about once a second (JsonProgressLine) and, last, the result:
    // {"done": true, "output": PATH} (with "skipped": true for an output left
    // in place) or {"error": TEXT}.
    RenderJob(std::string command, bool quiet, bool json = false);
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;
    ~RenderJob();

    // Runs the command's work and returns the exit status: 0 (also when an
    // output was found complete already), or for a failure, after one line on
    // stderr, the RenderError's status, 128 + n for stop signal n, and 1 for
    // anything else.
    int Run(const std::function<void()>& work);

    // "varcanza-render: note: TEXT" on stderr, unless quiet.
    void Note(const std::string& text) const;

    // Removes the temporary files of `target` that a run killed before its
    // clean-up left beside it.
    static void RemoveStaleTemporariesOf(const std::string& target);
    // Throws RenderError for a map whose run overflowed its 16-bit counters.
    static void CheckComplete(const RevealMap& map);

    // Refuses (status 2) a video to standard output that is a terminal,
    // before any work is done; Open checks it too.
    static void CheckTarget(const OutputOptions& output);

    // The files the output is drawn from (pictures, clips, lists, sound), in
    // order: with the command's arguments, they make the show's fingerprint
    // (ShowFingerprint), which a part or an output for --skip-existing carries.
    void Inputs(std::vector<QString> files) { inputs_ = std::move(files); }

    // Starts writing `frames` frames (at the output's rate) of `size`: the
    // output's missing folders made (removed again if the command fails), its
    // stale temporaries removed, the writer opened, the progress bar shown.
    // Notes an odd size that a video makes even when the size was asked for.
    // For --part I/N only the part's frames of the `frames` are written (see
    // PartFrames), without sound, the part's number and frames and the show's
    // fingerprint in the output's metadata. With --skip-existing, an output
    // that holds that already is left as it is and the command ends (status 0).
    void Open(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
              const SoundSettings& sound = {}, const std::vector<ClipSound>& clipSounds = {});
    // Draws `captions` (which must outlive the job) over the frames from
    // here on, by their frame number at the rate.
    void DrawOver(const TimedCaptions* captions) { over_ = captions; }
    // Whether the output writes a picture held as the same frame again (see HasSteadyRate).
    bool SteadyRate() const { return HasSteadyRate(output_.kind); }
    // After Open: the frames of the show this output holds, [FirstFrame(),
    // EndFrame()): all of them, or the part's. The first frame added is
    // FirstFrame(); the frames before it are not played at all.
    std::int64_t FirstFrame() const { return first_; }
    std::int64_t EndFrame() const { return std::min(end_, frames_); }
    // Whether the next frame is written: false past the part's end (Add then only counts it).
    bool Wants() const { return shown_ >= first_ && shown_ < end_; }
    // Writes `canvas` as the next frame, shown for `shownFor` frames of the
    // rate; its pixels differ from the frame before only within `hint`.
    // Checks for a stop signal first. A frame outside the part is counted,
    // not written.
    void Add(const QImage& canvas, const QRegion& hint, std::int64_t shownFor = 1);
    // Writes the frame of `clip` nearest `seconds`, filling the whole frame,
    // straight from the clip as the next frame when the writer takes it so
    // (FrameWriter::AddClip); false, having written nothing, when it does not.
    // Not for the first frame.
    bool AddClip(VideoClip& clip, double seconds);
    // Puts the output in place and prints the closing line: "wrote TARGET:
    // DETAIL, F frames, S s, W x H, SIZE" (DETAIL and its comma if given).
    void Finish(const std::string& detail = {});

    // Prints "wrote TEXT" on stderr, unless quiet or JSON.
    void Summary(const std::string& text) const;

    // For a command that writes its output itself (join): with
    // --skip-existing, ends the command (status 0) when `output` is there
    // already with every one of `tags` in its metadata.
    void SkipIfComplete(const OutputOptions& output, const std::vector<std::pair<std::string, std::string>>& tags);
    // Shows the progress of `frames` frames as Open does, and updates it.
    void StartProgress(std::int64_t frames);
    void Progress(std::int64_t done) { progress_->Update(done); }
    // Ends the progress, prints "wrote TEXT" and the result for `target`.
    void Done(const std::string& target, const std::string& text);

private:
    int Fail(const std::string& message, int status);
    // Whether `output` is there already, with `tags`.
    bool Complete(const OutputOptions& output) const;
    // Add, without the captions drawn over.
    void AddFrame(const QImage& canvas, const QRegion& hint, std::int64_t shownFor);

    std::string command_;
    bool quiet_;
    bool json_;
    std::vector<QString> inputs_;
    // The show's frames this output holds: all, or the part's.
    std::int64_t first_ = 0;
    std::int64_t end_ = INT64_MAX;
    OutputOptions output_;
    QSize size_;
    std::int64_t frames_ = 0;
    MadeFolders folders_; // destroyed after the writer, whose files are in them
    std::unique_ptr<FrameWriter> writer_;
    std::optional<ChangeTracker> tracker_;
    std::optional<ProgressBar> progress_;
    std::int64_t shown_ = 0; // the frames of the rate written so far
    std::int64_t added_ = 0; // the frames in the output
    const TimedCaptions* over_ = nullptr;
    std::optional<std::size_t> overSpan_; // the span of over_ drawn on the frame before
    QImage drawn_;                         // a frame with a caption drawn over it
};

// A size in bytes as people read it: "820 bytes", "64 KB", "3.2 MB".
std::string Bytes(std::int64_t bytes);

} // namespace varcanza::render
