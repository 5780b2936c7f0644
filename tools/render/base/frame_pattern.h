#pragma once

// The name pattern of PNG frames ("frames/%04d.png"): how it is read and how a
// frame's name is made from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varcanza::render {

// Whether `text` ends in `end`, in any case: a file name's ending.
bool EndsWithNoCase(std::string_view text, std::string_view end);

// A file name with one frame number in it: prefix, the number (zero-padded to
// `width` digits, if any) and suffix.
struct FramePattern {
    std::string prefix;
    int width = 0;
    std::string suffix;

    std::string Format(std::int64_t frame) const;
};

// Reads a pattern such as "frames/%04d.png": exactly one %d or %0Nd (N from 1
// to 9), "%%" for a percent sign, nothing else after a '%'; it must end in
// ".png". Returns nothing, with the reason, otherwise.
std::optional<FramePattern> ParseFramePattern(std::string_view text, std::string& error);

} // namespace varcanza::render
