/*
 * Lists the seven demonstration runs in play order: curtain both ways, quadrant, interlace at 5
 * both ways, and sweep both ways, each taking Src onto Dst.
 */
#include "demonstration.h"

namespace varcanza {

std::vector<RevealRun> DemonstrationRuns()
{
    return {
        [](Pane& Src, Pane& Dst) { CurtainReveal(Src, Dst, true); },
        [](Pane& Src, Pane& Dst) { CurtainReveal(Src, Dst, false); },
        [](Pane& Src, Pane& Dst) { QuadrantReveal(Src, Dst); },
        [](Pane& Src, Pane& Dst) { InterlaceReveal(Src, Dst, 5, true); },
        [](Pane& Src, Pane& Dst) { InterlaceReveal(Src, Dst, 5, false); },
        [](Pane& Src, Pane& Dst) { SweepReveal(Src, Dst, true); },
        [](Pane& Src, Pane& Dst) { SweepReveal(Src, Dst, false); },
    };
}

} // namespace varcanza
