#pragma once

// Pane operations and the reveal effects. Every effect repaints Dst with Src's
// picture, one CopyPixel at a time, in a scan order of its own; Src and Dst are
// switched to pixel units for the scan and set back afterwards.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace varcanza {

// 0x00BBGGRR: red in the lowest byte.
using Colour = std::uint32_t;
inline constexpr Colour InvalidColour = 0xFFFFFFFFu;

inline constexpr int TwipsPerPixel = 15;

enum class ScaleUnit : std::int16_t { Twips = 1, Pixels = 3 };

// A 16-bit counter, bound or sum left its range; the run ends at once.
class Overflow : public std::overflow_error {
public:
    Overflow() : std::overflow_error("Overflow") {}
};

// A read-only view of a pane's pixels. Each word holds one pixel as 0x..BBGGRR;
// the top byte is not part of the colour.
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
// every pixel step; Pane below is the same set as an interface.
template <class P>
concept PaneOperations = requires(P& pane, const P& constPane, ScaleUnit unit, float x, float y, Colour colour) {
    requires std::is_same_v<decltype(constPane.ScaleMode()), ScaleUnit>;
    pane.SetScaleMode(unit);
    requires std::is_same_v<decltype(constPane.ScaleWidth()), float>;
    requires std::is_same_v<decltype(constPane.ScaleHeight()), float>;
    requires std::is_same_v<decltype(constPane.hdc()), Hdc>;
    pane.PSet(x, y, colour);
};

class Pane {
public:
    virtual ~Pane() = default;

    virtual ScaleUnit ScaleMode() const = 0;
    virtual void SetScaleMode(ScaleUnit unit) = 0;
    // The inner area in the current units.
    virtual float ScaleWidth() const = 0;
    virtual float ScaleHeight() const = 0;
    virtual Hdc hdc() const = 0;
    // Sets one pixel, at a point given in the current units, so that it shows.
    // A point off the grid, or the invalid colour, changes nothing.
    virtual void PSet(float x, float y, Colour colour) = 0;
};

// A pane over pixel words in memory, with its unit setting: the common part
// of this program's panes. Each final pane class adds how a point is set.
class SurfacePane : public Pane {
public:
    ScaleUnit ScaleMode() const final { return unit_; }
    void SetScaleMode(ScaleUnit unit) final { unit_ = unit; }
    float ScaleWidth() const final { return ToUnits(width_); }
    float ScaleHeight() const final { return ToUnits(height_); }
    Hdc hdc() const final { return {bits_, width_, height_, stride_}; }

protected:
    struct Point {
        std::int32_t x;
        std::int32_t y;
    };

    void Attach(std::uint32_t* bits, std::int32_t width, std::int32_t height, std::ptrdiff_t stride) noexcept
    {
        bits_ = bits;
        width_ = width;
        height_ = height;
        stride_ = stride;
        widthInPixels_ = static_cast<float>(width);
        heightInPixels_ = static_cast<float>(height);
    }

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
        // Tested as floats, so that only points on the grid are converted.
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

    // Sizes are kept wider than a pixel word, so that writing a pixel is never
    // taken to change them; the float copies spare a scan a conversion a step.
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

// Rows from the top, each left to right; or columns from the left, each top to bottom.
template <PaneOperations SrcPane, PaneOperations DstPane>
void SweepReveal(SrcPane& Src, DstPane& Dst, bool ByRows);
// Sweeps over every Passes-th row, then every (Passes - 1)-th, ... down to every row.
template <PaneOperations SrcPane, PaneOperations DstPane>
void InterlaceReveal(SrcPane& Src, DstPane& Dst, std::int16_t Passes, bool ByRows);
// Upper left, upper right, lower left, lower right, alternating rows and columns.
template <PaneOperations SrcPane, PaneOperations DstPane>
void QuadrantReveal(SrcPane& Src, DstPane& Dst);
// Two bands closing on the middle: from the left and right edges, or from the top and bottom.
template <PaneOperations SrcPane, PaneOperations DstPane>
void CurtainReveal(SrcPane& Src, DstPane& Dst, bool FromSides);
// The left half downward, then the right half upward.
template <PaneOperations SrcPane, PaneOperations DstPane>
void SplitReveal(SrcPane& Src, DstPane& Dst);

} // namespace varcanza

// The scans, one file each.
#include "curtain.h"
#include "interlace.h"
#include "quadrant.h"
#include "split.h"
#include "sweep.h"
