#pragma once

// A show in parts: which frames a part holds, the fingerprint that tells the
// parts of one show from another's, and the tags that carry both in each
// part's metadata.

#include "output_options.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// The frames [first, end) of a show.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

// Part `index` (from 1) of `count` of a show of `frames` frames: frames
// [floor((index - 1) * frames / count), floor(index * frames / count)), so
// that the parts follow each other without a gap and differ by one frame at most.
FrameRange PartFrames(int index, int count, std::int64_t frames);

// The show's fingerprint: a BLAKE2b-256 digest, in hex, of the output's kind,
// the command's arguments (as OutputOptions::arguments holds them) and the
// contents of every file it is made from, in order. Contents rather than
// sizes and times: parts are rendered on machines that each may hold their
// own copy of the pictures, whose times a copy does not keep.
std::string ShowFingerprint(OutputKind kind, const std::vector<std::string>& arguments,
                            const std::vector<QString>& files);

// The metadata keys a show's output carries.
inline constexpr const char* ShowTag = "varcanza-show";     // the fingerprint
inline constexpr const char* PartTag = "varcanza-part";     // "I/N"
inline constexpr const char* FramesTag = "varcanza-frames"; // "FIRST-END/TOTAL": the part's frames of the show's
inline constexpr const char* RateTag = "varcanza-fps";      // "NUM/DEN"
// A part's show document with its plan, on one line (docs/show-format.md): what the join makes the sound and
// the subtitles from.
inline constexpr const char* DocumentTag = "varcanza-document";

using Tags = std::map<std::string, std::string>;

// What a part's tags say, read back; nothing when they are not a part's.
struct PartInfo {
    std::string show;
    int index = 0;
    int count = 0;
    FrameRange frames;
    std::int64_t total = 0;
    FrameRate fps;
};
std::optional<PartInfo> ReadPartTags(const Tags& tags);

// The tags of part `part` (or the whole show) of a show with `fingerprint`.
Tags ShowTags(const std::string& fingerprint, const std::optional<OutputOptions::Part>& part, FrameRange frames,
              std::int64_t total, FrameRate fps);

} // namespace varcanza::render
