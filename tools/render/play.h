#pragma once

#include "effects.h"
#include "options.h"

namespace varcanza::render {

// Runs the one effect chosen, with its arguments. The demonstration is a
// sequence of effects, not one, and runs nothing here.
template <PaneOperations P>
void PlayEffect(const EffectChoice& options, P& Src, P& Dst)
{
    switch (options.effect) {
    case Effect::Sweep:
        return SweepReveal(Src, Dst, options.byRows);
    case Effect::Interlace:
        return InterlaceReveal(Src, Dst, options.passes, options.byRows);
    case Effect::Quadrant:
        return QuadrantReveal(Src, Dst);
    case Effect::Curtain:
        return CurtainReveal(Src, Dst, options.fromSides);
    case Effect::Split:
        return SplitReveal(Src, Dst);
    case Effect::Demo:
        break;
    }
}

} // namespace varcanza::render
