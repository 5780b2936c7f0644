// Every effect over many random sizes and arguments, each checked as a whole:
// the destination ends up showing the source on the source's grid and nothing
// else changes, the number of pixel steps is what the scan's shape gives, and
// both panes are back in the units they started in.

#include "effect_cases.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace varcanza::test {
namespace {

struct Case {
    Mode mode;
    std::int32_t w, h;
    ScaleUnit srcUnit, dstUnit;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << NameOf(c.mode) << ' ' << c.w << 'x' << c.h << " units " << static_cast<int>(c.srcUnit) << '/'
               << static_cast<int>(c.dstUnit);
}

// Forwards to a pane in memory and counts the points set on it.
class CountingPane final {
public:
    CountingPane(std::int32_t w, std::int32_t h, Colour fill, ScaleUnit unit) : pane_(w, h, fill)
    {
        pane_.SetScaleMode(unit);
    }

    MemoryPane& Memory() { return pane_; }
    std::int64_t Steps() const { return steps_; }

    ScaleUnit ScaleMode() const { return pane_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit) { pane_.SetScaleMode(unit); }
    float ScaleWidth() const { return pane_.ScaleWidth(); }
    float ScaleHeight() const { return pane_.ScaleHeight(); }
    Hdc hdc() const { return pane_.hdc(); }
    void PSet(float x, float y, Colour colour)
    {
        ++steps_;
        pane_.PSet(x, y, colour);
    }

private:
    MemoryPane pane_;
    std::int64_t steps_ = 0;
};

constexpr Colour kDestinationBackground = 0x00123456u;
constexpr std::int32_t kMargin = 3;

std::vector<Case> RandomCases(int count)
{
    std::mt19937 random(20261212);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto unit = [&] { return pick(0, 1) ? ScaleUnit::Pixels : ScaleUnit::Twips; };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const auto effect = static_cast<Effect>(i % 5);
        const std::int32_t w = pick(0, 64), h = pick(0, 64);
        const auto passes = static_cast<std::int16_t>(pick(-2, 8));
        const bool flag = pick(0, 1) == 1;
        cases.push_back({{effect, passes, flag}, w, h, unit(), unit()});
    }
    return cases;
}

TEST(Properties, EveryEffectOverRandomSizesAndArguments)
{
    for (const Case& c : RandomCases(3000)) {
        SCOPED_TRACE(testing::Message() << "case: " << c);

        CountingPane src(c.w, c.h, 0, c.srcUnit);
        // Every pixel differs and uses all three bytes; (0, 0) is white.
        const auto colourAt = [](std::int32_t x, std::int32_t y) {
            return 0x00FFFFFFu ^ static_cast<Colour>(y << 16 | x << 8 | (x ^ y));
        };
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x)
                src.Memory().SetPixel(x, y, colourAt(x, y));
        const auto sourceBefore = src.Memory().Pixels();
        // Larger than the source, so that a write off the source's grid would show.
        CountingPane dst(c.w + kMargin, c.h + kMargin, kDestinationBackground, c.dstUnit);

        RunOf(c.mode)(src, dst);

        const bool copies = c.mode.effect != Effect::Interlace || c.mode.passes >= 1;
        for (std::int32_t y = 0; y < c.h + kMargin; ++y)
            for (std::int32_t x = 0; x < c.w + kMargin; ++x) {
                const bool onGrid = x < c.w && y < c.h;
                const Colour want = onGrid && copies ? colourAt(x, y) : kDestinationBackground;
                ASSERT_EQ(dst.Memory().Pixel(x, y), want) << "at " << x << "," << y;
            }
        ASSERT_EQ(src.Memory().Pixels(), sourceBefore);
        ASSERT_EQ(src.Steps(), 0);
        ASSERT_EQ(dst.Steps(), ExpectedSteps(c.mode, c.w, c.h));
        ASSERT_EQ(src.ScaleMode(), c.srcUnit);
        ASSERT_EQ(dst.ScaleMode(), c.dstUnit);
    }
}

} // namespace
} // namespace varcanza::test
