#pragma once

// varcanza-render trace: every position an effect's pixel copy visits, in
// order, one "x y" a line on standard output.

#include "catalogue.h"

#include <cstdint>

namespace varcanza::render {

// trace: an effect's pixel order at a size.
struct TraceOptions {
    EffectSettings effect;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Plays the effect over panes of the size, writing each position as it is
// visited. Returns the exit status: 0, or 1 (after a line on stderr) when
// the run overflows its counters, the positions before it written.
int RunTrace(const TraceOptions& options);

} // namespace varcanza::render
