// How a cover keeps a picture's focus, by hand-worked pixels: the focus's
// middle on the canvas's as far as the picture allows; a focus taller than
// the canvas keeps its top; and the one rule of whether a focus matters.

#include "fit.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace varcanza;

TEST(KeptFocus, CoverPlacement)
{
    struct Case {
        const char* name;
        Size picture, canvas;
        std::optional<RectF> focus;
        std::int32_t x, y; // where the scaled picture's corner goes
    };
    // 300 x 600 on 300 x 169 is not scaled: 431 rows to cut.
    const Size tall{300, 600}, wide{300, 169};
    const Case cases[] = {
        {"no focus: the middle", tall, wide, std::nullopt, 0, -215},
        {"a face at the top", tall, wide, RectF{100, 0, 80, 100}, 0, 0},
        {"a face lower down: its middle on the canvas's", tall, wide, RectF{100, 200, 80, 100}, 0, -165},
        {"a face at the bottom", tall, wide, RectF{0, 550, 300, 50}, 0, -431},
        // 400 rows, taller than the 169 shown: rows 300 to 468, its top, not
        // rows 416 to 584 about its middle.
        {"a box taller than the canvas keeps its top", tall, wide, RectF{50, 300, 200, 400}, 0, -300},
        {"one row taller", tall, wide, RectF{50, 300, 200, 170}, 0, -300},
        {"as tall as the canvas: its middle", tall, wide, RectF{50, 300, 200, 169}, 0, -300},
        {"a row shorter: its middle", tall, wide, RectF{50, 300, 200, 168}, 0, -299},
        // 1000 x 400 on 400 x 400: a box wider than the canvas keeps its middle.
        {"a wide box keeps its middle", {1000, 400}, {400, 400}, RectF{100, 0, 600, 400}, -200, 0},
        // Scaled by half: the box's top row 600 is row 300 of the scaled picture.
        {"scaled, a tall box keeps its top", {600, 1200}, wide, RectF{100, 600, 400, 800}, 0, -300},
    };
    for (const Case& c : cases) {
        const Placement placed = PlacementOf(Fit::Cover, c.picture, c.canvas, c.focus);
        EXPECT_EQ(placed.x, c.x) << c.name;
        EXPECT_EQ(placed.y, c.y) << c.name;
    }
}

TEST(KeptFocus, KeptCentre)
{
    // A box that fits: its middle; taller than the view: the middle of its top view's height.
    EXPECT_EQ(KeptCentre({10, 20, 30, 40}, 100, 100), (PointF{25, 40}));
    EXPECT_EQ(KeptCentre({10, 20, 30, 40}, 100, 39), (PointF{25, 39.5}));
    EXPECT_EQ(KeptCentre({10, 20, 300, 40}, 100, 100), (PointF{160, 40}));
}

TEST(KeptFocus, WhetherAFocusMatters)
{
    struct Case {
        const char* name;
        Fit fit;
        Size picture, canvas;
        bool moving, matters;
    };
    const Case cases[] = {
        {"a cover that cuts", Fit::Cover, {600, 900}, {320, 180}, false, true},
        {"a cover of the canvas's own shape", Fit::Cover, {640, 360}, {320, 180}, false, false},
        {"a cover less than a pixel of the canvas off the shape", Fit::Cover, {641, 360}, {320, 180}, false, false},
        {"a cover a pixel of the canvas off the shape", Fit::Cover, {642, 360}, {320, 180}, false, true},
        {"auto choosing a cover (4:3 in 16:9)", Fit::Auto, {400, 300}, {320, 180}, false, true},
        {"auto choosing blur (a portrait)", Fit::Auto, {600, 900}, {320, 180}, false, false},
        {"contain", Fit::Contain, {600, 900}, {320, 180}, false, false},
        {"contain, moving", Fit::Contain, {600, 900}, {320, 180}, true, true},
        {"none", Fit::None, {600, 900}, {320, 180}, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusMatters(c.fit, c.picture, c.canvas, c.moving), c.matters) << c.name;
}

TEST(KeptFocus, ScaledBox)
{
    EXPECT_EQ(ScaledBox({10, 20, 30, 40}, {100, 200}, {50, 400}), (RectF{5, 40, 15, 80}));
    EXPECT_EQ(ScaledBox({10, 20, 30, 40}, {0, 0}, {50, 400}), (RectF{10, 20, 30, 40}));
}

} // namespace
