// Where pictures go: a fit's exact rectangle (the odd pixel of the slack
// included), a focus kept in frame, motion paths, and the sub-pixel sampler.

#include "fit.h"
#include "motion.h"
#include "pixel_image.h"
#include "region_sampler.h"
#include "slide_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace varcanza {
namespace {

struct PlacementCase {
    const char* what;
    Fit fit;
    Size picture, canvas;
    std::optional<RectF> focus;
    Placement expected;
};

TEST(Placement, EachFitsRectangleToThePixel)
{
    const std::vector<PlacementCase> cases{
        {"cover, 4:3 on 16:9: cut top and bottom equally", Fit::Cover, {400, 300}, {160, 90}, {}, {{160, 120}, 0, -15}},
        {"cover, odd slack: the odd row cut at the bottom", Fit::Cover, {100, 103}, {100, 100}, {}, {{100, 103}, 0, -1}},
        {"contain, odd slack: the odd column on the right", Fit::Contain, {97, 100}, {100, 100}, {}, {{97, 100}, 1, 0}},
        {"contain, a portrait on 16:9", Fit::Contain, {300, 400}, {160, 90}, {}, {{67, 90}, 46, 0}},
        {"blur places as contain", Fit::Blur, {300, 400}, {160, 90}, {}, {{67, 90}, 46, 0}},
        {"auto covers a 4:3 on 16:9", Fit::Auto, {400, 300}, {160, 90}, {}, {{160, 120}, 0, -15}},
        {"auto contains a portrait", Fit::Auto, {300, 400}, {160, 90}, {}, {{67, 90}, 46, 0}},
        {"none: its own size in the corner", Fit::None, {30, 20}, {160, 90}, {}, {{30, 20}, 0, 0}},
        {"cover, a focus at the top: cut from the bottom", Fit::Cover, {400, 300}, {160, 90}, RectF{100, 0, 40, 30},
         {{160, 120}, 0, 0}},
        {"cover, a focus at the bottom: cut from the top", Fit::Cover, {400, 300}, {160, 90}, RectF{100, 260, 40, 40},
         {{160, 120}, 0, -30}},
        {"cover, a focus below the middle: centred on it", Fit::Cover, {400, 300}, {160, 90}, RectF{0, 170, 40, 20},
         {{160, 120}, 0, -27}},
        {"contain keeps the middle whatever the focus", Fit::Contain, {300, 400}, {160, 90}, RectF{0, 0, 10, 10},
         {{67, 90}, 46, 0}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Placement placed = PlacementOf(c.fit, c.picture, c.canvas, c.focus);
        EXPECT_EQ(placed.size, c.expected.size);
        EXPECT_EQ(placed.x, c.expected.x);
        EXPECT_EQ(placed.y, c.expected.y);
    }
}

TEST(Placement, AutoCoversWhileACoverCutsAQuarterAtMost)
{
    // 16:9 canvas 160 x 90: a cover keeps 90 x w / (160 x h) of the height.
    EXPECT_EQ(ChosenFit(Fit::Auto, {120, 90}, {160, 90}), Fit::Cover); // keeps exactly three quarters
    EXPECT_EQ(ChosenFit(Fit::Auto, {119, 90}, {160, 90}), Fit::Blur);
    EXPECT_EQ(ChosenFit(Fit::Contain, {119, 90}, {160, 90}), Fit::Contain);
    for (const Fit fit : {Fit::None, Fit::Cover, Fit::Contain, Fit::Blur, Fit::Auto})
        EXPECT_EQ(FitNamed(NameOf(fit)), fit);
}

bool Near(const RectF& a, const RectF& b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9
        && std::abs(a.height - b.height) < 1e-9;
}

TEST(MotionPath, PointsAlongThePath)
{
    const Size stage{736, 414}, frame{640, 360};
    const MotionPath zoomIn({MotionKind::ZoomIn, 1.15, 0}, stage, frame, 0);
    // Half way the side is 736 / 1.15^0.5, centred.
    const double side = 736 / std::sqrt(1.15);
    EXPECT_TRUE(Near(zoomIn.At(0.5), {(736 - side) / 2, (414 - side * 9 / 16) / 2, side, side * 9 / 16}));
    EXPECT_TRUE(Near(zoomIn.At(1), {48, 27, 640, 360}));
    const MotionPath pan({MotionKind::Pan, 1.15, 0}, stage, frame, 0);
    EXPECT_TRUE(Near(pan.At(0.25), {24, 27, 640, 360}));
    EXPECT_DOUBLE_EQ(zoomIn.MostShrink(), 1.15);
    EXPECT_EQ(StageSizeFor(frame, 1.15), (Size{736, 414}));
    EXPECT_EQ(StageSizeFor(frame, 1.1), (Size{704, 396}));
    EXPECT_EQ(StageSizeFor(frame, 9), (Size{2560, 1440}));
}

TEST(MotionPath, AFocusIsWhereAZoomEndsAndKenBurnsStartsOrEnds)
{
    const Size stage{1280, 720}, frame{640, 360};
    const RectF focus{1000, 100, 60, 60}; // centred at (1030, 130)
    // Zooming in by 2 onto it: the last rectangle is centred on it, as far as the stage allows.
    const MotionPath zoomIn({MotionKind::ZoomIn, 2, 0}, stage, frame, 0, focus);
    EXPECT_TRUE(Near(zoomIn.At(1), {640, 0, 640, 360}));
    const MotionPath inside({MotionKind::ZoomIn, 2, 0}, stage, frame, 0, RectF{500, 300, 40, 40});
    EXPECT_TRUE(Near(inside.At(1), {200, 140, 640, 360}));
    // Without the focus, the middle.
    EXPECT_TRUE(Near(MotionPath({MotionKind::ZoomIn, 2, 0}, stage, frame, 0).At(1), {320, 180, 640, 360}));
    // Ken Burns zooms in on the first slide and out on the second: on the focus at the deep end.
    const RectF middle{500, 300, 40, 40};
    EXPECT_TRUE(Near(MotionPath({MotionKind::KenBurns, 2, 0}, stage, frame, 0, middle).At(1), {200, 140, 640, 360}));
    EXPECT_TRUE(Near(MotionPath({MotionKind::KenBurns, 2, 0}, stage, frame, 1, middle).At(0), {200, 140, 640, 360}));
}

// A source whose every byte differs, read back through a view.
PixelImage Gradient(Size size)
{
    PixelImage image(size);
    const MutableImageView view = image.View();
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            view.Row(y)[x] = std::uint32_t(x % 251) | std::uint32_t(y % 241) << 8 | std::uint32_t((x + y) % 256) << 16
                | 0xFF000000u;
    return image;
}

TEST(SampleRegion, WholePixelRegionsAreCopiedAndHalfPixelsAveraged)
{
    // Taller than a band of rows, so that the bands meet inside it.
    const PixelImage source = Gradient({300, 500});
    for (const auto& [x, y] : {std::pair{0, 0}, {13, 7}, {100, 300}}) {
        PixelImage frame({200, 200});
        SampleRegion(source.View(), {double(x), double(y), 200, 200}, frame.View());
        for (std::int32_t j = 0; j < 200; ++j)
            for (std::int32_t i = 0; i < 200; ++i)
                ASSERT_EQ(frame.View().Row(j)[i], source.View().Row(y + j)[x + i]) << i << ',' << j;
    }
    // Half a pixel across: the even mix of two neighbours, rounded half up.
    PixelImage frame({4, 1});
    SampleRegion(source.View(), {10.5, 0, 4, 1}, frame.View());
    EXPECT_EQ(Channel(frame.View().Row(0)[0], 0), 11u);  // (10 + 11) / 2 = 10.5
    EXPECT_EQ(Channel(frame.View().Row(0)[0], 2), 11u);
    EXPECT_THROW(SampleRegion(source.View(), {0, 0, 1, 1}, PixelImage().View()), std::invalid_argument);
}

TEST(MovingPicture, AStageShrunkMoreThanTwiceIsDrawnFromAHalvedLevel)
{
    PixelImage stage({8, 4});
    const MutableImageView view = stage.View();
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            view.Row(y)[x] = std::uint32_t(10 * x + y) | 0xFF000000u;
    // Each halved pixel the rounded average of its 2 x 2.
    const PixelImage half = HalvedPicture(stage.View());
    ASSERT_EQ(half.Dimensions(), (Size{4, 2}));
    EXPECT_EQ(Channel(half.View().Row(0)[0], 0), 6u);  // (0 + 10 + 1 + 11) / 4 = 5.5
    EXPECT_EQ(Channel(half.View().Row(1)[3], 0), 68u); // (62 + 72 + 63 + 73) / 4 = 67.5
    // A zoom of 4 into a frame of 2 x 1: shrinking by 4 at its widest, one halved level.
    const MotionPath path({MotionKind::ZoomIn, 4, 0}, Size{8, 4}, Size{2, 1}, 0);
    MovingPicture moving(PixelImage(stage), path, {2, 1});
    EXPECT_EQ(moving.Levels(), 2u);
    // At the start the whole stage is shown: drawn from the halved level, each
    // frame pixel the middle of two of its pixels across.
    const ImageView first = moving.At({0, 0, 0, 1});
    EXPECT_EQ(Channel(first.Row(0)[0], 0), (Channel(half.View().Row(0)[0], 0) + Channel(half.View().Row(1)[0], 0) + Channel(half.View().Row(0)[1], 0) + Channel(half.View().Row(1)[1], 0) + 2) / 4);
    const MotionPath gentle({MotionKind::ZoomIn, 2, 0}, Size{8, 4}, Size{4, 2}, 0);
    EXPECT_EQ(MovingPicture(PixelImage(stage), gentle, {4, 2}).Levels(), 1u);
}

} // namespace
} // namespace varcanza
