#pragma once

// OpenWriter: the writer of the format an output names.

#include "frame_writer.h"
#include "output_options.h"
#include "sound_settings.h"
#include "video_module.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varcanza::render {

// The writer of `output`, for `frames` frames of `size`, see-through if
// `transparent`; a video gets `sound`, and the clips' sounds mixed under it.
// Throws RenderError when it cannot start.
std::unique_ptr<FrameWriter> OpenWriter(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                                        const SoundSettings& sound = {}, const std::vector<ClipSound>& clipSounds = {});

} // namespace varcanza::render
