// The pane operations under the effects (pixel read, units, point write,
// CopyPixel) and the checked 16-bit integer of the scans' counters.

#include "effect_cases.h"
#include "int16.h"

#include <gtest/gtest.h>

#include <limits>

namespace varcanza::test {
namespace {

// Each expected value is the word at y * 4 + x with its top byte cleared; for example, 0xAAFFFFFF
// at 2,0 reads as 0x00FFFFFF, so high bits never leak into a colour.
TEST(PaneLayer, GetPixelDropsTheTopByteAndIsInvalidOffTheGrid)
{
    // 3 x 2 pixels in rows of 4 words; the fourth word of a row is padding.
    const std::uint32_t bits[] = {
        0xFF332211u, 0x00665544u, 0xAAFFFFFFu, 0x12345678u,
        0x01000000u, 0x00ABCDEFu, 0xFF000001u, 0x87654321u,
    };
    const Hdc dc{bits, 3, 2, 4};
    EXPECT_EQ(GetPixel(dc, 0, 0), 0x00332211u);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0x00665544u);
    EXPECT_EQ(GetPixel(dc, 2, 0), 0x00FFFFFFu);
    EXPECT_EQ(GetPixel(dc, 0, 1), 0x00000000u);
    EXPECT_EQ(GetPixel(dc, 1, 1), 0x00ABCDEFu);
    EXPECT_EQ(GetPixel(dc, 2, 1), 0x00000001u);

    // x = 3 would reach a padding word if only the stride bounded the read; it, like y = 2 and the
    // negatives, must give InvalidColour instead.
    const std::pair<std::int32_t, std::int32_t> offGrid[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}, {-1, -1}};
    for (const auto& [x, y] : offGrid)
        EXPECT_EQ(GetPixel(dc, x, y), InvalidColour) << "at " << x << "," << y;
}

// A pixel is 15 twips here: 7 x 5 pixels read as 105 x 75 in twips, and switching back restores
// the pixel sizes, so the mode changes only the units.
TEST(PaneLayer, SizeInTwipsIsFifteenTimesThePixels)
{
    MemoryPane pane(7, 5);
    pane.SetScaleMode(ScaleUnit::Twips);
    EXPECT_EQ(pane.ScaleWidth(), 105.0f);
    EXPECT_EQ(pane.ScaleHeight(), 75.0f);
    pane.SetScaleMode(ScaleUnit::Pixels);
    EXPECT_EQ(pane.ScaleWidth(), 7.0f);
    EXPECT_EQ(pane.ScaleHeight(), 5.0f);
}

// Where a point set in the current units lands on a 7 x 5 pane; x = -1 means
// nowhere.
TEST(PaneLayer, PSetLandsOnThePixelThatHoldsThePoint)
{
    struct Case {
        ScaleUnit unit;
        float x, y;
        // px, py is the one pixel expected to take the ink; px = -1 matches no column, so every
        // pixel must keep the background.
        std::int32_t px, py;
    };
    // Twips are divided by 15 and truncated, not rounded: 29,44 gives 1.93,2.93 and lands on 1,2;
    // 14.9 stays on 0; 105 and 75 fall just past the last pixel.
    const Case cases[] = {
        {ScaleUnit::Twips, 0, 0, 0, 0},       {ScaleUnit::Twips, 14.9f, 14.9f, 0, 0},
        {ScaleUnit::Twips, 15, 0, 1, 0},      {ScaleUnit::Twips, 29, 44, 1, 2},
        {ScaleUnit::Twips, 104, 74, 6, 4},    {ScaleUnit::Twips, 105, 0, -1, 0},
        {ScaleUnit::Twips, 0, 75, -1, 0},     {ScaleUnit::Twips, -1, 0, -1, 0},
        {ScaleUnit::Pixels, 0, 0, 0, 0},      {ScaleUnit::Pixels, 6, 4, 6, 4},
        {ScaleUnit::Pixels, 3, 2, 3, 2},      {ScaleUnit::Pixels, 7, 0, -1, 0},
        {ScaleUnit::Pixels, 0, 5, -1, 0},     {ScaleUnit::Pixels, -1, 0, -1, 0},
    };
    constexpr Colour background = 0x00102030u, ink = 0x00F0E0D0u;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << static_cast<int>(c.unit) << " at " << c.x << "," << c.y);
        MemoryPane pane(7, 5, background);
        pane.SetScaleMode(c.unit);
        pane.PSet(c.x, c.y, ink);
        // Checking all 35 pixels, not only the target, shows a point write changes exactly one
        // pixel or none.
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 7; ++x)
                EXPECT_EQ(pane.Pixel(x, y), x == c.px && y == c.py ? ink : background) << "pixel " << x << "," << y;
    }
}

