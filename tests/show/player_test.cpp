// The frame loop: frames drawn from the timeline alone, handed on with what
// changed and how long they last; see-through pictures mixed without
// darkening; words drawn over the frame at their fade.

#include "catalogue.h"
#include "overlay.h"
#include "show_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace varcanza {
namespace {

PixelImage Flat(Size size, std::uint32_t pixel) { return PixelImage(size, pixel); }

// Slides of still pictures, each brought in by a row sweep.
class StillSlides final : public ShowSlides {
public:
    // Takes the pictures by value and moves each into a StillPicture, so the vector must not be
    // empty and the first picture's size stands for all. A single reveal map is built once from
    // the named effect's settings at that size.
    StillSlides(std::vector<PixelImage> pictures, const char* effect = "sweep")
    {
        const Size size = pictures.front().Dimensions();
        for (PixelImage& picture : pictures)
            pictures_.push_back(std::make_unique<StillPicture>(std::move(picture)));
        reveal_ = RevealMap::Of(*ParseEffect(effect).settings, size.width, size.height);
    }
    SlidePicture& Picture(int slide) override { return *pictures_[std::size_t(slide)]; }
    // The slide number is ignored, so every reveal in the show sweeps through the same map that
    // Map() hands back to the tests.
    const RevealMap& RevealInto(int) override { return reveal_; }
    // Frees the picture: a frame drawn from it after this would show.
    void Release(int slide) override
    {
        // The order of the numbers recorded here is the order in which the player gave the slides
        // up.
        released.push_back(slide);
        pictures_[std::size_t(slide)].reset();
    }
    const RevealMap& Map() const { return reveal_; }
    std::vector<int> released;

private:
    std::vector<std::unique_ptr<StillPicture>> pictures_;
    RevealMap reveal_;
};

// One frame as the sink received it: its pixels copied out row after row, so an 8 x 4 frame
// compares as 32 packed values.
struct Added {
    std::vector<std::uint32_t> pixels;
    Rect changed;
    std::int64_t shownFor;
};

class Recorder final : public FrameSink {
public:
    // SteadyRate is what the player asks: true gets one Add for every timeline frame (a video),
    // false lets a held frame come once with its whole length (an animation).
    explicit Recorder(bool steady) : steady_(steady) {}
    void Add(ImageView frame, Rect changed, std::int64_t shownFor) override
    {
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < frame.height; ++y)
            pixels.insert(pixels.end(), frame.Row(y), frame.Row(y) + frame.width);
        added.push_back({std::move(pixels), changed, shownFor});
    }
    bool SteadyRate() const override { return steady_; }
    std::vector<Added> added;

private:
    bool steady_;
};

// Three slides held 1 s, revealed over 0.5 s, at 4 frames a second: held
// 0-3, 6-9 and 12-15, revealed over 4-5 and 10-11.
const SlideTiming Timing(std::vector<double>{1, 1, 1}, 0.5, 4, 1);
// 8 x 4 = 32 pixels, the count that every whole-frame comparison below uses.
constexpr Size Small{8, 4};

// Each colour fully opaque and in a different channel, so any mix of two is told apart from
// either.
constexpr std::uint32_t Colours[] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};

std::vector<PixelImage> ThreeColours()
{
    std::vector<PixelImage> pictures;
    for (const std::uint32_t colour : Colours)
        pictures.push_back(Flat(Small, colour));
    return pictures;
}

