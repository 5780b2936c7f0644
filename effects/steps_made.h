#pragma once

// The steps a reveal shows at a moment of its run: the one rule that the
// export, the slideshow, the frei0r transitions and the page all follow.

#include "easing.h"

#include <cmath>
#include <cstdint>

namespace varcanza {

// The steps of a run of `steps` made at share `share` of its time (0 to 1;
// outside, clamped), its pace shaped by `easing`: floor(steps * Ease(share)).
// A step shows once its moment has come and never before, so share 0 shows
// none and share 1 all. The product is taken to within a millionth of a step:
// a share that is exact in whole numbers or decimals (frame 13 of 29, a tenth
// squared) is not lost to binary, and no true value is closer than that to the
// next step for runs of up to a million frames.
constexpr double StepTolerance = 1e-6;

inline std::int64_t StepsMade(Easing easing, double share, std::int64_t steps)
{
    if (steps <= 0)
        return 0;
    const double made = std::floor(Ease(easing, share) * static_cast<double>(steps) + StepTolerance);
    return made <= 0.0 ? 0 : made >= static_cast<double>(steps) ? steps : static_cast<std::int64_t>(made);
}

} // namespace varcanza
