/*
 * Opens a video writer through a shared module in the program's own directory: the module is
 * loaded on the first call, its extern "C" factory is looked up by name, and the caller owns the
 * writer it returns.
 */
#include "video_module.h"

#include "export_error.h"
#include "output_file.h"

#include <QCoreApplication>
#include <QLibrary>

namespace varcanza::render {

namespace {

using OpenFunction = FrameWriter* (*)(const std::string& path, bool overwrite, VideoKind kind, QSize canvas,
                                      int fps);

} // namespace

std::unique_ptr<FrameWriter> OpenVideoWriter(const std::string& path, bool overwrite, VideoKind kind,
                                             QSize canvas, int fps)
{
    // Loaded once and kept: the module's code runs until the program ends.
    static QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/varcanza-video"));
    const auto open = reinterpret_cast<OpenFunction>(module.resolve("varcanza_open_video_writer"));
    if (open == nullptr)
        throw ExportError("cannot write a video: the video module did not load (" + LocalPath(module.errorString())
                          + ")");
    // The factory builds the writer with new inside the module, and any ExportError it throws
    // passes through to the caller.
    return std::unique_ptr<FrameWriter>(open(path, overwrite, kind, canvas, fps));
}

} // namespace varcanza::render
