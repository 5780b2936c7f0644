#pragma once

// Shared by the effects tests: each effect in each of its modes as a callable,
// the steps each takes, a recorder of the positions a run visits, a pane that
// logs the unit switches around a run, and the one check of a whole run.

#include "catalogue.h"
#include "memory_pane.h"
#include "reveal_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varcanza::test {

// An effect with its options, run as every front end runs it: through the
// catalogue. Only the dispatch is shared with the program; the orders and
// step counts below are the tests' own.
struct EffectRun {
    EffectSettings effect;

    template <PaneOperations SrcPane, PaneOperations DstPane>
    void operator()(SrcPane& Src, DstPane& Dst) const
    {
        PlayEffect(effect, Src, Dst);
    }
};

// An effect with options set by name; an option the catalogue refuses is a
// mistake in the test, not a case.
inline EffectSettings With(EffectId id, std::initializer_list<std::pair<std::string_view, std::int32_t>> options = {})
{
    EffectSettings settings(id);
    for (const auto& [name, value] : options) {
        if (settings.Set(name, value))
            throw std::invalid_argument("the tests ask for an option the catalogue refuses: " + std::string(name));
    }
    return settings;
}

inline EffectRun Sweep(bool byRows) { return {With(EffectId::Sweep, {{"by-rows", byRows}})}; }
inline EffectRun Interlace(std::int16_t passes, bool byRows)
{
    return {With(EffectId::Interlace, {{"passes", passes}, {"by-rows", byRows}})};
}
inline EffectRun Quadrant() { return {With(EffectId::Quadrant)}; }
inline EffectRun Curtain(bool fromSides) { return {With(EffectId::Curtain, {{"from-sides", fromSides}})}; }
inline EffectRun Split() { return {With(EffectId::Split)}; }
inline EffectRun Dissolve(std::int32_t seed) { return {With(EffectId::Dissolve, {{"seed", seed}})}; }
inline EffectRun Crossfade() { return {With(EffectId::Crossfade)}; }

inline std::string NameOf(const EffectRun& run) { return run.effect.Describe(); }

// The CopyPixel steps a run makes over a W x H source, as its loops give them:
// a sweep or a split visits rows 0 ... H of W columns; an interlace pass of
// spacing p visits H / p + 1 rows; the quadrants visit row HalfH twice; each
// curtain pass makes two steps a position on a line one longer than the side;
// a dissolve or a crossfade visits each pixel of the grid once.
inline std::int64_t ExpectedSteps(const EffectRun& run, std::int64_t W, std::int64_t H)
{
    switch (run.effect.Id()) {
    case EffectId::Sweep:
    case EffectId::Split:
        return (H + 1) * W;
    case EffectId::Interlace: {
        std::int64_t rows = 0;
        for (std::int64_t p = *run.effect.Value("passes"); p >= 1; --p)
            rows += H / p + 1;
        return rows * W;
    }
    case EffectId::Quadrant:
        return W * (H + 2);
    case EffectId::Curtain:
        return *run.effect.Value("from-sides") != 0 ? 2 * (W / 2 + 1) * (H + 1) : 2 * (H / 2 + 1) * (W + 1);
    case EffectId::Dissolve:
    case EffectId::Crossfade:
        return W * H;
    }
    return -1;
}

struct NamedRun {
    std::string name;
    EffectRun run;
};

// Every effect in the modes the program can call it with.
inline std::vector<NamedRun> AllRuns()
{
    return {
        {"SweepRows", Sweep(true)},
        {"SweepColumns", Sweep(false)},
        {"Interlace1Rows", Interlace(1, true)},
        {"Interlace3Columns", Interlace(3, false)},
        {"Interlace5Rows", Interlace(5, true)},
        {"Interlace5Columns", Interlace(5, false)},
        {"Quadrant", Quadrant()},
        {"CurtainSides", Curtain(true)},
        {"CurtainRows", Curtain(false)},
        {"Split", Split()},
        {"Dissolve0", Dissolve(0)},
        {"Dissolve7", Dissolve(7)},
        {"Crossfade", Crossfade()},
    };
}

