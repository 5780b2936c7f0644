#pragma once

// The gains that bring a show's sound to a loudness (EBU R128, measured by
// libebur128). Part of the video module.

#include "show_sound.h"
#include "video_module_api.h"

#include <cstdint>
#include <vector>

namespace varcanza::render {

// What brings a show's sound to its loudness: a gain (linear) for each of
// its music's tracks and each of its voices.
struct LoudnessGains {
    std::vector<float> tracks;
    std::vector<float> voices;
};

// Each track of `plan` (the first from its start) and each voice is measured
// alone and brought to `target` LUFS, so that a quiet song and a loud one,
// and the voices, sound alike; then the show's whole mix as it will be heard
// (`length` samples at `rate` in stereo: the music crossfaded and faded, the
// voices over it, the music ducked by `duckDb` under them) is measured once
// and every gain moved by one amount to bring it to `target`, or less where
// its true peak would pass `ceiling` dBTP. A silent track or voice keeps its
// gain. Throws AudioError as ShowSound and VoiceMix do.
LoudnessGains MatchLoudness(const SoundPlan& plan, const VarcanzaVoice* voices, int voiceCount, double duckDb,
                            int rate, std::int64_t length, double target, double ceiling);

// The integrated loudness (LUFS) and the true peak (dBTP, of the louder
// channel) of `frames` stereo samples, interleaved; -inf for silence. For
// the tests and the benchmark as much as for MatchLoudness.
struct Loudness {
    double integrated = 0;
    double truePeak = 0;
};
Loudness MeasureLoudness(const float* interleaved, std::int64_t frames, int rate);

} // namespace varcanza::render
