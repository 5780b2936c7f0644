// The compositing step: at softness 0 exactly the reveal map thresholded at
// the frame's step; soft, a ramp of the asked width behind the reveal's front.

#include "composite.h"
#include "effect_cases.h"

#include <gtest/gtest.h>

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
                        ASSERT_EQ(p.out[i], map.ShownAfter(x, y, k) ? p.upper[i] : p.lower[i]) << x << ',' << y;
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

} // namespace
} // namespace varcanza::test