struct Visit {
    std::int32_t x;
    std::int32_t y;
};

// Every position a run hands to the destination, in order, with a source of
// w x h and a destination of dstW x dstH.
inline std::vector<Visit> Trace(const EffectRun& run, std::int32_t w, std::int32_t h, std::int32_t dstW, std::int32_t dstH)
{
    std::vector<Visit> visits;
    TracePane src(w, h);
    TracePane dst(dstW, dstH, [&](std::int32_t x, std::int32_t y) { visits.push_back({x, y}); });
    run(src, dst);
    return visits;
}

inline std::vector<Visit> Trace(const EffectRun& run, std::int32_t w, std::int32_t h)
{
    return Trace(run, w, h, w, h);
}

// "0,0 1,0 0,3*": positions off the w x h grid carry a '*'.
inline std::string Format(const std::vector<Visit>& visits, std::int32_t w, std::int32_t h)
{
    std::string out;
    for (const Visit& v : visits) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(v.x) + ',' + std::to_string(v.y);
        if (v.x < 0 || v.x >= w || v.y < 0 || v.y >= h)
            out += '*';
    }
    return out;
}

// An expected order as written in a table: '/' only separates phases or passes
// for the reader and is dropped, spaces are collapsed.
inline std::string Normalise(const std::string& expected)
{
    std::istringstream in(expected);
    std::string token, out;
    while (in >> token) {
        if (token == "/")
            continue;
        if (!out.empty())
            out += ' ';
        out += token;
    }
    return out;
}

// A size-only pane that logs, into a log shared by source and destination,
// every unit switch ("S3", "D1": tag and unit code) and the pixel writes: one
// '.' for a stretch of writes made with both panes in pixels, a '!' for each
// write made otherwise, and "S-write" for a write to the source.
class SpyPane final {
public:
    SpyPane(char tag, std::int32_t w, std::int32_t h, std::string& log) : tag_(tag), log_(log), pane_(w, h) {}

    void WatchPeer(const SpyPane& peer) { peer_ = &peer; }
    std::int64_t Writes() const { return writes_; }

    ScaleUnit ScaleMode() const { return pane_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit)
    {
        if (!log_.empty())
            log_ += ' ';
        log_ += tag_;
        log_ += std::to_string(static_cast<int>(unit));
        pane_.SetScaleMode(unit);
    }
    float ScaleWidth() const { return pane_.ScaleWidth(); }
    float ScaleHeight() const { return pane_.ScaleHeight(); }
    Hdc hdc() const { return pane_.hdc(); }
    void PSet(float, float, Colour)
    {
        ++writes_;
        if (tag_ == 'S')
            log_ += " S-write";
        else if (ScaleMode() != ScaleUnit::Pixels || !peer_ || peer_->ScaleMode() != ScaleUnit::Pixels)
            log_ += " !";
        else if (log_.empty() || log_.back() != '.')
            log_ += " .";
    }

private:
    char tag_;
    std::string& log_;
    TracePane pane_;
    const SpyPane* peer_ = nullptr;
    std::int64_t writes_ = 0;
};

// Forwards to a pane in memory in the given units and counts the points set
// on it; given a limit, it takes that many and then stops the run by
// throwing StepLimit: the pane as it is after exactly that many steps.
class CountingPane final {
public:
    struct StepLimit {};

    CountingPane(std::int32_t w, std::int32_t h, Colour fill, ScaleUnit unit = ScaleUnit::Pixels,
                 std::optional<std::int64_t> limit = std::nullopt)
        : pane_(w, h, fill), limit_(limit)
    {
        pane_.SetScaleMode(unit);
    }

    MemoryPane& Memory() { return pane_; }
    const MemoryPane& Memory() const { return pane_; }
    std::int64_t Steps() const { return steps_; }

