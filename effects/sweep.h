#pragma once

// SweepReveal: rows from the top, each from the left; or columns from the
// left, each from the top.

#include "frame.h"
#include "int16.h"
#include "pane.h"

namespace varcanza {

// One pass over the rows 0, spacing, 2 * spacing, ... up to the row below the
// grid: row by row, each from the left; or column by column, each from the top.
template <PaneOperations SrcPane, PaneOperations DstPane>
void SweepPass(SrcPane& Src, DstPane& Dst, Int16 spacing, bool ByRows)
{
    if (ByRows) {
        const Int16 lastY = ToInt16(Src.ScaleHeight());
        for (Int16 y{0}; y <= lastY; y += spacing) {
            const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
            for (Int16 x{0}; x <= lastX; ++x)
                CopyPixel(Src, Dst, x, y);
        }
    } else {
        const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
        for (Int16 x{0}; x <= lastX; ++x) {
            const Int16 lastY = ToInt16(Src.ScaleHeight());
            for (Int16 y{0}; y <= lastY; y += spacing)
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
