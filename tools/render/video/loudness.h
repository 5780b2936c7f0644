#pragma once

// The gains that bring a show's sound to a loudness (EBU R128, measured by
// libebur128). Part of the video module.

#include "show_sound.h"
#include "video_module_api.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varcanza::render {

// What brings a show's sound to its loudness: a gain (linear) for each of
// its music's tracks and each of its voices.
struct LoudnessGains {
    std::vector<float> tracks;
    std::vector<float> voices;
    // The limiter's ceiling (linear sample peak) where the gain alone would
    // take the true peak past the ceiling asked for; none: no limiter.
    std::optional<double> limit;
};

// Each track of `plan` (the first from its start) and each voice is measured
// alone and brought to `target` LUFS, so that a quiet song and a loud one,
// and the voices, sound alike; then the show's whole mix as it will be heard
// (`length` samples at `rate` in stereo: the music crossfaded and faded, the
// voices over it, the music ducked by `duckDb` under them) is measured once
// and every gain moved by one amount to bring it to `target`. Where its true
// peak would then pass `ceiling` dBTP, a limiter holds the peaks a decibel
// under it, and the mix, limited, is measured again for the gain that
// brings it to `target`. A silent track or voice keeps its gain. Throws
// AudioError as ShowSound and VoiceMix do.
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

class SoundLimiter;
class VoiceMix;

// A show's whole sound, stereo, a block at a time: its music (or silence),
// the voices over it, the music ducked under them; brought to its loudness
// when the plan says so (MatchLoudness), its peaks then held under the
// ceiling by a lookahead limiter (libavfilter's alimiter, its delay made up
// for, so that every sample stays where it was).
class ShowMix {
public:
    // `plan`: the music, or null for none. `gains`: as MatchLoudness gives
    // them (null: as the files are); `limit`: the limiter's ceiling (linear
    // sample peak), or none.
    ShowMix(const SoundPlan* plan, const VarcanzaVoice* voices, int voiceCount, double duckDb, int rate,
            std::int64_t length, const LoudnessGains* gains, std::optional<double> limit, bool clamped = true);
    ~ShowMix();
    ShowMix(const ShowMix&) = delete;
    ShowMix& operator=(const ShowMix&) = delete;

    // The show's next `count` samples into `planes` (two), silence past its end.
    void Read(float* const* planes, int count);

    // The show's sound made whole, brought to the plan's loudness if it asks:
    // the mix to encode.
    static std::unique_ptr<ShowMix> Made(const SoundPlan* plan, const VarcanzaVoice* voices, int voiceCount,
                                         double duckDb, int rate, std::int64_t length);

private:
    // Mixes the next `count` samples of the music and voices into `planes`.
    void Mix(float* const* planes, int count);

    std::unique_ptr<ShowSound> music_;
    std::unique_ptr<VoiceMix> voices_;
    std::unique_ptr<SoundLimiter> limiter_;
    std::int64_t length_;
    std::int64_t mixed_ = 0; // samples mixed (and given to the limiter)
    std::vector<std::vector<float>> ready_; // limited, not yet read: one a channel, from head_
    std::size_t head_ = 0;
    bool drained_ = false;
};

} // namespace varcanza::render
