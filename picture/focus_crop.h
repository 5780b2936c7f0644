#pragma once

// Where a cover crop goes when a picture has a focus (its faces, or its most
// salient region): the crop of the frame's shape that keeps the focus whole.
// Plain C++, no Qt, so that any part of the program can place with it.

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

// Which part of a focus taller or wider than the crop stays in it: its
// middle, or (faces, on the vertical axis) its top, where the heads are.
enum class FocusOverflow { Middle, Top };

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

namespace focus_crop_detail {

// The start of a crop `length` long on a side with `slack` to spare, for a
// focus from `start` `extent` long: as near the middle as keeps it whole,
// else on its middle (or its start, with keepStart).
inline int Start(int slack, int length, int start, int extent, bool keepStart)
{
    if (extent <= length)
        return std::clamp(slack / 2, std::max(0, start + extent - length), std::min(slack, start));
    return std::clamp(keepStart ? start : start + (extent - length) / 2, 0, slack);
}

} // namespace focus_crop_detail

// The largest rectangle of a frameWidth x frameHeight frame's shape inside a
// picture of width x height (its sides rounded to whole pixels, at least 1),
// centred: what a cover shows of the picture. An empty picture or frame
// gives the whole picture.
inline PixelRect CoverCrop(int width, int height, int frameWidth, int frameHeight)
{
    PixelRect crop{0, 0, std::max(width, 0), std::max(height, 0)};
    if (crop.width == 0 || crop.height == 0 || frameWidth <= 0 || frameHeight <= 0)
        return crop;
    const std::int64_t across = std::int64_t{width} * frameHeight;
    const std::int64_t down = std::int64_t{height} * frameWidth;
    if (across > down) // wider than the frame: full height, the sides cut
        crop.width = int(std::clamp<std::int64_t>((2 * down + frameHeight) / (2 * std::int64_t{frameHeight}), 1, width));
    else if (across < down) // taller: full width, the top and bottom cut
        crop.height = int(std::clamp<std::int64_t>((2 * across + frameWidth) / (2 * std::int64_t{frameWidth}), 1, height));
    crop.x = (width - crop.width) / 2;
    crop.y = (height - crop.height) / 2;
    return crop;
}

// CoverCrop moved as little from the middle as keeps `focus` (in the
// picture's pixels, clipped to it) whole; a focus larger than the crop keeps
// its middle, or its top on the vertical axis with FocusOverflow::Top.
// Without a focus inside the picture, the centred crop.
inline PixelRect FocusCrop(int width, int height, int frameWidth, int frameHeight,
                           const std::optional<PixelRect>& focus, FocusOverflow overflow = FocusOverflow::Middle)
{
    PixelRect crop = CoverCrop(width, height, frameWidth, frameHeight);
    const std::optional<PixelRect> box = focus ? ClippedFocus(*focus, width, height) : std::nullopt;
    if (!box)
        return crop;
    crop.x = focus_crop_detail::Start(width - crop.width, crop.width, box->x, box->width, false);
    crop.y = focus_crop_detail::Start(height - crop.height, crop.height, box->y, box->height,
                                      overflow == FocusOverflow::Top);
    return crop;
}

} // namespace varcanza
