// The compositing step: at softness 0 exactly the reveal map thresholded at
// the frame's step; soft, a ramp of the asked width behind the reveal's front.

#include "composite.h"
#include "effect_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace varcanza::test {
namespace {

struct Pictures {
    std::vector<std::uint32_t> lower, upper, out;
    explicit Pictures(const RevealMap& map, std::uint32_t fill = 0xDEADBEEFu)
    {
        const auto pixels = map.FirstSteps().size();
        lower.resize(pixels);
        upper.resize(pixels);
        out.assign(pixels, fill);
        for (std::size_t i = 0; i < pixels; ++i) {
            lower[i] = 0x10203040u + static_cast<std::uint32_t>(i);
            upper[i] = 0xC0B0A090u - static_cast<std::uint32_t>(i);
        }
    }
    void Draw(const RevealMap& map, RevealMoment moment, PixelSpan area)
    {
        const std::ptrdiff_t w = map.Width();
        Composite({lower.data(), w}, {upper.data(), w}, map, moment, {out.data(), w}, area);
    }
};

TEST(Composite, HardIsTheMapThresholdedAtTheStep)
{
    std::mt19937 random(7);
    for (const EffectInfo& info : Catalogue) {
        if (info.fades)
            continue; // never hard: see the crossfade's own test
        for (const auto& [w, h] : {std::pair{1, 1}, {5, 3}, {17, 11}, {32, 1}}) {
            const RevealMap map = RevealMap::Of(EffectSettings(info.id), w, h);
            for (const std::int64_t k : {std::int64_t{-3}, std::int64_t{0}, std::int64_t{1}, map.Steps() / 2,
                                         map.Steps() - 1, map.Steps(), map.Steps() + 9}) {
                SCOPED_TRACE(testing::Message() << info.name << ' ' << w << 'x' << h << " k=" << k);
                Pictures p(map);
                p.Draw(map, {k, 0.0}, {0, 0, w, h});
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y * w + x);
                        ASSERT_EQ(p.out[i], FirstStep(map, x, y) < k ? p.upper[i] : p.lower[i]) << x << ',' << y;
                    }
            }
        }
    }
}

TEST(Composite, WritesOnlyTheAreaAskedFor)
{
    const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Sweep), 6, 4);
    Pictures p(map);
    p.Draw(map, {map.Steps(), 0.0}, {2, 1, 5, 3});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 6 + x);
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(p.out[i], inside ? p.upper[i] : 0xDEADBEEFu) << x << ',' << y;
        }
}

TEST(Composite, SoftRampIsTheAskedShareOfTheRun)
{
    // A sweep of one row of 400 pixels: 800 steps (the row below the grid is
    // visited too). Half-way with softness 0.25, the pixels part-way in make
    // a ramp a quarter of the run's steps wide.
    const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Sweep), 400, 1);
    std::vector<std::uint32_t> lower(400, 0x00000000u), upper(400, 0xFFFFFFFFu), out(400);
    Composite({lower.data(), 400}, {upper.data(), 400}, map, {map.Steps() / 2, 0.25}, {out.data(), 400});
    int partial = 0;
    for (std::size_t x = 0; x < 400; ++x) {
        if (x > 0) {
            ASSERT_LE(out[x] & 0xFFu, out[x - 1] & 0xFFu) << "the ramp falls from left to right, at " << x;
        }
        partial += (out[x] & 0xFFu) != 0 && (out[x] & 0xFFu) != 0xFFu;
    }
    ASSERT_EQ(map.Steps(), 800);
    EXPECT_NEAR(partial, 200, 2);
    EXPECT_EQ(out[0] & 0xFFu, 0xFFu);
    EXPECT_EQ(out[399] & 0xFFu, 0u);

    // At the run's end every pixel is whole; at its start none has begun.
    Composite({lower.data(), 400}, {upper.data(), 400}, map, {map.Steps(), 0.25}, {out.data(), 400});
    EXPECT_EQ(out, upper);
    Composite({lower.data(), 400}, {upper.data(), 400}, map, {0, 0.25}, {out.data(), 400});
    EXPECT_EQ(out, lower);
}

