#pragma once

#include "frame_writer.h"

#include <QSize>

#include <algorithm>
#include <memory>
#include <string>

namespace varcanza::render {

enum class VideoKind { Mp4, WebM };

// The size of the video made from a canvas: yuv420p halves the colour
// resolution, so each side goes down to an even number, at least 2.
inline QSize VideoSize(QSize canvas)
{
    return {std::max(2, canvas.width() & ~1), std::max(2, canvas.height() & ~1)};
}

// A writer of MP4 or WebM (see VideoWriter). Videos are written by a module
// of their own beside the program, loaded only when a video is asked for:
// libavcodec and libavformat bring over a hundred libraries, which every
// start of varcanza-render would otherwise load. Throws ExportError when the
// module cannot be loaded.
std::unique_ptr<FrameWriter> OpenVideoWriter(const std::string& path, bool overwrite, VideoKind kind,
                                             QSize canvas, int fps);

} // namespace varcanza::render
