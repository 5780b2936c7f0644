#pragma once

// varcanza-render export: plays a reveal over canvases that show the pictures
// as the window's panes do, and writes frames of it at a steady pace.
// Needs a QGuiApplication (for the palette and the picture formats).

#include "export_error.h"
#include "options.h"
#include "timing.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace varcanza::render {

// Reads a picture in any format Qt reads; `option` (e.g. "--from") names it in errors.
QImage ReadPicture(const QString& path, const std::string& option);

// The pixel steps an effect (or the demonstration) makes over panes of a size.
std::int64_t StepsOf(const ExportOptions& effect, QSize size);

// Plays the effect of `options` once from `from` onto `to` (two placed
// RGBX8888 pictures of one size) and calls `frame` for every frame of `timing`, in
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
