#include "resample.h"

#include "row_bands.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace varcanza {

namespace {

constexpr std::int64_t One = 4096;

// The source pixels one target pixel reads along a side, with their weights
// (adding up to One).
struct Tap {
    std::int32_t first = 0;
    std::vector<std::int32_t> weights;
};

// The weights of every target pixel along a side of `from` pixels scaled to
// `to`, all in integers: target pixel i covers [i * from, (i + 1) * from) in
// units of 1 / to of a source pixel.
std::vector<Tap> TapsOf(std::int32_t from, std::int32_t to)
{
    std::vector<Tap> taps(static_cast<std::size_t>(to));
    const std::int64_t f = from, t = to;
    for (std::int64_t i = 0; i < t; ++i) {
        Tap& tap = taps[std::size_t(i)];
        if (from > to) {
            // Shrinking: the area each source pixel shares with the target's.
            const std::int64_t start = i * f, end = (i + 1) * f;
            const std::int64_t first = start / t, last = (end - 1) / t;
            tap.first = std::int32_t(first);
            std::int64_t given = 0;
            for (std::int64_t k = first; k <= last; ++k) {
                const std::int64_t overlap = std::min(end, (k + 1) * t) - std::max(start, k * t);
                const std::int64_t weight = (overlap * One + f / 2) / f;
                tap.weights.push_back(std::int32_t(weight));
                given += weight;
            }
            // What rounding lost or added goes to the largest share.
            auto largest = std::max_element(tap.weights.begin(), tap.weights.end());
            *largest += std::int32_t(One - given);
        } else {
            // Growing (or the same): the target's centre, (i + 1/2) * from / to - 1/2
            // in source pixels, is num / den.
            const std::int64_t num = (2 * i + 1) * f - t, den = 2 * t;
            std::int64_t k = num >= 0 ? num / den : -((-num + den - 1) / den);
            const std::int64_t fraction = ((num - k * den) * One + den / 2) / den;
            if (fraction == One) {
                ++k;
                tap.first = std::int32_t(k);
                tap.weights = {std::int32_t(One)};
            } else {
                tap.first = std::int32_t(k);
                tap.weights = {std::int32_t(One - fraction), std::int32_t(fraction)};
            }
        }
    }
    return taps;
}

std::int32_t Clamped(std::int64_t k, std::int32_t count) { return std::int32_t(std::clamp<std::int64_t>(k, 0, count - 1)); }

} // namespace

PixelImage Resampled(ImageView picture, Size size)
{
    if (picture.width <= 0 || picture.height <= 0 || size.Empty())
        throw std::invalid_argument("Resampled: an empty picture or size");
    const std::vector<Tap> across = TapsOf(picture.width, size.width);
    const std::vector<Tap> down = TapsOf(picture.height, size.height);

    // The rows scaled across first, each channel kept in 4096ths.
    const std::size_t channels = std::size_t(size.width) * 4;
    std::vector<std::uint32_t> rows(std::size_t(picture.height) * channels);
    ForRowBands(picture.height, 16, [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t y = first; y < end; ++y) {
            const std::uint32_t* source = picture.Row(y);
            std::uint32_t* row = rows.data() + std::size_t(y) * channels;
            for (std::int32_t x = 0; x < size.width; ++x) {
                const Tap& tap = across[std::size_t(x)];
                std::uint32_t sums[4] = {};
                for (std::size_t w = 0; w < tap.weights.size(); ++w) {
                    const std::uint32_t pixel = source[Clamped(tap.first + std::int64_t(w), picture.width)];
                    const auto weight = std::uint32_t(tap.weights[w]);
                    for (int c = 0; c < 4; ++c)
                        sums[c] += Channel(pixel, c) * weight;
                }
                for (int c = 0; c < 4; ++c)
                    row[std::size_t(x) * 4 + std::size_t(c)] = sums[c];
            }
        }
    });

    // Then down the columns, rounded once.
    PixelImage scaled(size);
    const MutableImageView target = scaled.View();
    ForRowBands(size.height, 16, [&](std::int32_t first, std::int32_t end) {
        std::vector<std::uint64_t> sums(channels);
        for (std::int32_t y = first; y < end; ++y) {
            const Tap& tap = down[std::size_t(y)];
            std::fill(sums.begin(), sums.end(), 0);
            for (std::size_t w = 0; w < tap.weights.size(); ++w) {
                const std::uint32_t* row
                    = rows.data() + std::size_t(Clamped(tap.first + std::int64_t(w), picture.height)) * channels;
                const auto weight = std::uint64_t(tap.weights[w]);
                for (std::size_t i = 0; i < channels; ++i)
                    sums[i] += row[i] * weight;
            }
            std::uint32_t* out = target.Row(y);
            for (std::int32_t x = 0; x < size.width; ++x) {
                std::uint32_t pixel = 0;
                for (int c = 0; c < 4; ++c) {
                    const std::uint64_t value = (sums[std::size_t(x) * 4 + std::size_t(c)] + One * One / 2) / (One * One);
                    pixel |= std::uint32_t(std::min<std::uint64_t>(value, 255)) << (8 * c);
                }
                out[x] = pixel;
            }
        }
    });
    return scaled;
}

} // namespace varcanza
