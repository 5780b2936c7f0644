#pragma once

// OpenWriter: the writer of the format an output names.

#include "frame_writer.h"
#include "output_options.h"
#include "video_module.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varcanza::render {

// The sound of a video: a file, or none; played again from its start if `loop`.
struct SoundTrack {
    std::string path;
    bool loop = false;
    std::vector<ClipSound> clips; // clips' sounds mixed in (which make the sound alone without `path`)
};

// The writer of `output`, for `frames` frames of `size`, see-through if
// `transparent`; a video gets `sound`. Throws RenderError when it cannot start.
std::unique_ptr<FrameWriter> OpenWriter(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                                        const SoundTrack& sound = {});

} // namespace varcanza::render
