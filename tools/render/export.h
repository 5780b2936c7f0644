#pragma once

// varcanza-render export: plays a reveal over in-memory panes that show the
// pictures as the window's panes do, and writes frames of it at a steady pace.
// Needs a QGuiApplication (for the palette and the picture formats).

#include "export_error.h"
#include "options.h"
#include "timing.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace varcanza::render {

// The inner area of the window's picture panes (PicturePane), in pixels.
inline constexpr QSize PaneInnerSize{397, 263};

// The colour the window's panes show where no picture is: the palette's Button colour.
QColor PaneBackground();

// Reads a picture in any format Qt reads; `option` (e.g. "--from") names it in errors.
QImage ReadPicture(const QString& path, const std::string& option);

// The pane's inner area showing a picture: at its own size from the top-left,
// cut off, the background elsewhere; RGBX8888, as PicturePane::SetPicture.
QImage ComposeAsPane(QImage picture, const QColor& background);

// The pixel steps an effect (or the demonstration) makes over panes of a size.
std::int64_t CountSteps(const ExportOptions& effect, QSize size);

// Plays the effect of `options` once from `from` onto `to` (two composed
// canvases of one size) and calls `frame` for every frame of `timing`, in
// order, with the destination as it is after the frame's steps (valid during
// the call only: copy it to keep it). For the demo, the destination is set
// back to `to` before each run.
using FrameHandler = std::function<void(std::int64_t frame, const QImage& canvas)>;
void PlayFrames(const ExportOptions& options, const QImage& from, const QImage& to, const FrameTiming& timing,
                const FrameHandler& frame);

// The whole command: reads, plays, writes; errors are printed as one line.
// Returns the exit status.
int RunExport(const ExportOptions& options);

} // namespace varcanza::render
