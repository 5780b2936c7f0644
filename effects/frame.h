#pragma once

// InPixelUnits: a scan run with both panes in pixel units.

#include "pane.h"

namespace varcanza {

// Runs a scan with both panes in pixel units and gives them back their own
// settings afterwards. A scan that throws leaves the panes as they are.
template <PaneOperations SrcPane, PaneOperations DstPane, class Scan>
void InPixelUnits(SrcPane& Src, DstPane& Dst, Scan&& scan)
{
    const ScaleUnit srcMode = Src.ScaleMode();
    const ScaleUnit dstMode = Dst.ScaleMode();
    Src.SetScaleMode(ScaleUnit::Pixels);
    Dst.SetScaleMode(ScaleUnit::Pixels);

    scan();

    Src.SetScaleMode(srcMode);
    Dst.SetScaleMode(dstMode);
}

} // namespace varcanza
