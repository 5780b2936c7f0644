#include "resample.h"

#include "row_bands.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace varcanza {

namespace {

// Weights are in 4096ths. Between the passes each channel is kept in 256ths
// of a level (16 bits), so that the second pass adds in 32 bits.
constexpr std::int64_t One = 4096;
constexpr int BetweenShift = 4;
constexpr int FinalShift = 24 - BetweenShift;

// The source pixels each target pixel reads along a side, with their
// weights (adding up to One), flattened: target i reads count[i] taps from
// start[i] of `sources` (indices already clamped to the side) and `weights`.
struct Taps {
    std::vector<std::int32_t> start, count, sources;
    std::vector<std::uint32_t> weights;

    void Add(std::int64_t source, std::int64_t weight, std::int32_t length)
    {
        sources.push_back(std::int32_t(std::clamp<std::int64_t>(source, 0, length - 1)));
        weights.push_back(std::uint32_t(weight));
    }
};

// The weights of every target pixel along a side of `from` pixels scaled to
// `to`, all in integers: target pixel i covers [i * from, (i + 1) * from) in
// units of 1 / to of a source pixel.
Taps TapsOf(std::int32_t from, std::int32_t to)
{
    Taps taps;
    const std::int64_t f = from, t = to;
    for (std::int64_t i = 0; i < t; ++i) {
        taps.start.push_back(std::int32_t(taps.sources.size()));
        if (from > to) {
            // Shrinking: the area each source pixel shares with the target's.
            const std::int64_t start = i * f, end = (i + 1) * f;
            const std::int64_t first = start / t, last = (end - 1) / t;
            const std::size_t at = taps.weights.size();
            std::int64_t given = 0;
            for (std::int64_t k = first; k <= last; ++k) {
                const std::int64_t overlap = std::min(end, (k + 1) * t) - std::max(start, k * t);
                const std::int64_t weight = (overlap * One + f / 2) / f;
                taps.Add(k, weight, from);
                given += weight;
            }
            // What rounding lost or added goes to the largest share.
            const auto largest = std::max_element(taps.weights.begin() + std::ptrdiff_t(at), taps.weights.end());
            *largest = std::uint32_t(std::int64_t(*largest) + One - given);
        } else {
            // Growing (or the same): the target's centre, (i + 1/2) * from / to - 1/2
            // in source pixels, is num / den.
            const std::int64_t num = (2 * i + 1) * f - t, den = 2 * t;
            const std::int64_t k = num >= 0 ? num / den : -((-num + den - 1) / den);
            const std::int64_t fraction = ((num - k * den) * One + den / 2) / den;
            if (fraction == One) {
                taps.Add(k + 1, One, from);
            } else {
                taps.Add(k, One - fraction, from);
                if (fraction > 0)
                    taps.Add(k + 1, fraction, from);
            }
        }
        taps.count.push_back(std::int32_t(taps.sources.size()) - taps.start.back());
    }
    return taps;
}

} // namespace

PixelImage Resampled(ImageView picture, Size size)
{
    if (picture.width <= 0 || picture.height <= 0 || size.Empty())
        throw std::invalid_argument("Resampled: an empty picture or size");
    const Taps across = TapsOf(picture.width, size.width);
    const Taps down = TapsOf(picture.height, size.height);

    // The rows scaled across first, each channel in 256ths of a level.
    const std::size_t channels = std::size_t(size.width) * 4;
    std::vector<std::uint16_t> rows(std::size_t(picture.height) * channels);
    ForRowBands(picture.height, 16, [&](std::int32_t first, std::int32_t end) {
        for (std::int32_t y = first; y < end; ++y) {
            const std::uint32_t* source = picture.Row(y);
            std::uint16_t* row = rows.data() + std::size_t(y) * channels;
            for (std::int32_t x = 0; x < size.width; ++x) {
                std::uint32_t r = 0, g = 0, b = 0, a = 0;
                const std::int32_t start = across.start[std::size_t(x)], stop = start + across.count[std::size_t(x)];
                for (std::int32_t tap = start; tap < stop; ++tap) {
                    const std::uint32_t pixel = source[across.sources[std::size_t(tap)]];
                    const std::uint32_t weight = across.weights[std::size_t(tap)];
                    r += (pixel & 0xFFu) * weight;
                    g += ((pixel >> 8) & 0xFFu) * weight;
                    b += ((pixel >> 16) & 0xFFu) * weight;
                    a += (pixel >> 24) * weight;
                }
                constexpr std::uint32_t half = 1u << (BetweenShift - 1);
                std::uint16_t* out = row + std::size_t(x) * 4;
                out[0] = std::uint16_t((r + half) >> BetweenShift);
                out[1] = std::uint16_t((g + half) >> BetweenShift);
                out[2] = std::uint16_t((b + half) >> BetweenShift);
                out[3] = std::uint16_t((a + half) >> BetweenShift);
            }
        }
    });

    // Then down the columns, rounded once more.
    PixelImage scaled(size);
    const MutableImageView target = scaled.View();
    ForRowBands(size.height, 16, [&](std::int32_t first, std::int32_t end) {
        std::vector<std::uint32_t> sums(channels);
        for (std::int32_t y = first; y < end; ++y) {
            std::fill(sums.begin(), sums.end(), 0u);
            const std::int32_t start = down.start[std::size_t(y)], stop = start + down.count[std::size_t(y)];
            for (std::int32_t tap = start; tap < stop; ++tap) {
                const std::uint16_t* row = rows.data() + std::size_t(down.sources[std::size_t(tap)]) * channels;
                const std::uint32_t weight = down.weights[std::size_t(tap)];
                for (std::size_t i = 0; i < channels; ++i)
                    sums[i] += row[i] * weight;
            }
            std::uint32_t* out = target.Row(y);
            constexpr std::uint32_t half = 1u << (FinalShift - 1);
            for (std::int32_t x = 0; x < size.width; ++x) {
                const std::uint32_t* sum = sums.data() + std::size_t(x) * 4;
                out[x] = std::min((sum[0] + half) >> FinalShift, 255u) | std::min((sum[1] + half) >> FinalShift, 255u) << 8
                    | std::min((sum[2] + half) >> FinalShift, 255u) << 16 | std::min((sum[3] + half) >> FinalShift, 255u) << 24;
            }
        }
    });
    return scaled;
}

} // namespace varcanza
