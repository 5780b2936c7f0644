// A focus box's part inside its picture (how a cover keeps it is tested with
// the show engine's placement).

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

TEST(FocusCrop, ClippedFocusIsThePartInside)
{
    EXPECT_EQ(ClippedFocus({-5, 10, 20, 300}, 100, 200), (PixelRect{0, 10, 15, 190}));
    EXPECT_EQ(ClippedFocus({99, 199, 5, 5}, 100, 200), (PixelRect{99, 199, 1, 1}));
    EXPECT_EQ(ClippedFocus({100, 0, 5, 5}, 100, 200), std::nullopt);
    EXPECT_EQ(ClippedFocus({0, 0, -5, 5}, 100, 200), std::nullopt);
}

} // namespace

} // namespace varcanza
