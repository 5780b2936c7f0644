#pragma once

// DissolveReveal: every pixel once, in a random order that a seed fixes and
// that is the same on every machine.

#include "frame.h"
#include "int16.h"
#include "pane.h"

#include <cstdint>
#include <vector>

namespace varcanza {

// The pixels 0 ... count - 1 (row by row) shuffled by a generator seeded with
// `seed`: the C++ standard fixes mt19937's sequence, and the draws below it
// are this program's own, so one seed gives one order everywhere.
std::vector<std::uint32_t> DissolveOrder(std::uint32_t count, std::uint32_t seed);

template <PaneOperations SrcPane, PaneOperations DstPane>
void DissolveReveal(SrcPane& Src, DstPane& Dst, std::int32_t seed)
{
    InPixelUnits(Src, Dst, [&] {
        const std::int64_t W = ToInt32(Src.ScaleWidth());
        const std::int64_t H = ToInt32(Src.ScaleHeight());
        if (W <= 0 || H <= 0)
            return;
        // Every pixel is numbered in 32 bits.
        if (W * H > std::int64_t{UINT32_MAX})
            throw Overflow();
        for (const std::uint32_t pixel : DissolveOrder(static_cast<std::uint32_t>(W * H), static_cast<std::uint32_t>(seed)))
            CopyPixel(Src, Dst, static_cast<std::int32_t>(pixel % W), static_cast<std::int32_t>(pixel / W));
    });
}

} // namespace varcanza
