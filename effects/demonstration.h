#pragma once

#include "effects.h"

#include <array>

namespace varcanza {

// One run of the demonstration: an effect with its arguments, from Src onto Dst.
template <class P>
using RevealRun = void (*)(P& Src, P& Dst);

// The runs that Start plays, in order; both pictures are loaded again after each.
template <class P>
constexpr std::array<RevealRun<P>, 7> DemonstrationRuns()
{
    return {
        [](P& Src, P& Dst) { CurtainReveal(Src, Dst, true); },
        [](P& Src, P& Dst) { CurtainReveal(Src, Dst, false); },
        [](P& Src, P& Dst) { QuadrantReveal(Src, Dst); },
        [](P& Src, P& Dst) { InterlaceReveal(Src, Dst, 5, true); },
        [](P& Src, P& Dst) { InterlaceReveal(Src, Dst, 5, false); },
        [](P& Src, P& Dst) { SweepReveal(Src, Dst, true); },
        [](P& Src, P& Dst) { SweepReveal(Src, Dst, false); },
    };
}

} // namespace varcanza
