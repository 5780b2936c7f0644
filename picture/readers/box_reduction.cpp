/*
 * Averages blocks of factor by factor pixels from a part of a picture, fed a row at a time, into a
 * smaller image. The constructor sizes the result to the part divided by the factor, rounded down,
 * and keeps one running sum per output column and channel. AddRow adds a row into those sums and,
 * on a block's last row, writes one output row and clears them. Take hands out the result, turned
 * opaque when every alpha is 255.
 */
#include "box_reduction.h"

#include <algorithm>
#include <utility>

namespace varcanza {

// The factor is held to at least 1. Example: top 10, height 7, factor 3 gives last_ = 16 and two
// output rows; row 16 is dropped.
BoxReduction::BoxReduction(QRect part, int factor, Alpha alpha)
    : part_(part), factor_(std::max(1, factor)), alpha_(alpha),
      last_(part.top() + part.height() / factor_ * factor_),
      sums_(static_cast<std::size_t>(part.width() / factor_) * 4),
      result_(part.width() / factor_, part.height() / factor_,
              alpha == Alpha::None ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888_Premultiplied)
{
    // Output rows whose blocks never arrive stay black, or transparent.
    result_.fill(alpha == Alpha::None ? Qt::black : Qt::transparent);
}

void BoxReduction::AddRow(int y, const std::uint8_t* rgba)
{
    // Rows outside the part or in an incomplete last block are ignored, as is every row once Take
    // has moved the result out.
    if (y < part_.top() || y >= last_ || result_.isNull())
        return;
    const int columns = result_.width();
    // Pixels to the right of columns times factor are never read.
    const std::uint8_t* in = rgba + static_cast<std::ptrdiff_t>(part_.left()) * 4;
    std::uint64_t* sum = sums_.data();
    for (int column = 0; column < columns; ++column, sum += 4) {
        for (int i = 0; i < factor_; ++i, in += 4) {
            if (alpha_ == Alpha::Straight) {
                // Colour weighted by opacity, so that what cannot be seen
                // does not tint the average.
                const std::uint32_t alpha = in[3];
                sum[0] += in[0] * alpha;
                sum[1] += in[1] * alpha;
                sum[2] += in[2] * alpha;
                sum[3] += alpha;
            } else {
                sum[0] += in[0];
                sum[1] += in[1];
                sum[2] += in[2];
                sum[3] += in[3];
            }
        }
    }
    if ((y - part_.top()) % factor_ != factor_ - 1)
        return;

    // The block's last row: the averages, rounded to the nearest.
    const std::uint64_t count = static_cast<std::uint64_t>(factor_) * factor_;
    // Straight sums carry alpha, so dividing by count times 255 gives premultiplied colour.
    // Example, factor 2, red 200 with alphas 255, 255, 0, 0: red (102000 + 510) / 1020 = 100,
    // alpha (510 + 2) / 4 = 128.
    const std::uint64_t divisor = alpha_ == Alpha::Straight ? count * 255 : count;
    std::uint8_t* out = result_.scanLine((y - part_.top()) / factor_);
    sum = sums_.data();
    for (int column = 0; column < columns; ++column, sum += 4, out += 4) {
        for (int channel = 0; channel < 3; ++channel)
            out[channel] = static_cast<std::uint8_t>((sum[channel] + divisor / 2) / divisor);
        out[3] = alpha_ == Alpha::None ? 255 : static_cast<std::uint8_t>((sum[3] + count / 2) / count);
    }
    // Cleared for the next band of blocks.
    std::fill(sums_.begin(), sums_.end(), 0);
}

QImage BoxReduction::Take()
{
    // Alpha::None already has alpha 255 and RGBX8888, so the scan is skipped.
    if (alpha_ != Alpha::None && !result_.isNull()) {
        bool opaque = true;
        for (int y = 0; y < result_.height() && opaque; ++y) {
            const std::uint8_t* pixel = result_.constScanLine(y);
            for (int x = 0; x < result_.width(); ++x, pixel += 4)
                opaque = opaque && pixel[3] == 255;
        }
        // Premultiplied by an alpha of 255, the colours are the opaque ones.
        if (opaque)
            result_.reinterpretAsFormat(QImage::Format_RGBX8888);
    }
    return std::move(result_);
}

} // namespace varcanza
