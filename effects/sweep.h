#pragma once

#include "effects.h"
#include "frame.h"
#include "int16.h"

namespace varcanza {

// One pass over the rows 0, spacing, 2 * spacing, ... up to the row below the
// grid: row by row, each from the left; or column by column, each from the top.
template <PaneOperations SrcPane, PaneOperations DstPane>
void SweepPass(SrcPane& Src, DstPane& Dst, Int16 spacing, bool ByRows)
{
    if (ByRows) {
        const Int16 lastY = ToInt16(Src.ScaleHeight());
        for (Int16 y; y <= lastY; y += spacing) {
            const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
            for (Int16 x; x <= lastX; ++x)
                CopyPixel(Src, Dst, x, y);
        }
    } else {
        const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
        for (Int16 x; x <= lastX; ++x) {
            const Int16 lastY = ToInt16(Src.ScaleHeight());
            for (Int16 y; y <= lastY; y += spacing)
                CopyPixel(Src, Dst, x, y);
        }
    }
}

template <PaneOperations SrcPane, PaneOperations DstPane>
void SweepReveal(SrcPane& Src, DstPane& Dst, bool ByRows)
{
    InPixelUnits(Src, Dst, [&] { SweepPass(Src, Dst, Int16(1), ByRows); });
}

} // namespace varcanza