    ScaleUnit ScaleMode() const { return pane_.ScaleMode(); }
    void SetScaleMode(ScaleUnit unit) { pane_.SetScaleMode(unit); }
    float ScaleWidth() const { return pane_.ScaleWidth(); }
    float ScaleHeight() const { return pane_.ScaleHeight(); }
    Hdc hdc() const { return pane_.hdc(); }
    void PSet(float x, float y, Colour colour)
    {
        if (steps_ == limit_)
            throw StepLimit{};
        ++steps_;
        pane_.PSet(x, y, colour);
    }

private:
    MemoryPane pane_;
    std::optional<std::int64_t> limit_;
    std::int64_t steps_ = 0;
};

// "0x123456"
inline std::string Hex(Colour colour)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(6) << std::setfill('0') << colour;
    return out.str();
}

// What a whole run must do, whatever the effect, size and units: the
// destination ends up showing the source on the source's grid (nothing, for
// an interlace of no pass) and its own picture beyond it; the source is
// neither written nor changed; the destination takes the steps the scan's
// shape gives; both panes are back in their units; and a second run, without
// reloading the destination, changes nothing.
inline ::testing::AssertionResult RevealsTheSource(const EffectRun& run, std::int32_t w, std::int32_t h,
                                                   ScaleUnit srcUnit = ScaleUnit::Pixels,
                                                   ScaleUnit dstUnit = ScaleUnit::Pixels)
{
    // Every pixel differs and uses all three bytes; (0, 0) is white, the
    // colour whose low bytes match the invalid colour.
    const auto sourceAt = [](std::int32_t x, std::int32_t y) {
        return 0x00FFFFFFu ^ static_cast<Colour>(y << 16 | x << 8 | (x ^ y));
    };
    constexpr Colour background = 0x00123456u;
    // Larger than the source, and by a different amount each way, so that a
    // write off the source's grid or across it would show.
    constexpr std::int32_t marginX = 2, marginY = 3;

    CountingPane src(w, h, 0, srcUnit);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            src.Memory().SetPixel(x, y, sourceAt(x, y));
    const auto sourceBefore = src.Memory().Pixels();
    CountingPane dst(w + marginX, h + marginY, background, dstUnit);
    const auto fail = [&] {
        return ::testing::AssertionFailure() << NameOf(run) << ' ' << w << 'x' << h << " units "
                                             << static_cast<int>(srcUnit) << '/' << static_cast<int>(dstUnit) << ": ";
    };

    run(src, dst);

    const bool copies = run.effect.Id() != EffectId::Interlace || *run.effect.Value("passes") >= 1;
    for (std::int32_t y = 0; y < h + marginY; ++y)
        for (std::int32_t x = 0; x < w + marginX; ++x) {
            const Colour want = x < w && y < h && copies ? sourceAt(x, y) : background;
            if (dst.Memory().Pixel(x, y) != want)
                return fail() << "the destination at " << x << ',' << y << " is " << Hex(dst.Memory().Pixel(x, y))
                              << ", not " << Hex(want);
        }
    if (src.Memory().Pixels() != sourceBefore || src.Steps() != 0)
        return fail() << "the source was written";
    if (dst.Steps() != ExpectedSteps(run, w, h))
        return fail() << dst.Steps() << " steps, not " << ExpectedSteps(run, w, h);
    if (src.ScaleMode() != srcUnit || dst.ScaleMode() != dstUnit)
        return fail() << "the units were left at " << static_cast<int>(src.ScaleMode()) << '/'
                      << static_cast<int>(dst.ScaleMode());

    const auto afterFirst = dst.Memory().Pixels();
    run(src, dst);
    if (dst.Memory().Pixels() != afterFirst)
        return fail() << "a second run changed the destination";
    return ::testing::AssertionSuccess();
}

// The step at which `map` first copies pixel (x, y), or RevealMap::Never.
inline std::uint32_t FirstStep(const RevealMap& map, std::int32_t x, std::int32_t y)
{
    return map.FirstSteps()[static_cast<std::size_t>(y) * static_cast<std::size_t>(map.Width()) + static_cast<std::size_t>(x)];
}

} // namespace varcanza::test
