#pragma once

// CurtainReveal: two bands closing on the middle, from the left and right
// edges or from the top and bottom.

#include "frame.h"
#include "int16.h"
#include "pane.h"

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void CurtainReveal(SrcPane& Src, DstPane& Dst, bool FromSides)
{
    InPixelUnits(Src, Dst, [&] {
        const std::int32_t HalfW = ToInt32(Src.ScaleWidth()) / 2;
        const Int16 HalfH = ToInt16(ToInt32(Src.ScaleHeight()) / 2);

        if (FromSides) {
            // Column i of the left band beside its mirror column 2 * HalfW - i,
            // each from the row below the grid up to the top.
            for (Int16 i{0}, lastI = ToInt16(HalfW); i <= lastI; ++i) {
                const Int16 m = ToInt16(HalfW - i);
                for (Int16 y = ToInt16(Src.ScaleHeight()); y >= 0; --y) {
                    CopyPixel(Src, Dst, i, y);
                    CopyPixel(Src, Dst, HalfW + m, y);
                }
            }
        } else {
            // Row y of the upper band beside its mirror row 2 * HalfH - y,
            // each from the column right of the grid to the left edge.
            for (Int16 y{0}; y <= HalfH; ++y) {
                for (Int16 x = ToInt16(Src.ScaleWidth()); x >= 0; --x) {
                    CopyPixel(Src, Dst, x, y);
                    CopyPixel(Src, Dst, x, HalfH + (HalfH - y));
                }
            }
        }
    });
}

} // namespace varcanza