// The soft loop skips the arithmetic for pixels wholly in or not yet begun:
// every pixel must still be its own weight's mix, at the ramp's ends too.
TEST(Composite, SoftIsEachPixelMixedByItsWeight)
{
    std::mt19937 random(11);
    for (const EffectInfo& info : Catalogue) {
        const RevealMap map = RevealMap::Of(EffectSettings(info.id), 23, 17);
        Pictures p(map);
        for (const double softness : {0.001, 0.05, 0.25, 0.5, 1.0}) {
            for (int round = 0; round < 20; ++round) {
                const std::int64_t k = std::uniform_int_distribution<std::int64_t>(0, map.Steps())(random);
                SCOPED_TRACE(testing::Message() << info.name << " softness " << softness << " k=" << k);
                p.Draw(map, {k, softness}, {0, 0, 23, 17});
                const RevealWeights weights(map, {k, softness});
                for (std::size_t i = 0; i < p.out.size(); ++i)
                    ASSERT_EQ(p.out[i], MixPixel(p.lower[i], p.upper[i], weights.Of(map.FirstSteps()[i]))) << i;
            }
        }
    }
}

TEST(Composite, ADissolveChangesExactlyKPixelsAfterKSteps)
{
    // Every pixel of both pictures differs, so a pixel that has begun to
    // change shows it.
    for (const std::int32_t seed : {0, 1, 99991}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const EffectSettings dissolve = With(EffectId::Dissolve, {{"seed", seed}});
        const RevealMap map = RevealMap::Of(dissolve, 16, 9);
        ASSERT_EQ(map.Steps(), 16 * 9);
        Pictures p(map);
        for (std::int64_t k = 0; k <= map.Steps(); ++k) {
            p.Draw(map, {k, 0.0}, {0, 0, 16, 9});
            std::int64_t changed = 0;
            for (std::size_t i = 0; i < p.out.size(); ++i)
                changed += p.out[i] != p.lower[i];
            ASSERT_EQ(changed, k);
        }
        // One seed twice gives one order.
        const RevealMap again = RevealMap::Of(dissolve, 16, 9);
        EXPECT_TRUE(std::equal(map.FirstSteps().begin(), map.FirstSteps().end(), again.FirstSteps().begin()));
    }
    const RevealMap seed0 = RevealMap::Of(With(EffectId::Dissolve, {{"seed", 0}}), 16, 9);
    const RevealMap seed1 = RevealMap::Of(With(EffectId::Dissolve, {{"seed", 1}}), 16, 9);
    EXPECT_FALSE(std::equal(seed0.FirstSteps().begin(), seed0.FirstSteps().end(), seed1.FirstSteps().begin()));
}

TEST(Composite, ACrossfadeHalfWayIsTheEvenMixWhateverTheSoftness)
{
    // 5 x 4 pixels, 20 steps: half-way is step 10. Black to white and two
    // colours whose even mix falls on a half level.
    const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Crossfade), 5, 4);
    ASSERT_EQ(map.Steps(), 20);
    std::vector<std::uint32_t> lower(20), upper(20), out(20);
    for (std::size_t i = 0; i < 20; ++i) {
        lower[i] = i % 2 ? 0xFF000000u : 0x00010203u + static_cast<std::uint32_t>(i);
        upper[i] = i % 2 ? 0xFFFFFFFFu : 0x80C0E0F0u - static_cast<std::uint32_t>(i);
    }
    const auto draw = [&](std::int64_t steps, double softness) {
        Composite({lower.data(), 5}, {upper.data(), 5}, map, {steps, softness}, {out.data(), 5});
    };
    for (const double softness : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(testing::Message() << "softness " << softness);
        draw(10, softness);
        for (std::size_t i = 0; i < 20; ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const double even = (((lower[i] >> shift) & 0xFFu) + ((upper[i] >> shift) & 0xFFu)) / 2.0;
                ASSERT_LE(std::abs(static_cast<double>((out[i] >> shift) & 0xFFu) - even), 1.0)
                    << "pixel " << i << " byte " << shift / 8;
            }
        // A quarter of the way, every pixel a quarter of the way: 0x00 to 0xFF is 0x40.
        draw(5, softness);
        EXPECT_EQ(out[1], 0xFF404040u);
        draw(0, softness);
        EXPECT_EQ(out, lower);
        draw(20, softness);
        EXPECT_EQ(out, upper);
    }
}

