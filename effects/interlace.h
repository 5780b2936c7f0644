#pragma once

// InterlaceReveal: a sweep over every Passes-th row, then every
// (Passes - 1)-th, ... down to every row; row by row, or column by column.

#include "frame.h"
#include "int16.h"
#include "pane.h"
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
