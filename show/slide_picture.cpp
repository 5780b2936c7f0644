/*
 * Keeps a moving slide's stage at several levels of detail: the constructor halves it while the
 * path's greatest shrink stays above two per level, and At picks the first level that shrinks the
 * current rectangle by at most two, then samples it into a frame buffer that every call reuses.
 */
#include "slide_picture.h"

#include "region_sampler.h"

#include <algorithm>
#include <utility>

namespace varcanza {

namespace {

// Levels of detail are kept while a frame would shrink the last by more than this.
constexpr double MostShrinkPerLevel = 2.0;

} // namespace

PixelImage HalvedPicture(ImageView picture)
{
    const Size size{std::max(picture.width / 2, 1), std::max(picture.height / 2, 1)};
    PixelImage halved(size);
    const MutableImageView out = halved.View();
    for (std::int32_t y = 0; y < size.height; ++y) {
        // Clamping matters only on a side of 1 pixel: the same pixel is read twice, so each sum
        // keeps four terms.
        const std::uint32_t* top = picture.Row(std::min(2 * y, picture.height - 1));
        const std::uint32_t* bottom = picture.Row(std::min(2 * y + 1, picture.height - 1));
        std::uint32_t* row = out.Row(y);
        for (std::int32_t x = 0; x < size.width; ++x) {
            const std::int32_t left = std::min(2 * x, picture.width - 1), right = std::min(2 * x + 1, picture.width - 1);
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t sum = Channel(top[left], c) + Channel(top[right], c) + Channel(bottom[left], c)
                    + Channel(bottom[right], c);
                // Adding 2 before dividing rounds halves up: channel values 1, 1, 2, 2 sum to 6
                // and average 2.
                pixel |= ((sum + 2) / 4) << (8 * c);
            }
            row[x] = pixel;
        }
    }
    return halved;
}

MovingPicture::MovingPicture(PixelImage stage, const MotionPath& path, Size frame)
    : path_(path), frame_(frame)
{
    double shrink = path.MostShrink();
    levels_.push_back(std::move(stage));
    // A greatest shrink of 5 keeps the stage, a half (2.5) and a quarter (1.25); a side reaching 1
    // pixel stops the halving early.
    while (shrink > MostShrinkPerLevel && levels_.back().Dimensions().width > 1
           && levels_.back().Dimensions().height > 1) {
        levels_.push_back(HalvedPicture(levels_.back().View()));
        shrink /= 2;
    }
}

ImageView MovingPicture::At(const SlideMoment& moment)
{
    const RectF region = path_.At(moment.share);
    const Size frame = frame_.Dimensions();
    const Size stage = levels_.front().Dimensions();
    // The first level on which the frame shrinks what it shows by at most two.
    std::size_t level = 0;
    double shrink = region.width / frame.width;
    while (level + 1 < levels_.size() && shrink > MostShrinkPerLevel) {
        ++level;
        shrink /= 2;
    }
    const Size size = levels_[level].Dimensions();
    // The ratios use each level's real size, since halving rounds down.
    const double across = double(size.width) / stage.width, down = double(size.height) / stage.height;
    SampleRegion(levels_[level].View(), {region.x * across, region.y * down, region.width * across, region.height * down},
                 frame_.View());
    return frame_.View();
}

} // namespace varcanza
