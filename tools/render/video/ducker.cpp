/*
 * Steps the music's decibel gain once a sample: down while the voice was heard within the hold, up
 * otherwise.
 */
#include "ducker.h"

#include <algorithm>
#include <cmath>

namespace varcanza::render {

// sinceHeard_ starts at hold_, so the music begins at full gain until a loud sample comes.
Ducker::Ducker(int rate, double depthDb)
    : hold_(std::llround(HoldSeconds * rate)), sinceHeard_(hold_), depthDb_(depthDb),
      attackStep_(depthDb / (AttackSeconds * rate)), releaseStep_(depthDb / (ReleaseSeconds * rate))
{
}

float Ducker::Next(float level)
{
    sinceHeard_ = level > Threshold ? 0 : std::min(sinceHeard_ + 1, hold_);
    const double before = gainDb_;
    gainDb_ = sinceHeard_ < hold_ ? std::max(-depthDb_, gainDb_ - attackStep_) : std::min(0.0, gainDb_ + releaseStep_);
    if (gainDb_ != before)
        gain_ = static_cast<float>(std::pow(10.0, gainDb_ / 20.0));
    return gain_;
}

} // namespace varcanza::render
