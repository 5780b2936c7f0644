/*
 * Fills a frame from a rectangle of a source picture of the same 32-bit format by bilinear
 * sampling, in fixed point with weights in 256ths. For each frame column, a table holds the left
 * source column and the right one's weight, built once per call. Frame rows are then walked, each
 * blending an upper and a lower source row that have been filtered across into 16-bit buffers. The
 * tables and buffers are members reused across calls. A filtered row is kept, or swapped from
 * lower to upper, when the next frame row needs it again, rather than filtered anew.
 */
#include "region_sampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace varcanza {

namespace {

// Weights are 256ths. A filtered channel is then at most 255 × 256 = 65280, which fits a uint16_t.
constexpr int WeightOne = 256;

// Where a frame's pixel centre falls between two of the source's, along one
// axis: the first of them and the second's weight, clamped to the source.
std::pair<int, int> Between(double start, double step, int index, int sourceLength)
{
    // The -0.5 measures from pixel centres. For a start of 10, a step of 2 and index 0: 10 + 0.5 ×
    // 2 - 0.5 = 10.5, so column 10 with weight 128.
    const double centre = start + (index + 0.5) * step - 0.5;
    const double first = std::floor(centre);
    int weight = int(std::lround((centre - first) * WeightOne));
    int at = int(first);
    // Rounding can reach a full 256, as with a fraction of 0.999. That case becomes the next
    // column at weight 0.
    if (weight == WeightOne) {
        ++at;
        weight = 0;
    }
    // Centres before the first source pixel, or on or after the last, take the edge pixel alone.
    if (at < 0)
        return {0, 0};
    if (at >= sourceLength - 1)
        return {sourceLength - 1, 0};
    return {at, weight};
}

} // namespace

void RegionSampler::Sample(const QImage& source, const QRectF& region, QImage& frame)
{
    // Channels are blended alike whatever they stand for, which is why both pictures must share
    // one format of 4 bytes a pixel.
    if (source.isNull() || frame.isNull() || source.depth() != 32 || source.format() != frame.format())
        throw std::invalid_argument("RegionSampler: a source and a frame of one 32-bit format expected");
    const int width = frame.width(), height = frame.height();
    const int sourceWidth = source.width(), sourceHeight = source.height();
    // Each axis samples only two source pixels, however large the step, so shrinking takes no
    // average of the pixels in between.
    const double stepX = region.width() / width, stepY = region.height() / height;

    columns_.resize(std::size_t(width));
    columnWeights_.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        const auto [at, weight] = Between(region.x(), stepX, x, sourceWidth);
        columns_[std::size_t(x)] = at;
        columnWeights_[std::size_t(x)] = std::uint16_t(weight);
    }
    const std::size_t rowValues = std::size_t(width) * 4;
    upperRow_.resize(rowValues);
    lowerRow_.resize(rowValues);

    // One source row filtered across into 256ths of a level, four channels a pixel.
    const auto across = [&](int sourceRow, std::vector<std::uint16_t>& into) {
        const auto* pixels = source.constScanLine(sourceRow);
        std::uint16_t* out = into.data();
        for (int x = 0; x < width; ++x) {
            const int at = columns_[std::size_t(x)];
            const unsigned right = columnWeights_[std::size_t(x)], left = WeightOne - right;
            const unsigned char* a = pixels + std::size_t(at) * 4;
            // At the last column the weight is 0, and the pixel stands in for its own missing
            // neighbour.
            const unsigned char* b = at + 1 < sourceWidth ? a + 4 : a;
            for (int c = 0; c < 4; ++c)
                out[c] = std::uint16_t(a[c] * left + b[c] * right);
            out += 4;
        }
    };

    // -1 marks that no row is buffered yet.
    int upperSource = -1, lowerSource = -1;
    for (int y = 0; y < height; ++y) {
        const auto [at, weight] = Between(region.y(), stepY, y, sourceHeight);
        const int below = std::min(at + 1, sourceHeight - 1);
        if (at != upperSource) {
            // When the frame moves down one source row, the previous lower row becomes the upper
            // one without being filtered again.
            if (at == lowerSource) {
                std::swap(upperRow_, lowerRow_);
                std::swap(upperSource, lowerSource);
            } else {
                across(at, upperRow_);
                upperSource = at;
            }
        }
        if (below != lowerSource) {
            across(below, lowerRow_);
            lowerSource = below;
        }
        const std::uint32_t lowerWeight = std::uint32_t(weight), upperWeight = WeightOne - lowerWeight;
        const std::uint16_t* upper = upperRow_.data();
        const std::uint16_t* lower = lowerRow_.data();
        unsigned char* out = frame.scanLine(y);
        // The weights sum to 256, so the sum is at most 65280 × 256. Shifting by 16 divides by 256
        // × 256, and adding 32768 rounds. For two rows of 65280: (65280 × 256 + 32768) >> 16 =
        // 255.
        for (std::size_t i = 0; i < rowValues; ++i)
            out[i] = static_cast<unsigned char>((upper[i] * upperWeight + lower[i] * lowerWeight + 32768u) >> 16);
    }
}

} // namespace varcanza
