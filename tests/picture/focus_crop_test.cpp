// The cover crop that keeps a picture's focus whole: exact pixels for odd
// slack, focus at an edge, focus larger than the crop, and focus outside.

#include "focus_crop.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace varcanza {

void PrintTo(const PixelRect& rect, std::ostream* out)
{
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}

namespace {

struct CropCase {
    const char* name;
    int width, height;            // the picture
    int frameWidth, frameHeight;  // the frame's shape
    std::optional<PixelRect> focus;
    FocusOverflow overflow;
    PixelRect crop;
};

std::ostream& operator<<(std::ostream& out, const CropCase& c) { return out << c.name; }

constexpr auto Middle = FocusOverflow::Middle;
constexpr auto Top = FocusOverflow::Top;

class FocusCropTest : public testing::TestWithParam<CropCase> {};

TEST_P(FocusCropTest, KeepsTheFocusAsNearTheMiddleAsItCan)
{
    const CropCase& c = GetParam();
    EXPECT_EQ(FocusCrop(c.width, c.height, c.frameWidth, c.frameHeight, c.focus, c.overflow), c.crop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusCropTest,
    testing::Values(
        // No focus: CoverCrop, centred; 400 x 300 in 16:9 leaves 75 rows, 37 above.
        CropCase{"centred_odd_slack", 400, 300, 1920, 1080, std::nullopt, Middle, {0, 37, 400, 225}},
        // 300 x 600 in 16:9: 168.75 rows round to 169; the face at the very top.
        CropCase{"face_at_the_top", 300, 600, 16, 9, PixelRect{100, 0, 80, 100}, Top, {0, 0, 300, 169}},
        CropCase{"face_at_the_bottom", 300, 600, 16, 9, PixelRect{0, 550, 300, 50}, Top, {0, 431, 300, 169}},
        CropCase{"centred_without_focus", 300, 600, 16, 9, std::nullopt, Top, {0, 215, 300, 169}},
        // 400 x 300 in a square: 100 columns to spare, 50 each side when centred.
        CropCase{"left_edge_moves_to_the_box", 400, 300, 1, 1, PixelRect{10, 50, 60, 60}, Middle, {10, 0, 300, 300}},
        CropCase{"right_edge_moves_to_the_box", 400, 300, 1, 1, PixelRect{330, 20, 60, 60}, Middle, {90, 0, 300, 300}},
        CropCase{"box_inside_stays_centred", 400, 300, 1, 1, PixelRect{150, 100, 50, 50}, Middle, {50, 0, 300, 300}},
        CropCase{"box_as_wide_as_the_crop", 400, 300, 1, 1, PixelRect{77, 0, 300, 10}, Middle, {77, 0, 300, 300}},
        // Wider than the crop: its middle (odd excess: a column less before).
        CropCase{"wide_box_keeps_its_middle", 1000, 400, 1, 1, PixelRect{100, 0, 600, 400}, Middle, {200, 0, 400, 400}},
        CropCase{"wide_box_odd_excess", 1000, 400, 1, 1, PixelRect{101, 0, 601, 400}, Middle, {201, 0, 400, 400}},
        CropCase{"wide_box_past_the_edge", 1000, 400, 1, 1, PixelRect{500, 0, 500, 400}, Middle, {550, 0, 400, 400}},
        // Taller than the crop: faces keep their top, salience its middle.
        CropCase{"tall_faces_keep_the_heads", 400, 1000, 16, 9, PixelRect{50, 300, 300, 400}, Top, {0, 300, 400, 225}},
        CropCase{"tall_salience_keeps_its_middle", 400, 1000, 16, 9, PixelRect{50, 300, 300, 400}, Middle,
                 {0, 387, 400, 225}},
        // Top applies to the vertical axis only.
        CropCase{"top_leaves_the_sides_centred", 1000, 400, 1, 1, PixelRect{100, 0, 600, 400}, Top, {200, 0, 400, 400}},
        // A box partly outside counts for its part inside; wholly outside, for nothing.
        CropCase{"box_clipped_to_the_picture", 400, 300, 1, 1, PixelRect{-50, -50, 100, 100}, Middle, {0, 0, 300, 300}},
        CropCase{"box_outside", 400, 300, 1, 1, PixelRect{400, 0, 50, 50}, Middle, {50, 0, 300, 300}},
        CropCase{"empty_box", 400, 300, 1, 1, PixelRect{380, 10, 0, 50}, Middle, {50, 0, 300, 300}},
        // The frame's own shape: nothing to move.
        CropCase{"same_shape", 400, 225, 16, 9, PixelRect{0, 0, 10, 10}, Middle, {0, 0, 400, 225}},
        // 101 x 100 in 2:1: 50.5 rows round up to 51, 49 to spare, 24 above.
        CropCase{"half_row_rounds_up", 101, 100, 2, 1, std::nullopt, Middle, {0, 24, 101, 51}},
        CropCase{"never_below_a_pixel", 1, 1000, 1000, 1, std::nullopt, Middle, {0, 499, 1, 1}},
        // An empty frame crops nothing.
        CropCase{"empty_frame", 400, 300, 0, 0, PixelRect{10, 10, 10, 10}, Middle, {0, 0, 400, 300}},
        // Sides whose products pass 32 bits.
        CropCase{"large_sides", 60000, 50000, 40000, 10000, PixelRect{0, 0, 100, 100}, Middle,
                 {0, 0, 60000, 15000}}),
    [](const testing::TestParamInfo<CropCase>& info) { return std::string(info.param.name); });

TEST(FocusCrop, ClippedFocusIsThePartInside)
{
    EXPECT_EQ(ClippedFocus({-5, 10, 20, 300}, 100, 200), (PixelRect{0, 10, 15, 190}));
    EXPECT_EQ(ClippedFocus({99, 199, 5, 5}, 100, 200), (PixelRect{99, 199, 1, 1}));
    EXPECT_EQ(ClippedFocus({100, 0, 5, 5}, 100, 200), std::nullopt);
    EXPECT_EQ(ClippedFocus({0, 0, -5, 5}, 100, 200), std::nullopt);
}

} // namespace

} // namespace varcanza
