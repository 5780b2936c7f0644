// The subtitles' parser on any bytes: it never crashes, and what it reads is
// what subtitles can mean.

#include "subtitles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const varcanza::render::Subtitles subtitles = varcanza::render::ParseSubtitles(text);
    // Either cues or an error naming what is wrong, never both or neither.
    if (subtitles.error.empty() == subtitles.cues.empty())
        std::abort();
    std::int64_t start = 0;
    for (const varcanza::render::SubtitleCue& cue : subtitles.cues) {
        const bool sound = cue.startMs >= start && cue.endMs > cue.startMs && cue.endMs <= varcanza::render::MaxSubtitleMs
            && cue.line >= 1 && !cue.text.empty() && cue.text.find('\r') == std::string::npos
            && cue.text.find('\0') == std::string::npos && cue.text.front() != '\n' && cue.text.back() != '\n';
        if (!sound)
            std::abort();
        start = cue.startMs;
    }
    return 0;
}
