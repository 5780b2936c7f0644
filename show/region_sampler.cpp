/*
 * Fills a frame from a fractional region of a source by bilinear filtering in fixed point.
 * SampleRegion maps each frame column to two source columns and a weight once, then ForRowBands
 * hands bands of rows to SampleRows. The column table is shared read-only, each band keeps its own
 * two filtered-row buffers and writes only its own rows. Each source row is filtered across into
 * 256ths of a level, and the two rows around a frame row are mixed down with one rounding at the
 * end.
 */
#include "region_sampler.h"

#include "row_bands.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace varcanza {

namespace {

// One whole weight: a weight of w takes w/256 of the second pixel and the rest of the first.
constexpr int WeightOne = 256;
// Fewer rows than this a band cost more to start on a thread than they save.
constexpr std::int32_t RowsPerBand = 64;

// Where a frame's pixel centre falls between two of the source's, along one
// axis: the first of them and the second's weight, clamped to the source.
std::pair<int, int> Between(double start, double step, int index, int sourceLength)
{
    // The frame pixel's centre in source pixel-centre units: with start 0 and step 0.5, index 1
    // gives 0.25, so pixel 0 with weight 64.
    const double centre = start + (index + 0.5) * step - 0.5;
    const double first = std::floor(centre);
    int weight = int(std::lround((centre - first) * WeightOne));
    int at = int(first);
    // Rounding can reach a whole weight, which is the next pixel alone.
    if (weight == WeightOne) {
        ++at;
        weight = 0;
    }
    // Before the first centre (index 0 above gives -0.25) or past the last, the edge pixel stands
    // alone, so the edges repeat.
    if (at < 0)
        return {0, 0};
    if (at >= sourceLength - 1)
        return {sourceLength - 1, 0};
    return {at, weight};
}

// Per frame column: the two source columns mixed and the right one's weight.
struct Columns {
    std::vector<std::int32_t> left, right;
    std::vector<std::uint16_t> weight;
};

// One source row filtered across into 256ths of a level, four channels a pixel.
void Across(const std::uint32_t* pixels, const Columns& columns, std::uint16_t* out, std::int32_t width)
{
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t a = pixels[columns.left[std::size_t(x)]], b = pixels[columns.right[std::size_t(x)]];
        const std::uint32_t right = columns.weight[std::size_t(x)], left = WeightOne - right;
        // Each sum is at most 255 * 256 = 65280, so it fits 16 bits.
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = std::uint16_t(((a >> (8 * c)) & 0xFFu) * left + ((b >> (8 * c)) & 0xFFu) * right);
    }
}

void SampleRows(ImageView source, const RectF& region, MutableImageView frame, const Columns& columns,
                std::int32_t first, std::int32_t end)
{
    const std::int32_t width = frame.width;
    const double stepY = region.height / frame.height;
    const std::size_t rowValues = std::size_t(width) * 4;
    std::vector<std::uint16_t> upperRow(rowValues), lowerRow(rowValues);
    // Source rows held in the two buffers, -1 meaning none yet; moving down, the old lower row
    // often becomes the new upper one and is swapped in rather than filtered again.
    int upperSource = -1, lowerSource = -1;
    for (std::int32_t y = first; y < end; ++y) {
        const auto [at, weight] = Between(region.y, stepY, y, source.height);
        const int below = std::min(at + 1, source.height - 1);
        if (at != upperSource) {
            if (at == lowerSource) {
                std::swap(upperRow, lowerRow);
                std::swap(upperSource, lowerSource);
            } else {
                Across(source.Row(at), columns, upperRow.data(), width);
                upperSource = at;
            }
        }
        if (below != lowerSource) {
            Across(source.Row(below), columns, lowerRow.data(), width);
            lowerSource = below;
        }
        const std::uint32_t lowerWeight = std::uint32_t(weight), upperWeight = WeightOne - lowerWeight;
        const std::uint16_t* upper = upperRow.data();
        const std::uint16_t* lower = lowerRow.data();
        auto* out = reinterpret_cast<unsigned char*>(frame.Row(y));
        // Products reach 65280 * 256, inside 32 bits; adding half of 65536 and shifting by 16
        // rounds the 256ths of 256ths once to whole levels.
        for (std::size_t i = 0; i < rowValues; ++i)
            out[i] = static_cast<unsigned char>((upper[i] * upperWeight + lower[i] * lowerWeight + 32768u) >> 16);
    }
}

} // namespace

void SampleRegion(ImageView source, const RectF& region, MutableImageView frame)
{
    if (source.width <= 0 || source.height <= 0 || frame.width <= 0 || frame.height <= 0)
        throw std::invalid_argument("SampleRegion: a source and a frame with pixels expected");
    const double stepX = region.width / frame.width;
    Columns columns;
    columns.left.resize(std::size_t(frame.width));
    columns.right.resize(std::size_t(frame.width));
    columns.weight.resize(std::size_t(frame.width));
    // Columns are the same for every row, so they are worked out once before the bands start.
    for (std::int32_t x = 0; x < frame.width; ++x) {
        const auto [at, weight] = Between(region.x, stepX, x, source.width);
        columns.left[std::size_t(x)] = at;
        columns.right[std::size_t(x)] = std::min(at + 1, source.width - 1);
        columns.weight[std::size_t(x)] = std::uint16_t(weight);
    }
    ForRowBands(frame.height, RowsPerBand, [&](std::int32_t first, std::int32_t end) {
        SampleRows(source, region, frame, columns, first, end);
    });
}

} // namespace varcanza
