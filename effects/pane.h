#pragma once

// What the reveal effects need of a pane: its unit setting, its inner size in
// those units, a read-only view of its pixels (the device context), and the
// setting of one pixel at a point; and the one step every effect repeats,
// CopyPixel.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace varcanza {

// 0x00BBGGRR: red in the lowest byte.
using Colour = std::uint32_t;
inline constexpr Colour InvalidColour = 0xFFFFFFFFu;

inline constexpr int TwipsPerPixel = 15;

enum class ScaleUnit : std::int16_t { Twips = 1, Pixels = 3 };

// Pixels in memory, one 32-bit word each (0x..BBGGRR; the top byte is not
// part of the colour), rows `stride` words apart.
struct PixelWords {
    std::uint32_t* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;
};

// A read-only view of a pane's pixels.
struct Hdc {
    const std::uint32_t* bits = nullptr;
    std::ptrdiff_t width = 0;
    std::ptrdiff_t height = 0;
    std::ptrdiff_t stride = 0; // words from one row to the next
};

inline bool OnGrid(const Hdc& dc, std::int32_t x, std::int32_t y) noexcept
{
    return static_cast<std::size_t>(x) < static_cast<std::size_t>(dc.width)
        && static_cast<std::size_t>(y) < static_cast<std::size_t>(dc.height);
}

inline Colour GetPixel(const Hdc& dc, std::int32_t x, std::int32_t y) noexcept
{
    if (!OnGrid(dc, x, y))
        return InvalidColour;
    return dc.bits[y * dc.stride + x] & 0x00FFFFFFu;
}

// The operations every effect needs of a pane. The effects are templates over
// the pane types, so that with final pane classes the compiler sees through
// every pixel step.
//  - ScaleMode, SetScaleMode: the unit of points and sizes.
//  - ScaleWidth, ScaleHeight: the inner area in the current units.
//  - hdc: the pixels as they are now.
//  - PSet: sets the pixel that holds a point given in the current units, so
//    that it shows; a point off the grid, or the invalid colour, changes nothing.
template <class P>
concept PaneOperations = requires(P& pane, const P& constPane, ScaleUnit unit, float x, float y, Colour colour) {
    { constPane.ScaleMode() } -> std::same_as<ScaleUnit>;
    pane.SetScaleMode(unit);
    { constPane.ScaleWidth() } -> std::same_as<float>;
    { constPane.ScaleHeight() } -> std::same_as<float>;
    { constPane.hdc() } -> std::same_as<Hdc>;
    pane.PSet(x, y, colour);
};

// A pane over pixel words in memory, with its unit setting: the common part
// of this program's panes. Each final pane class adds PSet, usually as Put
// plus what that pane does with a pixel set on it.
class SurfacePane {
public:
    ScaleUnit ScaleMode() const noexcept { return unit_; }
    void SetScaleMode(ScaleUnit unit) noexcept { unit_ = unit; }
    float ScaleWidth() const noexcept { return ToUnits(width_); }
    float ScaleHeight() const noexcept { return ToUnits(height_); }
    Hdc hdc() const noexcept { return {bits_, width_, height_, stride_}; }

protected:
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };

    SurfacePane() = default;
    ~SurfacePane() = default;

    void Attach(const PixelWords& pixels) noexcept
    {
        bits_ = pixels.bits;
        width_ = pixels.width;
        height_ = pixels.height;
        stride_ = pixels.stride;
        widthInPixels_ = static_cast<float>(pixels.width);
        heightInPixels_ = static_cast<float>(pixels.height);
    }

    // The pixel words of row y, for a pane that fills its own pixels.
    std::uint32_t* Row(std::int32_t y) const noexcept { return bits_ + y * stride_; }

    // The pixel that holds a point given in the current units; a point that
    // no pixel could hold maps off the grid.
    Point ToPixel(float x, float y) const noexcept
    {
        ToPixelUnits(x, y);
        return {ToPixelIndex(x), ToPixelIndex(y)};
    }

    // Sets the pixel that holds a point given in the current units, and says
    // which; a point off the grid, or the invalid colour, changes nothing.
    std::optional<Point> Put(float x, float y, Colour colour) noexcept
    {
        ToPixelUnits(x, y);
        // Converting a float beyond the range of int32_t is undefined, so the
        // point is tested against the grid while it is still a float.
        const bool onGrid = x >= 0.0f && y >= 0.0f && x < widthInPixels_ && y < heightInPixels_;
        if (!onGrid || colour == InvalidColour)
            return std::nullopt;
        const Point p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        bits_[p.y * stride_ + p.x] = colour | 0xFF000000u;
        return p;
    }

private:
    void ToPixelUnits(float& x, float& y) const noexcept
    {
        if (unit_ == ScaleUnit::Twips) {
            x /= TwipsPerPixel;
            y /= TwipsPerPixel;
        }
    }

    static std::int32_t ToPixelIndex(float v) noexcept
    {
        constexpr float limit = 2147483520.0f; // the largest float below 2^31
        if (!(std::fabs(v) <= limit))
            return -1;
        const auto i = static_cast<std::int32_t>(v);
        return static_cast<float>(i) > v ? i - 1 : i;
    }

    float ToUnits(std::ptrdiff_t pixels) const noexcept
    {
        return static_cast<float>(unit_ == ScaleUnit::Twips ? pixels * TwipsPerPixel : pixels);
    }

    // The sizes are ptrdiff_t, not int32_t: a store through the uint32_t pixel
    // pointer may alias an int32_t (signed and unsigned variants may alias),
    // which would make the compiler load them again after every pixel set.
    // The float copies spare a scan a conversion a step.
    std::uint32_t* bits_ = nullptr;
    std::ptrdiff_t width_ = 0;
    std::ptrdiff_t height_ = 0;
    std::ptrdiff_t stride_ = 0;
    float widthInPixels_ = 0.0f;
    float heightInPixels_ = 0.0f;
    ScaleUnit unit_ = ScaleUnit::Twips;
};

// The destination pixel at (x, y) takes the colour of the source pixel there.
template <PaneOperations SrcPane, PaneOperations DstPane>
[[gnu::always_inline]] inline void CopyPixel(SrcPane& Src, DstPane& Dst, std::int32_t x, std::int32_t y)
{
    Dst.PSet(static_cast<float>(x), static_cast<float>(y), GetPixel(Src.hdc(), x, y));
}

} // namespace varcanza
