#pragma once

// A value from the command line or a file, fit to be quoted in a one-line
// message: at most `most` characters (then "..."), each byte that is not
// printable UTF-8 text (a line end, a control code, a stray byte) shown as "?".

#include <cstddef>
#include <string>
#include <string_view>

namespace varcanza::render {

inline std::string QuotedValue(std::string_view text, std::size_t most = 40)
{
    std::string quoted;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (shown == most)
            return quoted + "...";
        const auto byte = static_cast<unsigned char>(text[i]);
        // The length of a UTF-8 sequence from its first byte, and the least code point it may hold.
        const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        whole = whole && point >= least[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF)
            && point >= 0x20 && point != 0x7F && !(point >= 0x80 && point < 0xA0);
        if (whole) {
            quoted.append(text.substr(i, length));
            i += length;
        } else {
            quoted += '?';
            ++i;
        }
        ++shown;
    }
    return quoted;
}

} // namespace varcanza::render
