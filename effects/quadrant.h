#pragma once

// QuadrantReveal: upper left, upper right, lower left, lower right, by rows
// and by columns in turn.

#include "frame.h"
#include "int16.h"
#include "pane.h"

namespace varcanza {

// The column counter x is 32-bit and unchecked; the row counter y is a checked 16-bit.
template <PaneOperations SrcPane, PaneOperations DstPane>
void QuadrantReveal(SrcPane& Src, DstPane& Dst)
{
    InPixelUnits(Src, Dst, [&] {
        const std::int32_t HalfW = ToInt32(Src.ScaleWidth()) / 2;
        const Int16 W = ToInt16(Src.ScaleWidth());
        const std::int32_t HalfH = ToInt32(Src.ScaleHeight()) / 2;
        const Int16 H = ToInt16(Src.ScaleHeight());
        const std::int32_t lastX = W - Int16(1);

        // Upper left, row by row.
        for (Int16 y{0}, lastY = ToInt16(HalfH); y <= lastY; ++y)
            for (std::int32_t x = 0; x <= HalfW - 1; ++x)
                CopyPixel(Src, Dst, x, y);

        // Upper right, column by column.
        for (std::int32_t x = HalfW; x <= lastX; ++x)
            for (Int16 y{0}, lastY = ToInt16(HalfH); y <= lastY; ++y)
                CopyPixel(Src, Dst, x, y);

        // Lower left, column by column.
        for (std::int32_t x = 0; x <= HalfW - 1; ++x)
            for (Int16 y = ToInt16(HalfH); y <= H; ++y)
                CopyPixel(Src, Dst, x, y);

        // Lower right, row by row.
        for (Int16 y = ToInt16(HalfH); y <= H; ++y)
            for (std::int32_t x = HalfW; x <= lastX; ++x)
                CopyPixel(Src, Dst, x, y);
    });
}

} // namespace varcanza
