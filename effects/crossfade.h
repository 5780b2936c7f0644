#pragma once

// CrossfadeReveal: every pixel together. Played a step at a time it visits
// each pixel once, rows from the top, each from the left; its reveal map
// starts every pixel at step 0 and fades them over the whole run (see
// EffectInfo::fades).

#include "frame.h"
#include "int16.h"
#include "pane.h"

#include <cstdint>

namespace varcanza {

template <PaneOperations SrcPane, PaneOperations DstPane>
void CrossfadeReveal(SrcPane& Src, DstPane& Dst)
{
    InPixelUnits(Src, Dst, [&] {
        const std::int32_t W = ToInt32(Src.ScaleWidth());
        const std::int32_t H = ToInt32(Src.ScaleHeight());
        for (std::int32_t y = 0; y < H; ++y)
            for (std::int32_t x = 0; x < W; ++x)
                CopyPixel(Src, Dst, x, y);
    });
}

} // namespace varcanza
