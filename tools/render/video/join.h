#pragma once

// The video module's reading of a video's metadata, and the join of a show's
// parts into one video without encoding its pictures again.

#include "video_module_api.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace varcanza::render {

// Thrown when the caller's progress function asks the join to stop.
class JoinStopped : public std::runtime_error {
public:
    JoinStopped() : std::runtime_error("stopped") {}
};

// The "varcanza-" keys of a video's container metadata, one "key=value" a
// line, keys in lower case. Throws RenderError naming the file.
std::string ReadVideoTags(const char* path);

// Joins the parts (see VarcanzaJoinSettings): the video packets of each part
// in turn, copied with their times moved by the frames before it, and the
// show's sound encoded once over the whole length, exactly as VideoWriter
// encodes it, beside them. Throws RenderError naming the part or the output;
// returns the joined file's size.
std::int64_t JoinVideos(const VarcanzaJoinSettings& settings);

} // namespace varcanza::render
