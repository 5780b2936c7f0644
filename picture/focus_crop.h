#pragma once

// A focus box in whole pixels, as a list line's focus= gives it, and the part
// of it inside its picture. How a cover or a camera move keeps a focus is the
// show engine's (KeptCentre and PlacementOf in fit.h). Plain C++, no Qt.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace varcanza {

// A rectangle of whole pixels: its top-left corner and its size.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The part of `box` inside a picture of width x height; nothing when none of
// it is (or the box is empty).
inline std::optional<PixelRect> ClippedFocus(const PixelRect& box, int width, int height)
{
    const std::int64_t left = std::max<std::int64_t>(box.x, 0);
    const std::int64_t top = std::max<std::int64_t>(box.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{box.x} + box.width, width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{box.y} + box.height, height);
    if (box.width <= 0 || box.height <= 0 || right <= left || bottom <= top)
        return std::nullopt;
    return PixelRect{int(left), int(top), int(right - left), int(bottom - top)};
}

} // namespace varcanza
