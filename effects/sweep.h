#pragma once

#include "effects.h"
#include "frame.h"
#include "int16.h"

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void SweepReveal(SrcPane& Src, DstPane& Dst, bool ByRows)
{
    InPixelUnits(Src, Dst, [&] {
        if (ByRows) {
            const Int16 lastY = ToInt16(Src.ScaleHeight());
            for (Int16 y; y <= lastY; ++y) {
                const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
                for (Int16 x; x <= lastX; ++x)
                    CopyPixel(Src, Dst, x, y);
            }
        } else {
            const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
            for (Int16 x; x <= lastX; ++x) {
                const Int16 lastY = ToInt16(Src.ScaleHeight());
                for (Int16 y; y <= lastY; ++y)
                    CopyPixel(Src, Dst, x, y);
            }
        }
    });
}

} // namespace varcanza
