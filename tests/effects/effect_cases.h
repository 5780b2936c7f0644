#pragma once

// Shared by the effects tests: each effect in each of its modes as a callable,
// a recorder of the positions a run visits, and a pane that logs the unit
// switches around a run.

#include "effects.h"
#include "memory_pane.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace varcanza::test {

// An effect with its arguments, as the tests pick them: passes for the
// interlace; ByRows, or FromSides for the curtain, in `flag`.
enum class Effect { Sweep, Interlace, Quadrant, Curtain, Split };

struct Mode {
    Effect effect;
    std::int16_t passes = 0;
    bool flag = false;
};

// An effect in one mode, to be run on any two panes.
struct EffectRun {
    Mode mode;

    template <PaneOperations SrcPane, PaneOperations DstPane>
    void operator()(SrcPane& Src, DstPane& Dst) const
    {
        switch (mode.effect) {
        case Effect::Sweep:
            return SweepReveal(Src, Dst, mode.flag);
        case Effect::Interlace:
            return InterlaceReveal(Src, Dst, mode.passes, mode.flag);
        case Effect::Quadrant:
            return QuadrantReveal(Src, Dst);
        case Effect::Curtain:
            return CurtainReveal(Src, Dst, mode.flag);
        case Effect::Split:
            return SplitReveal(Src, Dst);
        }
    }
};

inline EffectRun RunOf(const Mode& mode) { return {mode}; }
inline EffectRun Sweep(bool byRows) { return {{Effect::Sweep, 0, byRows}}; }
inline EffectRun Interlace(std::int16_t passes, bool byRows) { return {{Effect::Interlace, passes, byRows}}; }
inline EffectRun Quadrant() { return {{Effect::Quadrant}}; }
inline EffectRun Curtain(bool fromSides) { return {{Effect::Curtain, 0, fromSides}}; }
inline EffectRun Split() { return {{Effect::Split}}; }

inline std::string NameOf(const Mode& mode)
{
    static constexpr const char* names[] = {"sweep", "interlace", "quadrant", "curtain", "split"};
    std::string name = names[static_cast<int>(mode.effect)];
    if (mode.effect == Effect::Interlace)
        name += " passes " + std::to_string(mode.passes);
    if (mode.effect == Effect::Sweep || mode.effect == Effect::Interlace || mode.effect == Effect::Curtain)
        name += mode.flag ? " true" : " false";
    return name;
}

// The CopyPixel steps a run makes over a W x H source, as its loops give them:
// a sweep or a split visits rows 0 ... H of W columns; an interlace pass of
// spacing p visits H / p + 1 rows; the quadrants visit row HalfH twice; each
// curtain pass makes two steps a position on a line one longer than the side.
inline std::int64_t ExpectedSteps(const Mode& mode, std::int64_t W, std::int64_t H)
{
    switch (mode.effect) {
    case Effect::Sweep:
    case Effect::Split:
        return (H + 1) * W;
    case Effect::Interlace: {
        std::int64_t rows = 0;
        for (std::int64_t p = mode.passes; p >= 1; --p)
            rows += H / p + 1;
        return rows * W;
    }
    case Effect::Quadrant:
        return W * (H + 2);
    case Effect::Curtain:
        return mode.flag ? 2 * (W / 2 + 1) * (H + 1) : 2 * (H / 2 + 1) * (W + 1);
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

} // namespace varcanza::test