// GetPixel returns InvalidColour off the grid; PSet must ignore it, while a real colour such as
// white still lands.
TEST(PaneLayer, PSetOfTheInvalidColourChangesNothing)
{
    MemoryPane pane(2, 2, 0x00102030u);
    pane.SetScaleMode(ScaleUnit::Pixels);
    pane.PSet(1, 1, InvalidColour);
    EXPECT_EQ(pane.Pixel(1, 1), 0x00102030u);
    pane.PSet(1, 1, 0x00FFFFFFu); // white is a colour like any other
    EXPECT_EQ(pane.Pixel(1, 1), 0x00FFFFFFu);
}

TEST(PaneLayer, CopyPixelCopiesTheColourUnchanged)
{
    // White and black are included so a copied colour cannot pass for an ignored or cleared write
    // against the 0x00777777 background.
    const Colour colours[] = {0x00FFFFFFu, 0x00000000u, 0x00ABCDEFu, 0x00010203u};
    MemoryPane src(4, 1);
    for (std::int32_t x = 0; x < 4; ++x)
        src.SetPixel(x, 0, colours[x]);
    MemoryPane dst(5, 2, 0x00777777u);
    src.SetScaleMode(ScaleUnit::Pixels);
    dst.SetScaleMode(ScaleUnit::Pixels);

    for (std::int32_t x = 0; x < 4; ++x) {
        CopyPixel(src, dst, x, 0);
        EXPECT_EQ(dst.Pixel(x, 0), colours[x]);
    }
    // Off the source's grid nothing changes, even where the destination has a pixel.
    const auto before = dst.Pixels();
    // {0, 1} lies inside the 5 x 2 destination but outside the 4 x 1 source, so the source's grid,
    // not the destination's, must decide.
    const std::pair<std::int32_t, std::int32_t> offGrid[] = {{-1, 0}, {4, 0}, {0, 1}, {0, -1}};
    for (const auto& [x, y] : offGrid)
        CopyPixel(src, dst, x, y);
    EXPECT_EQ(dst.Pixels(), before);
}

// Ties go to the even neighbour, so 32767.5 rounds to 32768 and throws while -32768.5 rounds to
// -32768 and fits; -32768.6 rounds to -32769 and throws.
TEST(Int16, ConversionRoundsToNearestWithTiesToEven)
{
    const std::pair<float, std::int16_t> cases[] = {
        {0.5f, 0},          {1.5f, 2},           {2.5f, 2},           {0.49f, 0},    {0.51f, 1},
        {-0.5f, 0},         {-1.5f, -2},         {-2.5f, -2},         {-0.51f, -1},  {32767.0f, 32767},
        {32766.5f, 32766},  {32767.4f, 32767},   {-32768.0f, -32768}, {-32768.5f, -32768},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(ToInt16(value).value(), expected) << value;
    for (const float value : {32768.0f, 32767.5f, -32769.0f, -32768.6f, 1e9f})
        EXPECT_THROW(ToInt16(value), Overflow) << value;

    // ToInt32 rounds the same way (3.5 to 4) but fails only outside the 32-bit range, as 3e9 does.
    EXPECT_EQ(ToInt32(2.5f), 2);
    EXPECT_EQ(ToInt32(3.5f), 4);
    EXPECT_EQ(ToInt32(65536.0f), 65536);
    EXPECT_THROW(ToInt32(3e9f), Overflow);
}

TEST(Int16, RangeEdges)
{
    EXPECT_EQ(ToInt16(std::int32_t{32767}).value(), 32767);
    EXPECT_EQ(ToInt16(std::int32_t{-32768}).value(), -32768);
    EXPECT_THROW(ToInt16(std::int32_t{32768}), Overflow);
    EXPECT_THROW(ToInt16(std::int32_t{-32769}), Overflow);

    // Prefix increment and decrement are checked: one step past 32767 or -32768 throws instead of
    // wrapping.
    Int16 up(32766);
    EXPECT_EQ((++up).value(), 32767);
    EXPECT_THROW(++up, Overflow);
    Int16 down(-32767);
    EXPECT_EQ((--down).value(), -32768);
    EXPECT_THROW(--down, Overflow);
}

TEST(Int16, SumsAreChecked)
{
    EXPECT_EQ((Int16(32000) + Int16(767)).value(), 32767);
    EXPECT_THROW(Int16(32000) + Int16(768), Overflow);
    EXPECT_EQ((Int16(-32000) - Int16(768)).value(), -32768);
    EXPECT_THROW(Int16(-32000) - Int16(769), Overflow);
    // The sum is 32768, one past the largest 16-bit value.
    EXPECT_THROW(Int16(16384) + (Int16(16384) - Int16(0)), Overflow); // a mirror row of 2 x 16384
    // 0 - (-32768) is 32768, which has no 16-bit form, so it must throw.
    EXPECT_THROW(Int16(0) - Int16(-32768), Overflow);

    // Compound assignment is checked too: 32766 + 2 is 32768.
    Int16 y(32766);
    EXPECT_THROW(y += Int16(2), Overflow); // an interlace step past the last row
}

} // namespace
} // namespace varcanza::test
