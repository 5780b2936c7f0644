// The engine's own scaling, worked out by hand: areas averaged when a side
// shrinks, bilinear between pixel centres when it grows, in integers; and
// pictures placed with it over a background or their blurred fill.

#include "placed_picture.h"
#include "resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varcanza {
namespace {

// A grey pixel, opaque.
constexpr std::uint32_t Grey(std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

struct LineCase {
    const char* what;
    std::vector<std::uint32_t> levels;
    std::int32_t to;
    std::vector<std::uint32_t> expected;
};

// A line of grey levels scaled along its length, each side on its own, so
// that the same line stood on end gives the same levels down.
TEST(Resampled, EachSideAlone)
{
    const std::vector<LineCase> cases{
        {"the same length: copied", {10, 20, 30}, 3, {10, 20, 30}},
        {"halved: pairs averaged, a half rounded up", {0, 255, 100, 50}, 2, {128, 75}},
        {"3 to 2: the middle pixel shared, a third each way", {30, 60, 90}, 2, {40, 80}},
        {"3 to 2, a bright middle", {0, 255, 0}, 2, {85, 85}},
        {"all into one: the mean", {10, 20, 30, 41}, 1, {25}},
        {"doubled: centres a quarter either side, edges repeated", {0, 255}, 4, {0, 64, 191, 255}},
        {"one pixel grown: the same everywhere", {77}, 3, {77, 77, 77}},
    };
    for (const LineCase& c : cases) {
        const auto width = static_cast<std::int32_t>(c.levels.size());
        std::vector<std::uint32_t> pixels;
        for (const std::uint32_t level : c.levels)
            pixels.push_back(Grey(level));
        const PixelImage across = Resampled({pixels.data(), width, 1, width}, {c.to, 1});
        const PixelImage down = Resampled({pixels.data(), 1, width, 1}, {1, c.to});
        for (std::int32_t i = 0; i < c.to; ++i) {
            EXPECT_EQ(across.View().Row(0)[i], Grey(c.expected[std::size_t(i)])) << c.what << ", pixel " << i;
            EXPECT_EQ(down.View().Row(i)[0], Grey(c.expected[std::size_t(i)])) << c.what << " (down), pixel " << i;
        }
    }
}

// 4 x 4 halved: each byte (alpha too) the rounded mean of its 2 x 2.
TEST(Resampled, EveryByteOnItsOwn)
{
    std::vector<std::uint32_t> pixels(16);
    for (std::uint32_t i = 0; i < 16; ++i)
        pixels[i] = (i * 3) | (255 - i * 7) << 8 | (i * i) << 16 | (100 + i) << 24;
    const PixelImage halved = Resampled({pixels.data(), 4, 4, 4}, {2, 2});
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 2; ++x) {
            std::uint32_t expected = 0;
            for (int c = 0; c < 4; ++c) {
                std::uint32_t sum = 0;
                for (const std::int32_t at : {0, 1, 4, 5})
                    sum += Channel(pixels[std::size_t(8 * y + 2 * x + at)], c);
                expected |= ((sum + 2) / 4) << (8 * c);
            }
            EXPECT_EQ(halved.View().Row(y)[x], expected) << x << ", " << y;
        }
}

// A see-through pixel over an opaque background, premultiplied and rounded:
// red at alpha 128 over blue is (128, 0, 127).
TEST(PlacedPicture, SeeThroughPixelsOverTheBackground)
{
    const std::vector<std::uint32_t> pixels{0x800000FFu, 0x00FFFFFFu, 0xFF00FF00u};
    const PixelImage placed = PlacedPicture({pixels.data(), 3, 1, 3}, {4, 1}, Fit::None, 0xFFFF0000u);
    const std::vector<std::uint32_t> expected{0xFF7F0080u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u};
    for (std::int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(placed.View().Row(0)[x], expected[std::size_t(x)]) << x;
}

// A flat picture's fill is flat, at 150 / 256 of its brightness: 200 gives 117.
TEST(PlacedPicture, BlurredFillIsTheDarkenedPicture)
{
    const PixelImage flat({30, 50}, Grey(200));
    const PixelImage fill = BlurredFillOf(flat.View(), {90, 40});
    ASSERT_EQ(fill.Dimensions(), (Size{90, 40}));
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 90; ++x)
            ASSERT_EQ(fill.View().Row(y)[x], Grey(117)) << x << ", " << y;
    // Blur: the fill either side of the contained picture, the picture whole between.
    const PixelImage placed = PlacedPicture(flat.View(), {90, 40}, Fit::Blur, 0xFF000000u);
    EXPECT_EQ(placed.View().Row(20)[0], Grey(117));
    EXPECT_EQ(placed.View().Row(20)[45], Grey(200));
}

// The fill is blurred, not the picture scaled: a picture white on its left
// half and black on its right, 64 x 32, contained in a 64 x 64 frame, fills
// the bands above and below with itself covering the frame (the edge on the
// frame's middle column) and blurred by three boxes of 9 pixels: far from the
// edge the darkened white (255 x 150 / 256 = 149) and black, and between a
// fall about 24 columns wide (the three boxes' reach, less the tails that
// round away); the picture itself stays sharp.
TEST(PlacedPicture, BlurredFillSoftensAnEdge)
{
    PixelImage halves({64, 32});
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            halves.View().Row(y)[x] = x < 32 ? Grey(255) : Grey(0);
    const PixelImage placed = PlacedPicture(halves.View(), {64, 64}, Fit::Blur, 0xFF000000u);
    for (const std::int32_t y : {0, 8, 15, 48, 63}) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        const std::uint32_t* row = placed.View().Row(y);
        for (std::int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(row[x], Grey(149)) << x;
        for (std::int32_t x = 48; x < 64; ++x)
            ASSERT_EQ(row[x], Grey(0)) << x;
        int between = 0;
        for (std::int32_t x = 1; x < 64; ++x) {
            ASSERT_LE(row[x] & 0xFFu, row[x - 1] & 0xFFu) << "the fall goes one way, at " << x;
            between += (row[x] & 0xFFu) != 0 && (row[x] & 0xFFu) != 149;
        }
        EXPECT_GE(between, 18);
        EXPECT_LE(between, 24);
    }
    // The picture between the bands: white, then black, sharp.
    for (const std::int32_t y : {16, 31, 47}) {
        EXPECT_EQ(placed.View().Row(y)[31], Grey(255)) << y;
        EXPECT_EQ(placed.View().Row(y)[32], Grey(0)) << y;
    }
}

// A see-through pixel over the background, worked out by hand: level 1 at
// alpha 128 premultiplies to 1 x 128 / 255 = 0.502, rounded to 1, and the
// background's grey 50 shows through by 127 / 255: 24.9, rounded to 25; 26
// in all. A clear pixel leaves the background as it is.
TEST(PlacedPicture, SeeThroughLevelsRoundedByHand)
{
    PixelImage picture({2, 1});
    picture.View().Row(0)[0] = 0x80010101u;
    picture.View().Row(0)[1] = 0x00FFFFFFu;
    const PixelImage placed = PlacedPicture(picture.View(), {2, 1}, Fit::None, Grey(50));
    EXPECT_EQ(placed.View().Row(0)[0], Grey(26));
    EXPECT_EQ(placed.View().Row(0)[1], Grey(50));
}

} // namespace
} // namespace varcanza
