/*
 * Reads a PNG frame-name pattern into a prefix, a zero-pad width and a suffix, and builds each
 * frame's name from it. ParseFramePattern walks the text once, adding characters to the prefix
 * until the single %d or %0Nd and to the suffix after it. It then requires a ".png" ending and no
 * '/' after the number. Format pads the number with zeros to that width.
 */
#include "frame_pattern.h"

#include <algorithm>
#include <cctype>

namespace varcanza::render {

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    // Keeps only the last end.size() characters, so both ranges are the same length.
    text.remove_prefix(text.size() - end.size());
    return std::equal(text.begin(), text.end(), end.begin(), end.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::string FramePattern::Format(std::int64_t frame) const
{
    std::string number = std::to_string(frame);
    // Example: width 4 and frame 7 give "0007"; a number with more digits than the width is kept
    // whole.
    if (number.size() < static_cast<std::size_t>(width))
        number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    return prefix + number + suffix;
}

std::optional<FramePattern> ParseFramePattern(std::string_view text, std::string& error)
{
    FramePattern pattern;
    bool seenNumber = false;
    // Points at the prefix until the frame number is read, then at the suffix.
    std::string* part = &pattern.prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            part->push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            part->push_back('%');
            ++i;
            continue;
        }
        // %d or %0Nd
        std::size_t j = i + 1;
        int width = 0;
        // Only one digit, 1 to 9, may follow the 0, so "%4d" and "%010d" are refused.
        if (j < text.size() && text[j] == '0') {
            ++j;
            if (j < text.size() && text[j] >= '1' && text[j] <= '9')
                width = text[j++] - '0';
            else {
                error = "expected %d or %0Nd with N from 1 to 9";
                return std::nullopt;
            }
        }
        if (j >= text.size() || text[j] != 'd') {
            error = "expected %d or %0Nd with N from 1 to 9 (write %% for a percent sign)";
            return std::nullopt;
        }
        if (seenNumber) {
            error = "more than one frame number";
            return std::nullopt;
        }
        seenNumber = true;
        pattern.width = width;
        part = &pattern.suffix;
        // Leaves i on the 'd', which the loop's ++i then steps past.
        i = j;
    }
    if (!seenNumber) {
        error = "no frame number (%d or %0Nd)";
        return std::nullopt;
    }
    // Example: "frames/%04d.png" gives prefix "frames/", width 4 and suffix ".png".
    if (!EndsWithNoCase(pattern.suffix, ".png")) {
        error = "the name must end in .png";
        return std::nullopt;
    }
    if (pattern.suffix.find('/') != std::string::npos) {
        error = "the frame number must be in the file name, not in a folder name";
        return std::nullopt;
    }
    return pattern;
}

} // namespace varcanza::render
