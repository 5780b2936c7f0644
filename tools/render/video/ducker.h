#pragma once

// Ducker: how far the music is lowered under a voice, sample by sample.
// Part of the video module.

#include <cstdint>

namespace varcanza::render {

// Follows a voice's level and gives the music's gain at each sample: the
// voice is heard while its level has passed Threshold within the last
// HoldSeconds (so that the pauses between words do not let the music rise,
// while a silence in the voice does); while it is heard the music falls,
// in a straight line in decibels, by `depthDb` over AttackSeconds, and
// once it is no longer heard rises back over ReleaseSeconds.
class Ducker {
public:
    static constexpr float Threshold = 0.01f; // -40 dB of full scale
    static constexpr double HoldSeconds = 0.2;
    static constexpr double AttackSeconds = 0.1;
    static constexpr double ReleaseSeconds = 0.5;

    Ducker(int rate, double depthDb);

    // The music's gain at the next sample, whose voice level (the largest
    // magnitude of its channels) is `level`.
    float Next(float level);

private:
    std::int64_t hold_;
    std::int64_t sinceHeard_;
    double depthDb_;
    double attackStep_, releaseStep_; // decibels a sample
    double gainDb_ = 0;               // from 0 down to -depthDb_
    float gain_ = 1;
};

} // namespace varcanza::render