TEST(Composite, MixPixelWeighsEachByteOnItsOwn)
{
    struct Case {
        std::uint32_t lower, upper, weight, mixed;
    };
    for (const Case c : {Case{0x00000000u, 0xFFFFFFFFu, 0, 0x00000000u}, Case{0x00000000u, 0xFFFFFFFFu, 256, 0xFFFFFFFFu},
                         Case{0x00000000u, 0xFFFFFFFFu, 128, 0x80808080u}, Case{0x10FF0020u, 0x3000FF40u, 128, 0x20808030u},
                         Case{0x01010101u, 0x02020202u, 64, 0x01010101u}, Case{0x000000FFu, 0x00000000u, 1, 0x000000FEu}})
        EXPECT_EQ(MixPixel(c.lower, c.upper, c.weight), c.mixed) << std::hex << c.lower << ' ' << c.upper << ' ' << std::dec << c.weight;
}

// The soft ramp to the level, worked out by hand for a sweep along one row of
// 8 pixels: 16 steps (the row below the grid is visited too), pixel x first
// copied at step x, so the last first step is 7. With softness s the ramp is
// 16 s steps and the front stands at k (7 + 16 s) / 16 after k steps; a
// pixel's weight is 256 (front - x) / ramp, clamped and rounded, and black to
// white shows (255 w + 128) / 256.
TEST(Composite, SoftRampLevelsWorkedOutByHand)
{
    const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Sweep), 8, 1);
    ASSERT_EQ(map.Steps(), 16);
    ASSERT_EQ(std::vector<std::uint32_t>(map.FirstSteps().begin(), map.FirstSteps().end()),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    struct Case {
        const char* what;
        std::int64_t steps;
        double softness;
        std::vector<std::uint32_t> levels;
    };
    const std::vector<Case> cases{
        // Ramp 8, front 7.5: weights 240, 208, ..., 16.
        {"half-way, ramp of 8 steps", 8, 0.5, {239, 207, 175, 143, 112, 80, 48, 16}},
        // Ramp 8, front 3.75: weights 120, 88, 56, 24, then 0.
        {"a quarter of the way, ramp of 8", 4, 0.5, {120, 88, 56, 24, 0, 0, 0, 0}},
        // Ramp 4.8, front 5.9: weights 256 to x = 1, then 208, 154.7 (rounded to 155), 101.3, 48, 0.
        {"half-way, ramp of 4.8 steps, rounded to the nearest", 8, 0.3, {255, 255, 207, 154, 101, 48, 0, 0}},
        // Ramp 16 (the whole run), front 11.5: weights 184, 168, ..., 72.
        {"half-way, softness 1", 8, 1.0, {183, 167, 151, 135, 120, 104, 88, 72}},
    };
    std::vector<std::uint32_t> lower(8, 0xFF000000u), upper(8, 0xFFFFFFFFu), out(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composite({lower.data(), 8}, {upper.data(), 8}, map, {c.steps, c.softness}, {out.data(), 8});
        std::vector<std::uint32_t> levels;
        for (const std::uint32_t pixel : out)
            levels.push_back(pixel & 0xFFu);
        EXPECT_EQ(levels, c.levels);
    }
}

// Mixes of see-through pixels worked out by hand: the alpha is the alphas
// weighted, each colour the alpha-weighted mean of the two, both rounded.
TEST(Composite, MixSeeThroughPixelWorkedOutByHand)
{
    struct Case {
        const char* what;
        std::uint32_t lower, upper, weight, mixed;
    };
    const std::vector<Case> cases{
        // Shares 0 and 255 x 128 = 32640: alpha 32640 / 256 = 127.5, rounded up; the red whole.
        {"opaque red half over nothing", 0x00000000u, 0xFF0000FFu, 128, 0x800000FFu},
        // Shares 255 x 192 and 255 x 64: red 255 x 64 / 256 = 63.75, rounded to 64.
        {"opaque red a quarter over opaque black", 0xFF000000u, 0xFF0000FFu, 64, 0xFF000040u},
        // Shares 128 x 128 and 255 x 128: alpha (16384 + 32640) / 256 = 191.5, rounded
        // up; white weighs 16384 of 49024: 85.2, where a straight mix would give 128.
        {"half-clear white half under opaque black", 0x80FFFFFFu, 0xFF000000u, 128, 0xC0555555u},
        {"nothing with nothing", 0x00123456u, 0x00ABCDEFu, 100, 0x00000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixSeeThroughPixel(c.lower, c.upper, c.weight), c.mixed) << c.what;
}

} // namespace
} // namespace varcanza::test
