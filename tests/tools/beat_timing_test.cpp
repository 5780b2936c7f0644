// A slideshow cut on the music's beats (SlideTiming::OnBeats): every reveal
// on a beat (or a bar's first), every picture's turn whole beats as near its
// hold as the beats allow, holds in beats, the show ended by the music, and
// each reveal on the frame nearest its beat.

#include "slide_list.h"
#include "slide_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace varcanza;
using namespace varcanza::render;

namespace {

std::vector<double> Steady(double bpm, double from, double to)
{
    std::vector<double> beats;
    for (double t = from; t < to; t += 60.0 / bpm)
        beats.push_back(t);
    return beats;
}

// The index of `t` among `beats`, or -1.
std::ptrdiff_t IndexOf(const std::vector<double>& beats, double t)
{
    const auto at = std::find_if(beats.begin(), beats.end(), [t](double b) { return std::abs(b - t) < 1e-9; });
    return at == beats.end() ? -1 : at - beats.begin();
}

struct Case {
    std::string name;
    std::vector<double> beats; // as found: the grid the reveals must fall on
    std::vector<SlideHold> holds;
    double transition;
    int unit;
    std::optional<double> musicEnd;
    std::vector<double> reveals; // expected, where the case fixes them
    double end;                  // expected; 0: not fixed
};

} // namespace

