#pragma once

// Draws a fractional rectangle of a picture onto a frame: the one filter that
// moving pictures are sampled with.

#include <QImage>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace varcanza {

// Fills a frame of 32 bits a pixel from `region` of a source of the same
// format, by bilinear filtering in fixed point (weights in 256ths, one
// rounding at the end): the frame's pixel centre (i + 0.5, j + 0.5) shows the
// source at region.x + (i + 0.5) * region.width / frame width (and so down),
// between pixel centres, the edge pixels repeated beyond the source. Right
// for regions no larger than about the frame's size (magnifying, or
// shrinking a little); it keeps its tables and row buffers between frames.
class RegionSampler {
public:
    // Throws std::invalid_argument when the source and the frame are not of
    // one 32-bit format, or either is empty.
    void Sample(const QImage& source, const QRectF& region, QImage& frame);

private:
    // Per output column: the left source column and the right one's weight
    // (its share of the left one's is 256 minus it).
    std::vector<int> columns_;
    std::vector<std::uint16_t> columnWeights_;
    // The source rows filtered across, four channels a pixel, in 256ths of a level.
    std::vector<std::uint16_t> upperRow_;
    std::vector<std::uint16_t> lowerRow_;
};

} // namespace varcanza
