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

enum class Effect { Sweep, Interlace, Quadrant, Curtain, Split };

struct Case {
    Effect effect;
    std::int32_t w, h;
    std::int16_t passes;
    bool flag; // ByRows or FromSides, where the effect takes one
    ScaleUnit srcUnit, dstUnit;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    static constexpr const char* names[] = {"sweep", "interlace", "quadrant", "curtain", "split"};
    out << names[static_cast<int>(c.effect)] << ' ' << c.w << 'x' << c.h;
    if (c.effect == Effect::Interlace)
        out << " passes " << c.passes;
    if (c.effect == Effect::Sweep || c.effect == Effect::Interlace || c.effect == Effect::Curtain)
        out << (c.flag ? " true" : " false");
    return out << " units " << static_cast<int>(c.srcUnit) << '/' << static_cast<int>(c.dstUnit);
}

EffectRun RunOf(const Case& c)
{
    switch (c.effect) {
    case Effect::Sweep:
        return Sweep(c.flag);
    case Effect::Interlace:
        return Interlace(c.passes, c.flag);
    case Effect::Quadrant:
        return Quadrant();
    case Effect::Curtain:
        return Curtain(c.flag);
    case Effect::Split:
        return Split();
    }
    return {};
}

std::int64_t ExpectedSteps(const Case& c)
{
    const std::int64_t W = c.w, H = c.h;
    switch (c.effect) {
    case Effect::Sweep:
    case Effect::Split:
        return (H + 1) * W;
    case Effect::Interlace: {
        std::int64_t rows = 0;
        for (std::int64_t p = c.passes; p >= 1; --p)
            rows += H / p + 1;
        return rows * W;
    }
    case Effect::Quadrant:
        return W * (H + 2);
    case Effect::Curtain:
        return c.flag ? 2 * (W / 2 + 1) * (H + 1) : 2 * (H / 2 + 1) * (W + 1);
    }
    return -1;
}

// Forwards to a pane in memory and counts the points set on it.
class CountingPane final : public Pane {
public:
    CountingPane(std::int32_t w, std::int32_t h, Colour fill, ScaleUnit unit) : pane_(w, h, fill)
    {
        pane_.SetScaleMode(unit);
    }

    MemoryPane& Memory() { return pane_; }
    std::int64_t Steps() const { return steps_; }

    ScaleUnit ScaleMode() const override { return pane_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit) override { pane_.SetScaleMode(unit); }
    float ScaleWidth() const override { return pane_.ScaleWidth(); }
    float ScaleHeight() const override { return pane_.ScaleHeight(); }
    Hdc hdc() const override { return pane_.hdc(); }
    void PSet(float x, float y, Colour colour) override
    {
        ++steps_;
        pane_.PSet(x, y, colour);
    }

private:
    MemoryPane pane_;
    std::int64_t steps_ = 0;
};

constexpr Colour kBackground = 0x00123456u;
constexpr std::int32_t kMargin = 3;

std::vector<Case> RandomCases(int count)
{
    std::mt19937 random(20261212);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto unit = [&] { return pick(0, 1) ? ScaleUnit::Pixels : ScaleUnit::Twips; };
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        Case c{static_cast<Effect>(i % 5), pick(0, 64), pick(0, 64), static_cast<std::int16_t>(pick(-2, 8)),
               pick(0, 1) == 1, unit(), unit()};
        cases.push_back(c);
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
        CountingPane dst(c.w + kMargin, c.h + kMargin, kBackground, c.dstUnit);

        RunOf(c)(src, dst);

        const bool copies = c.effect != Effect::Interlace || c.passes >= 1;
        for (std::int32_t y = 0; y < c.h + kMargin; ++y)
            for (std::int32_t x = 0; x < c.w + kMargin; ++x) {
                const bool onGrid = x < c.w && y < c.h;
                const Colour want = onGrid && copies ? colourAt(x, y) : kBackground;
                ASSERT_EQ(dst.Memory().Pixel(x, y), want) << "at " << x << "," << y;
            }
        ASSERT_EQ(src.Memory().Pixels(), sourceBefore);
        ASSERT_EQ(src.Steps(), 0);
        ASSERT_EQ(dst.Steps(), ExpectedSteps(c));
        ASSERT_EQ(src.ScaleMode(), c.srcUnit);
        ASSERT_EQ(dst.ScaleMode(), c.dstUnit);
    }
}

} // namespace
} // namespace varcanza::test
