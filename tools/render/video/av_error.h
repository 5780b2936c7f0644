#pragma once

// AvErrorText: a libav error code in words.

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace varcanza::render {

// libav's words for one of its error codes.
inline std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

} // namespace varcanza::render
