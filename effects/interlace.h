#pragma once

#include "effects.h"
#include "frame.h"
#include "int16.h"

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void InterlaceReveal(SrcPane& Src, DstPane& Dst, std::int16_t Passes, bool ByRows)
{
    InPixelUnits(Src, Dst, [&] {
        for (Int16 p(Passes); p >= 1; --p) {
            if (ByRows) {
                const Int16 lastY = ToInt16(Src.ScaleHeight());
                for (Int16 y; y <= lastY; y += p) {
                    const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
                    for (Int16 x; x <= lastX; ++x)
                        CopyPixel(Src, Dst, x, y);
                }
            } else {
                const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
                for (Int16 x; x <= lastX; ++x) {
                    const Int16 lastY = ToInt16(Src.ScaleHeight());
                    for (Int16 y; y <= lastY; y += p)
                        CopyPixel(Src, Dst, x, y);
                }
            }
        }
    });
}

} // namespace varcanza
