#pragma once

// Sizes, points and rectangles of the show engine, in pixels, without Qt.

#include <cstdint>

namespace varcanza {

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Size&, const Size&) = default;
};

struct PointF {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// A rectangle with fractional corners: from (x, y), `width` across and `height` down.
struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    PointF Centre() const { return {x + width / 2, y + height / 2}; }
    bool Empty() const { return !(width > 0 && height > 0); }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// A rectangle of whole pixels: columns [x, x + width), rows [y, y + height).
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace varcanza
