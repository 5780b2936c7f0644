#pragma once

// SplitReveal: the left half downward, then the right half upward.

#include "frame.h"
#include "int16.h"
#include "pane.h"

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void SplitReveal(SrcPane& Src, DstPane& Dst)
{
    InPixelUnits(Src, Dst, [&] {
        const std::int32_t HalfW = ToInt32(Src.ScaleWidth()) / 2;
        const float H = Src.ScaleHeight();

        // The left part, downward.
        for (Int16 y{0}, lastY = ToInt16(H); y <= lastY; ++y)
            for (Int16 x{0}, lastX = ToInt16(HalfW - 1); x <= lastX; ++x)
                CopyPixel(Src, Dst, x, y);

        // The right part, upward.
        for (Int16 y = ToInt16(H); y >= 0; --y) {
            const Int16 lastX = ToInt16(Src.ScaleWidth() - 1);
            for (Int16 x = ToInt16(HalfW); x <= lastX; ++x)
                CopyPixel(Src, Dst, x, y);
        }
    });
}

} // namespace varcanza
