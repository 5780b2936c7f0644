#pragma once

#include "effects.h"

#include <functional>
#include <vector>

namespace varcanza {

// One run of the demonstration: an effect with its arguments, from Src onto Dst.
using RevealRun = std::function<void(Pane& Src, Pane& Dst)>;

// The runs that Start plays, in order; both pictures are loaded again after each.
std::vector<RevealRun> DemonstrationRuns();

} // namespace varcanza
