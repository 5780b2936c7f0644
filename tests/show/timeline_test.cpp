// The show's timeline: which slides frame n shows, where each is in its time
// on screen, the reveal's steps, and how its words fade; a pure function of n.

#include "show_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varcanza {
namespace {

// Three slides held 1 s, revealed over 0.5 s, at 10 frames a second: held
// 0-9, 15-24, 30-39; revealed over 10-14 and 25-29, of 1000 and 7 steps.
ShowTimeline Three(Easing easing = Easing::Linear)
{
    return ShowTimeline(SlideTiming(std::vector<double>{1, 1, 1}, 0.5, 10, 1), {1000, 7}, easing);
}

struct FrameCase {
    std::int64_t frame;
    int shown;
    int coming; // -1: none
    std::int64_t steps;
    double shownShare;
};

TEST(ShowTimeline, EachFrameIsItsSlidesTheirSharesAndTheRevealsStep)
{
    const ShowTimeline timeline = Three();
    ASSERT_EQ(timeline.Frames(), 40);
    ASSERT_EQ(timeline.Slides(), 3);
    // Slide 0 is on screen over 0-14, slide 1 over 10-29, slide 2 over 25-39;
    // reveal frame j of 5 shows floor(S (j + 1/2) / 5).
    const std::vector<FrameCase> cases{
        {0, 0, -1, 0, 0.5 / 15},        {9, 0, -1, 0, 9.5 / 15},       {10, 0, 1, 100, 10.5 / 15},
        {12, 0, 1, 500, 12.5 / 15},     {14, 0, 1, 900, 14.5 / 15},    {15, 1, -1, 0, 5.5 / 20},
        {25, 1, 2, 0, 15.5 / 20},       {26, 1, 2, 2, 16.5 / 20},      {29, 1, 2, 6, 19.5 / 20},
        {39, 2, -1, 0, 14.5 / 15},      {-5, 0, -1, 0, 0.5 / 15},      {99, 2, -1, 0, 14.5 / 15},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        const ShowMoment moment = timeline.At(c.frame);
        EXPECT_EQ(moment.shown.slide, c.shown);
        EXPECT_DOUBLE_EQ(moment.shown.share, c.shownShare);
        EXPECT_EQ(moment.coming.has_value(), c.coming >= 0);
        if (moment.coming) {
            EXPECT_EQ(moment.coming->slide, c.coming);
            EXPECT_EQ(moment.steps, c.steps);
        }
    }
    // The coming slide's share counts from the start of its reveal in.
    EXPECT_DOUBLE_EQ(timeline.At(12).coming->share, 2.5 / 20);
    EXPECT_EQ(timeline.At(12).coming->holdFrame, -3);
    EXPECT_EQ(timeline.At(17).shown.holdFrame, 2);
    EXPECT_EQ(timeline.At(17).shown.held, 10);
}

TEST(ShowTimeline, AnEasedRevealTakesTheMiddleOfEachFrame)
{
    // At 0.1, 0.3, 0.5, 0.7 and 0.9 of the reveal: 1000 x t squared, whole
    // steps (0.7 squared is 0.49, though 0.48999... in binary).
    const ShowTimeline timeline = Three(Easing::EaseIn);
    const std::int64_t steps[] = {10, 90, 250, 490, 810};
    for (std::int64_t j = 0; j < 5; ++j)
        EXPECT_EQ(timeline.At(10 + j).steps, steps[j]) << j;
}

TEST(ShowTimeline, APairIsItsRunThenItsHoldOverTheWholeAnimation)
{
    // 100 steps over 1 s at 10 fps: 10 frames, k x 100 / 9 steps; 0.5 s held after.
    const FrameTiming timing(100, FrameRate(10), 1.0, Easing::Linear, 0.5);
    const ShowTimeline pair(timing);
    ASSERT_EQ(pair.Frames(), 15);
    for (const auto& [frame, steps] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 0}, {1, 11}, {4, 44}, {8, 88}, {9, 100}, {10, 100}, {14, 100}}) {
        const ShowMoment moment = pair.At(frame);
        ASSERT_TRUE(moment.coming) << frame;
        EXPECT_EQ(moment.steps, steps) << frame;
        EXPECT_DOUBLE_EQ(moment.shown.share, (static_cast<double>(frame) + 0.5) / 15) << frame;
        EXPECT_DOUBLE_EQ(moment.coming->share, (static_cast<double>(frame) + 0.5) / 15) << frame;
    }
}

TEST(ShowTimeline, WordsFadeOutOverTheFirstHalfOfARevealAndInOverTheSecond)
{
    const ShowTimeline timeline = Three();
    // Reveal 10-14: slide 0's words at 1 - 2 x the frame's middle share, slide 1's at 2 x it - 1.
    const std::vector<std::tuple<std::int64_t, double, double>> cases{
        {9, 1.0, 0.0}, {10, 0.8, 0.0}, {11, 0.4, 0.0}, {12, 0.0, 0.0}, {13, 0.0, 0.4}, {14, 0.0, 0.8}, {15, 0.0, 1.0},
    };
    for (const auto& [frame, out, in] : cases) {
        EXPECT_NEAR(timeline.SlideOverlayOpacity(0, frame), out, 1e-12) << frame;
        EXPECT_NEAR(timeline.SlideOverlayOpacity(1, frame), in, 1e-12) << frame;
    }
    EXPECT_EQ(timeline.SlideOverlayOpacity(0, 0), 1.0);
    EXPECT_EQ(timeline.SlideOverlayOpacity(2, 39), 1.0);
    EXPECT_EQ(timeline.SlideOverlayOpacity(2, 24), 0.0);
    // Never two slides' words at once.
    for (std::int64_t k = 0; k < timeline.Frames(); ++k) {
        int showing = 0;
        for (int slide = 0; slide < 3; ++slide)
            showing += timeline.SlideOverlayOpacity(slide, k) > 0;
        EXPECT_LE(showing, 1) << k;
    }
}

// A reveal's frame shows the steps due at its middle, after the easing,
// worked out by hand: 64 steps over 4 frames, the middles at 1/8, 3/8, 5/8
// and 7/8 of the run; ease-in squares them (1/64, 9/64, 25/64, 49/64),
// ease-out is its mirror, ease-in-out twice the square up to the half.
TEST(SlideTiming, EasedStepsWorkedOutByHand)
{
    struct Case {
        Easing easing;
        std::vector<std::int64_t> steps;
    };
    for (const Case& c : {Case{Easing::Linear, {8, 24, 40, 56}}, Case{Easing::EaseIn, {1, 9, 25, 49}},
                          Case{Easing::EaseOut, {15, 39, 55, 63}}, Case{Easing::EaseInOut, {2, 18, 46, 62}}}) {
        std::vector<std::int64_t> found;
        for (std::int64_t frame = 0; frame < 4; ++frame)
            found.push_back(SlideTiming::StepsAt(frame, 4, 64, c.easing));
        EXPECT_EQ(found, c.steps) << NameOf(c.easing);
    }
}

} // namespace
} // namespace varcanza