TEST(ShowPlayer, AnAnimationGetsEachHoldOnceWithItsLengthAndAVideoItsRepeats)
{
    StillSlides slides(ThreeColours());
    const ShowTimeline timeline(Timing, {32, 32}, Easing::Linear);
    Recorder animation(false), video(true);
    ShowPlayer(timeline, Small, {}, slides).Play(0, timeline.Frames(), animation);
    std::vector<std::int64_t> lengths;
    for (const Added& frame : animation.added)
        lengths.push_back(frame.shownFor);
    // Traced on the 16 frames: hold 0-3 as one frame of 4, reveal frames 4 and 5 singly, hold 6-9
    // as 4, frames 10 and 11, hold 12-15 as 4, which is 16 in all. Slide 2 is not released.
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{4, 1, 1, 4, 1, 1, 4}));
    EXPECT_EQ(slides.released, (std::vector<int>{0, 1}));

    StillSlides again(ThreeColours());
    ShowPlayer(timeline, Small, {}, again).Play(0, timeline.Frames(), video);
    ASSERT_EQ(video.added.size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(video.added[k].shownFor, 1);
        // A hold's first frame differs from the reveal before it and is sent with a change, but
        // frames 1-3, 7-9 and 13-15 repeat it and carry an empty rectangle.
        const bool repeat = (k >= 1 && k <= 3) || (k >= 7 && k <= 9) || (k >= 13);
        EXPECT_EQ(video.added[k].changed.Empty(), repeat) << k;
    }
    // The first reveal frame changes just the pixels the sweep's first 8 steps reach.
    const RevealMap& map = slides.Map();
    // Starts inverted, x at the width and y at the height, so the first reached pixel sets it;
    // right and bottom are kept exclusive.
    Rect reached{Small.width, Small.height, 0, 0};
    std::int32_t right = 0, bottom = 0;
    for (std::int32_t y = 0; y < Small.height; ++y)
        for (std::int32_t x = 0; x < Small.width; ++x)
            if (map.FirstSteps()[std::size_t(y * Small.width + x)] < 8) {
                reached.x = std::min(reached.x, x);
                reached.y = std::min(reached.y, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    reached.width = right - reached.x;
    reached.height = bottom - reached.y;
    EXPECT_EQ(video.added[4].changed, reached);
    EXPECT_EQ(video.added[0].changed, (Rect{0, 0, 8, 4}));
}

TEST(ShowPlayer, ASlideIsReleasedOnlyOnceItsLastFrameIsHandedOn)
{
    // Cut without reveals: each hold is the slide's own picture, handed on
    // with its length only when the next slide shows.
    StillSlides slides(ThreeColours());
    // A reveal of 0 s cuts: 12 frames, three holds of 4 each.
    const ShowTimeline timeline(SlideTiming(std::vector<double>{1, 1, 1}, 0, 4, 1), {32, 32}, Easing::Linear);
    Recorder animation(false);
    ShowPlayer(timeline, Small, {}, slides).Play(0, timeline.Frames(), animation);
    ASSERT_EQ(animation.added.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(animation.added[i].shownFor, 4);
        EXPECT_EQ(animation.added[i].pixels, std::vector<std::uint32_t>(32, Colours[i]));
    }
}

TEST(ShowPlayer, AnyFrameDrawnAloneIsTheFramePlayedInOrder)
{
    StillSlides slides(ThreeColours());
    const ShowTimeline timeline(Timing, {32, 32}, Easing::EaseInOut);
    Recorder video(true);
    ShowPlayer(timeline, Small, {0.5, false}, slides).Play(0, timeline.Frames(), video);
    StillSlides fresh(ThreeColours());
    ShowPlayer player(timeline, Small, {0.5, false}, fresh);
    // The order goes backwards and jumps between reveal and hold frames, so any state carried from
    // one Draw to the next would make some frame differ from the played one.
    for (const std::int64_t k : {11, 4, 15, 0, 5, 10}) {
        const ImageView frame = player.Draw(k);
        const std::vector<std::uint32_t> pixels(frame.pixels, frame.pixels + 32);
        EXPECT_EQ(pixels, video.added[std::size_t(k)].pixels) << k;
    }
}

// A see-through show, soft: each picture one colour at half opacity, the
// second covering only the frame's left half (as a contained picture leaves
// the rest clear). Mixed as premultiplied colour, the colour never darkens.
TEST(ShowPlayer, ASoftSeeThroughShowKeepsItsColourAndOpacity)
{
    const std::uint32_t colour = 0x80326496u; // (150, 100, 50) at alpha 128
    for (const bool halfClear : {false, true}) {
        std::vector<PixelImage> pictures{Flat(Small, colour), Flat(Small, colour), Flat(Small, colour)};
        // The loop test includes halfClear, so only the second pass clears columns 4-7 of the
        // middle picture.
        for (std::int32_t y = 0; halfClear && y < Small.height; ++y)
            std::fill(pictures[1].View().Row(y) + 4, pictures[1].View().Row(y) + 8, 0u);
        StillSlides slides(std::move(pictures));
        const ShowTimeline timeline(Timing, {32, 32}, Easing::Linear);
        Recorder video(true);
        ShowPlayer(timeline, Small, {0.5, true}, slides).Play(0, timeline.Frames(), video);
        bool mixedAlpha = false;
        for (std::size_t k = 0; k < video.added.size(); ++k) {
            for (std::size_t i = 0; i < 32; ++i) {
                const std::uint32_t pixel = video.added[k].pixels[i];
                const std::uint32_t alpha = pixel >> 24;
                if (!halfClear) {
                    // With no clear pixels, every frame, reveals included, must be the picture's
                    // pixel exactly: mixing never darkens or thins it.
                    ASSERT_EQ(pixel, colour) << "frame " << k << " pixel " << i;
                    continue;
                }
                // Where part of the sweep is clear the alpha may fall below 128 but never rise
                // above it, and wherever anything shows, the colour bits stay the picture's own.
                ASSERT_LE(alpha, 128u);
                mixedAlpha |= alpha > 0 && alpha < 128;
                if (alpha > 0) {
                    ASSERT_EQ(pixel & 0x00FFFFFFu, colour & 0x00FFFFFFu) << "frame " << k << " pixel " << i;
                }
            }
        }
        EXPECT_EQ(mixedAlpha, halfClear);
    }
}

struct OverlayCase {
    const char* what;
    std::uint32_t overlay; // premultiplied
    double opacity;
    std::uint32_t below;
    bool seeThrough;
    std::uint32_t expected;
};

TEST(DrawOverlay, PremultipliedOverTheFrame)
{
    // The half-clear case, traced: alpha 128 + 128 x 127 / 255 ≈ 192 (0xC0); the low channel's
    // premultiplied 200 x 128 / 255 ≈ 100 shrinks to about 50, plus 64 gives 114, and 114 x 255 /
    // 192 ≈ 152 (0x98); the others 50 x 255 / 192 ≈ 66 (0x42).
    const std::vector<OverlayCase> cases{
        {"white, whole, over black", 0xFFFFFFFFu, 1.0, 0xFF000000u, false, 0xFFFFFFFFu},
        {"white at half opacity over black", 0xFFFFFFFFu, 0.5, 0xFF000000u, false, 0xFF808080u},
        {"red at half alpha over grey: 64 + 200 x 127 / 255", 0x80000040u, 1.0, 0xFFC8C8C8u, false, 0xFF6464A4u},
        {"nothing at opacity 0", 0xFFFFFFFFu, 0.0, 0xFF102030u, false, 0xFF102030u},
        {"over a clear frame: its own straight colour and alpha", 0x80000040u, 1.0, 0x00000000u, true, 0x80000080u},
        {"over a half-clear frame: the alphas add up", 0x80000040u, 1.0, 0x80C8C8C8u, true, 0xC0424298u},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        PixelImage overlay({1, 1}, c.overlay);
        PixelImage frame({3, 2}, c.below);
        // The 1 x 1 overlay goes at (1, 1) in a 3 x 2 frame; the two neighbours checked after it
        // must keep the frame's own pixel.
        DrawOverlay(overlay.View(), 1, 1, c.opacity, frame.View(), c.seeThrough);
        EXPECT_EQ(frame.View().Row(1)[1], c.expected);
        EXPECT_EQ(frame.View().Row(0)[1], c.below);
        EXPECT_EQ(frame.View().Row(1)[2], c.below);
    }
}

TEST(ShowPlayer, ASlidesWordsFadeOverTheComposedFrame)
{
    StillSlides slides(ThreeColours());
    const ShowTimeline timeline(Timing, {32, 32}, Easing::Linear);
    std::vector<Overlay> overlays;
    overlays.push_back({PixelImage({2, 2}, 0xFFFFFFFFu), 3, 1, 0});
    overlays.push_back({PixelImage({2, 2}, 0xFFFFFFFFu), 3, 1, 1, 0, 0, 0.5});
    ShowPlayer player(timeline, Small, {}, slides, std::move(overlays));
    // Held: slide 0's words whole; slide 1's at its own half opacity, over green.
    EXPECT_EQ(player.Draw(2).Row(1)[3], 0xFFFFFFFFu);
    // White at 0.5 over green: red and blue 255 x 0.5 = 127.5, rounded to 0x80, while green stays
    // 0xFF.
    EXPECT_EQ(player.Draw(8).Row(1)[3], 0xFF80FF80u);
    // Reveal 4-5 of 2 frames: slide 0's at 1 - 2 x 0.25 = 0.5, then slide 1's at
    // 0.5 x (2 x 0.75 - 1): over whichever picture the sweep shows there.
    const std::vector<double> fourth = player.OverlayOpacities(4), fifth = player.OverlayOpacities(5);
    EXPECT_EQ(fourth, (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(fifth, (std::vector<double>{0.0, 0.25}));
    // Pixel (0, 0) lies outside the 2 x 2 words at (3, 1), so it is the green picture alone.
    EXPECT_EQ(player.Draw(8).Row(0)[0], 0xFF00FF00u);
}

TEST(ShowPlayer, WordsOverARangeOfFramesShowOverThoseFramesOnly)
{
    StillSlides slides(ThreeColours());
    const ShowTimeline timeline(Timing, {32, 32}, Easing::Linear);
    std::vector<Overlay> overlays;
    overlays.push_back({PixelImage({1, 1}, 0xFFFFFFFFu), 0, 0, -1, 2, 5});
    ShowPlayer player(timeline, Small, {}, slides, std::move(overlays));
    for (std::int64_t k = 0; k < 8; ++k) {
        const bool shown = k >= 2 && k < 5;
        // The range is frames 2 to 5 with 5 left out: full opacity for frames 2, 3 and 4 only,
        // whatever slide is showing.
        EXPECT_EQ(player.OverlayOpacities(k), std::vector<double>{shown ? 1.0 : 0.0}) << k;
        EXPECT_EQ(player.Draw(k).Row(0)[0] == 0xFFFFFFFFu, shown) << k;
    }
}

} // namespace
} // namespace varcanza
