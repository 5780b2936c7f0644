#pragma once

// The demonstration's pace, in pixel steps a second.

#include <cstdint>

namespace varcanza {

// The pace at which the demonstration is shown: pixel steps (calls that set a
// point on the destination pane, on the grid or off it) a second. The window
// plays at this pace and varcanza-render export times its frames by it.
inline constexpr std::int64_t PacedStepsPerSecond = 52'000;

} // namespace varcanza
