#pragma once

// varcanza-render export: plays a reveal from one picture to another over
// canvases of the animation's size, and writes frames of it at a steady pace.
// Needs a QGuiApplication (for the picture formats).

#include "defaults.h"
#include "export_error.h"
#include "frame_writer.h"
#include "video_module.h"
#include "options.h"
#include "placement.h"
#include "progress_bar.h"
#include "timing.h"

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varcanza::render {

// The size of a picture, upright, from its header; invalid if it cannot be read.
QSize UprightSizeOf(const QString& path);

// A size made to fit inside `bounds`, keeping its shape; never enlarged.
QSize FitInside(QSize size, QSize bounds);

// The animation's size and how the pictures fill it (see ExportOptions),
// given the --from picture's upright size.
struct Layout {
    QSize size;
    Fit fit;
};
Layout LayoutOf(const ExportOptions& options, QSize from);

// Reads a picture in any format Qt reads, upright as its EXIF orientation
// says; `option` (e.g. "--from") names it in errors. An animated picture gives
// its first frame, with a note on stderr. For a `layout`, a picture larger
// than its canvas may be decoded scaled down, to no less than it needs.
QImage ReadPicture(const QString& path, const std::string& option, const std::optional<Layout>& layout = {});

// The pictures as the animation shows them: RGBX8888, of its size, placed as
// the options say (see ExportOptions).
struct Scene {
    QImage from; // shown first
    QImage to;   // spreads over it
};
Scene Compose(const ExportOptions& options, const QImage& from, const QImage& to, const QColor& background);

// The pixel steps an effect (or the demonstration) makes over panes of a size.
std::int64_t StepsOf(const ExportOptions& effect, QSize size);

// Plays the effect of `options` once, `to` spreading over `from` (two placed
// RGBX8888 pictures of one size), and calls `frame` for every frame of
// `timing`, in order, with the canvas as it is after the frame's steps (valid
// during the call only: copy it to keep it) and the region where pixels were
// set since the frame before. For the demo, the canvas shows `from` again
// before each run.
using FrameHandler = std::function<void(std::int64_t frame, const QImage& canvas, const QRegion& set)>;
// The pictures are let go of once the canvases hold them (for the demo,
// `from` is kept for the resets), so that moving them in saves their memory.
void PlayFrames(const ExportOptions& options, QImage from, QImage to, const FrameTiming& timing,
                const FrameHandler& frame);

// The writer of the output that `options` names, for `frames` frames of
// `size`, see-through if `transparent`; a video gets the sound of `audio` (a
// file, or none), played again from its start if `audioLoop`, with
// `clipSounds` mixed in.
std::unique_ptr<FrameWriter> WriterFor(const ExportOptions& options, QSize size, std::int64_t frames, bool transparent,
                                       const std::string& audio = {}, bool audioLoop = false,
                                       const std::vector<ClipSound>& clipSounds = {});

// A size in bytes as people read it: "820 bytes", "64 KB", "3.2 MB".
std::string Bytes(std::int64_t bytes);

// The whole command: reads, plays, writes; errors are printed as one line.
// Returns the exit status: 0, 1 for a failure, 2 for a bad --background,
// 128 + n when signal n stopped it.
int RunExport(const ExportOptions& options);

// How a writing command (export, slideshow) ends when it fails: one line on
// stderr, after the progress bar's line is ended, and the exit status.
class CommandReport {
public:
    // The command's progress bar, once it starts writing frames.
    std::optional<ProgressBar> progress;

    // Prints "varcanza-render: MESSAGE" and returns `status`.
    int Fail(const std::string& message, int status);
    // The same for a failure every writing command shares, thrown while it
    // ran: the writer's own (1), a stop signal n (128 + n), a lack of memory
    // (1). Anything else is thrown on.
    int Fail(const std::exception_ptr& failure);
};

// The colour behind the pictures as --background asks (the default without
// it), or, in `error`, the one line that refuses it: a name Qt does not read,
// or a see-through colour for an MP4, which has no transparency. `command`
// names the subcommand whose help the message points to.
struct BackgroundChoice {
    QColor colour;
    std::string error;
    bool Transparent() const { return colour.alpha() < 255; }
};
BackgroundChoice ChooseBackground(const ExportOptions& options, const std::string& command);

} // namespace varcanza::render