TEST(BeatTiming, RevealsOnBeats)
{
    const std::vector<double> at120 = Steady(120, 0.0, 40.0);
    const std::vector<double> at128 = Steady(128, 0.0, 40.0);
    const std::vector<double> late = Steady(120, 0.3, 40.0); // the first beat a little after the start
    std::vector<double> change = Steady(120, 0.0, 10.0);
    for (const double t : Steady(90, 10.0, 40.0))
        change.push_back(t);
    const std::vector<SlideHold> threeSeconds(4, SlideHold{3.0});
    const std::vector<Case> cases{
        // Hold 3 + reveal 1 at 120 BPM: 8 beats a turn, the first picture's 6.
        {"120 BPM", at120, threeSeconds, 1.0, 1, std::nullopt, {3.0, 7.0, 11.0}, 15.0},
        // 128 BPM: 3 s is nearest 6 beats (2.81 s), 4 s nearest 9 (4.22 s).
        {"128 BPM", at128, threeSeconds, 1.0, 1, std::nullopt, {6 * 0.46875, 15 * 0.46875, 24 * 0.46875}, 33 * 0.46875},
        // Bars of four: 3 s is 6 beats, a bar and a half; as near is 4 as 8, and the sooner is taken.
        {"bars", at120, threeSeconds, 1.0, 4, std::nullopt, {}, 0},
        {"first beat late", late, threeSeconds, 1.0, 1, std::nullopt, {2.8, 6.8, 10.8}, 14.8},
        {"beats held", at120, {{8, true}, {4, true}, {6, true}}, 1.0, 1, std::nullopt, {4.0, 6.0}, 9.0},
        {"bars held in beats", at120, {{8, true}, {6, true}, {4, true}}, 1.0, 4, std::nullopt, {4.0, 8.0}, 10.0},
        // A reveal longer than the turn asked: the turn grows to hold it.
        {"long reveal", at120, {{1, true}, {1, true}, {1, true}}, 1.2, 1, std::nullopt, {0.5, 2.0}, 3.5},
        {"tempo change", change, std::vector<SlideHold>(6, SlideHold{2.5}), 0.5, 1, std::nullopt, {}, 0},
        // The show ends with the music, every reveal still on a beat.
        {"fitted", at120, threeSeconds, 1.0, 1, 21.3, {}, 21.3},
        {"fitted bars", at128, std::vector<SlideHold>(5, SlideHold{2.0}), 0.5, 4, 30.0, {}, 30.0},
        {"fitted, holds in beats", at120, {{8, true}, {8, true}, {16, true}}, 1.0, 1, 15.0, {}, 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BeatTimes> times = SlideTiming::OnBeats(c.holds, c.transition, c.beats, c.unit, c.musicEnd);
        ASSERT_TRUE(times.has_value());
        ASSERT_EQ(times->reveals.size(), c.holds.size() - 1);
        if (!c.reveals.empty()) {
            for (std::size_t i = 0; i < c.reveals.size(); ++i) {
                EXPECT_NEAR(times->reveals[i], c.reveals[i], 1e-9) << "reveal " << i;
            }
        }
        if (c.end > 0) {
            EXPECT_NEAR(times->end, c.end, 1e-9);
        }
        const double period = c.beats[1] - c.beats[0];
        double previous = 0;
        for (std::size_t i = 0; i < times->reveals.size(); ++i) {
            const double t = times->reveals[i];
            const std::ptrdiff_t k = IndexOf(c.beats, t);
            ASSERT_GE(k, 0) << "reveal " << i << " at " << t << " is not on a beat";
            // Bars count from the first beat found.
            EXPECT_EQ(k % c.unit, 0) << "reveal " << i;
            EXPECT_GE(t - previous, (i == 0 ? 0.0 : c.transition) - 1e-9) << "reveal " << i << " overlaps the one before";
            if (!c.musicEnd && !c.holds[i].beats && c.beats.size() > 2 && c.name != "tempo change") {
                // As near the hold (and reveal) as whole units allow.
                const double wanted = c.holds[i].value + (i > 0 ? c.transition : 0.0);
                EXPECT_LE(std::abs(t - previous - wanted), c.unit * period / 2 + 1e-9) << "turn " << i;
            }
            previous = t;
        }
        EXPECT_GE(times->end, previous + c.transition - 1e-9);
        if (c.musicEnd) {
            EXPECT_DOUBLE_EQ(times->end, *c.musicEnd);
        } else {
            EXPECT_GE(IndexOf(c.beats, times->end), 0) << "the show does not end on a beat";
        }
    }
}

// A clip's turn ends on the last beat before the clip does (not the nearest),
// at least a transition after its reveal in; fitted to the music, it keeps
// its length while the pictures share the rest.
TEST(BeatTiming, ClipsEndOnTheLastBeatBefore)
{
    const std::vector<double> beats = Steady(120, 0.0, 40.0);
    struct Row {
        std::string name;
        std::vector<SlideHold> holds;
        std::optional<double> musicEnd;
        std::vector<double> reveals;
        double end;
    };
    const std::vector<Row> rows{
        // In at 2.0, played from 2.5 to 4.8: 4.5, though 5.0 is nearer.
        {"last beat before", {{2, false, false}, {2.3, false, true}, {2, false, false}}, std::nullopt, {2.0, 4.5}, 7.0},
        // A clip of 0.2 s still plays a transition: out on 3.0, not 2.5.
        {"a transition at least", {{2, false, false}, {0.2, false, true}, {2, false, false}}, std::nullopt, {2.0, 3.0}, 5.5},
        // Pictures of 4.35 s each around the clip's 2.3: in at 4.5, out on the last beat before 7.3.
        {"fitted", {{2, false, false}, {2.3, false, true}, {2, false, false}}, 12.0, {4.5, 7.0}, 12.0},
        // A clip held in beats is held that many.
        {"clip held in beats", {{2, false, false}, {6, true, true}, {2, false, false}}, std::nullopt, {2.0, 5.0}, 7.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<BeatTimes> times = SlideTiming::OnBeats(row.holds, 0.5, beats, 1, row.musicEnd);
        ASSERT_TRUE(times.has_value());
        ASSERT_EQ(times->reveals.size(), row.reveals.size());
        for (std::size_t i = 0; i < row.reveals.size(); ++i) {
            EXPECT_NEAR(times->reveals[i], row.reveals[i], 1e-9) << "reveal " << i;
        }
        EXPECT_NEAR(times->end, row.end, 1e-9);
    }
}

// Reveals that do not fit before the music's end.
TEST(BeatTiming, MusicTooShort)
{
    const std::vector<double> beats = Steady(120, 0.0, 10.0);
    EXPECT_FALSE(SlideTiming::OnBeats(std::vector<SlideHold>(6, SlideHold{1.0}), 1.0, beats, 1, 4.0).has_value());
}

// Each boundary on the frame nearest its time; the parts add up.
TEST(BeatTiming, FramesNearestTheBeats)
{
    const BeatTimes times{{2.81, 7.03, 11.29}, 15.47};
    for (const auto& [num, den] : std::vector<std::pair<std::int64_t, std::int64_t>>{{25, 1}, {30000, 1001}, {10, 1}}) {
        SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
        const SlideTiming timing(times, 0.5, num, den);
        const double fps = static_cast<double>(num) / static_cast<double>(den);
        ASSERT_EQ(timing.Pictures(), 4);
        for (int i = 0; i < 3; ++i) {
            const double t = times.reveals[static_cast<std::size_t>(i)];
            EXPECT_LE(std::abs(static_cast<double>(timing.RevealStart(i)) / fps - t), 0.5 / fps + 1e-12);
            EXPECT_EQ(timing.HoldStart(i + 1), std::llround((t + 0.5) * fps));
        }
        EXPECT_EQ(timing.Frames(), std::llround(15.47 * fps));
    }
}

// A list line's hold in beats ("hold=8b"), and what is not one.
TEST(BeatTiming, ListHoldsInBeats)
{
    struct Row {
        std::string line;
        double hold;       // -1: none
        bool beats;
        std::string error; // the start of it; empty: none
    };
    const std::vector<Row> rows{
        {"a.jpg hold=8b", 8, true, ""},
        {"a b.jpg hold=2.5", 2.5, false, ""},
        {"a.jpg hold=1b effect=sweep", 1, true, ""},
        {"a.jpg", -1, false, ""},
        {"a.jpg hold=0b", 0, false, "line 1: bad hold=0b: expected seconds from 0 to 86400, such as hold=2.5, or whole beats"},
        {"a.jpg hold=2.5b", 0, false, "line 1: bad hold=2.5b"},
        {"a.jpg hold=b", 0, false, "line 1: bad hold=b"},
        {"a.jpg hold=-4b", 0, false, "line 1: bad hold=-4b"},
        {"a.jpg hold=100001b", 0, false, "line 1: bad hold=100001b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const SlideList list = ParseSlideList(row.line + "\n");
        if (!row.error.empty()) {
            EXPECT_EQ(list.error.substr(0, row.error.size()), row.error);
            EXPECT_TRUE(list.slides.empty());
            continue;
        }
        ASSERT_EQ(list.slides.size(), 1u) << list.error;
        EXPECT_EQ(list.slides[0].hold.value_or(-1), row.hold);
        EXPECT_EQ(list.slides[0].holdInBeats, row.beats);
    }
}
