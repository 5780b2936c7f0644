#pragma once

// The reveal effects and what they work on. Every effect repaints Dst with
// Src's picture, one CopyPixel at a time, in a scan order of its own; Src and
// Dst are switched to pixel units for the scan and set back afterwards.
//
//   pane.h       colours, the pixel read, the pane operations, SurfacePane, CopyPixel
//   int16.h      the checked 16-bit integer of the scans and Overflow
//   frame.h      pixel units around a scan
//   sweep.h interlace.h quadrant.h curtain.h split.h dissolve.h crossfade.h   one effect each

#include "crossfade.h"
#include "curtain.h"
#include "dissolve.h"
#include "frame.h"
#include "int16.h"
#include "interlace.h"
#include "pane.h"
#include "quadrant.h"
#include "split.h"
#include "sweep.h"
