#pragma once

// OpenWriter: the writer of the format an output names.

#include "frame_writer.h"
#include "output_options.h"
#include "sound_settings.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

namespace varcanza::render {

// The writer of `output`, for `frames` frames of `size`, see-through if
// `transparent`; a video gets `sound`. Throws RenderError when it cannot start.
std::unique_ptr<FrameWriter> OpenWriter(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                                        const SoundSettings& sound = {});

} // namespace varcanza::render
