#pragma once

// Pictures as the show engine holds them: 32-bit pixel words in rows, RGBA
// in memory (RGBA8888, or RGBX8888 when opaque), viewed or owned.

#include "composite.h"
#include "geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varcanza {

// A read-only view of pixels: `stride` words from one row to the next.
struct ImageView {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;

    const std::uint32_t* Row(std::int32_t y) const { return pixels + y * stride; }
    Size Dimensions() const { return {width, height}; }
    ConstPixelRows Rows() const { return {pixels, stride}; }
};

// A writable view of pixels.
struct MutableImageView {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;

    std::uint32_t* Row(std::int32_t y) const { return pixels + y * stride; }
    Size Dimensions() const { return {width, height}; }
    PixelRows Rows() const { return {pixels, stride}; }
    operator ImageView() const { return {pixels, width, height, stride}; }
};

// A picture that owns its pixels, rows packed.
class PixelImage {
public:
    PixelImage() = default;
    // Every pixel `fill`.
    explicit PixelImage(Size size, std::uint32_t fill = 0);

    Size Dimensions() const { return size_; }
    bool IsNull() const { return size_.Empty(); }
    ImageView View() const { return {words_.data(), size_.width, size_.height, size_.width}; }
    MutableImageView View() { return {words_.data(), size_.width, size_.height, size_.width}; }

private:
    Size size_;
    std::vector<std::uint32_t> words_;
};

// Copies the pixels of `from` onto `to`, of the same size.
void CopyPixels(ImageView from, MutableImageView to);

// The byte of a pixel word in memory order: 0 red, 1 green, 2 blue, 3 alpha
// (the word read on a little-endian machine).
constexpr std::uint32_t Channel(std::uint32_t pixel, int channel) { return (pixel >> (8 * channel)) & 0xFFu; }

} // namespace varcanza
