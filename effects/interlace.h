#pragma once

#include "effects.h"
#include "frame.h"
#include "int16.h"
#include "sweep.h"

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void InterlaceReveal(SrcPane& Src, DstPane& Dst, std::int16_t Passes, bool ByRows)
{
    InPixelUnits(Src, Dst, [&] {
        for (Int16 p(Passes); p >= 1; --p)
            SweepPass(Src, Dst, p, ByRows);
    });
}

} // namespace varcanza
