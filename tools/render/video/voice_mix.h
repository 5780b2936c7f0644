#pragma once

// The voices of a show, spoken over its music, the music lowered under them.
// Part of the video module.

#include "audio_source.h"
#include "ducker.h"
#include "video_module_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varcanza::render {

// Voices, each heard from its start to its own end (they may overlap), read
// a few thousand samples at a time while they are heard. Their sum is added
// to the music, which a Ducker lowers while they are heard; the result is
// kept within full scale.
class VoiceMix {
public:
    // voices: as the video's settings give them; the show lasts `length`
    // samples at `rate`, of `channels` planar float channels. Reads each
    // voice through once to measure it; throws AudioError "--voice 'FILE':
    // CAUSE" for one that cannot be read or runs past the show's end.
    // `gains`: each voice's (linear; empty: 1 for all). `clamped`: the
    // result kept within full scale (not so for measuring it).
    VoiceMix(const VarcanzaVoice* voices, int count, double duckDb, int rate, int channels, std::int64_t length,
             std::vector<float> gains = {}, bool clamped = true);

    // The show's samples from `at` to `at + count` in `planes` (the music,
    // or silence): the music lowered under the voices, and the voices
    // added. Calls follow one another through the show without gaps.
    void MixInto(float* const* planes, std::int64_t at, int count);

private:
    struct Voice {
        std::string path;
        std::int64_t first = 0, end = 0; // the show's samples it is heard over
        std::unique_ptr<AudioSource> source;
    };
    std::unique_ptr<AudioSource> Open(const std::string& path) const;

    std::vector<Voice> voices_;
    std::vector<float> gains_;
    bool clamped_;
    Ducker ducker_;
    int rate_;
    int channels_;
    std::vector<std::vector<float>> spoken_; // the voices' sum over a block, one a channel
    std::vector<float> read_;                // a voice's samples as read, interleaved
};

} // namespace varcanza::render
