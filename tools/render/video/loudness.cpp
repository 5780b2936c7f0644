#include "loudness.h"

#include "audio_source.h"
#include "voice_mix.h"

#include <ebur128.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace varcanza::render {

namespace {

constexpr int MeterChannels = 2;
constexpr int MeterBlock = 1 << 14;

// A libebur128 meter of stereo sound: its integrated loudness and true peak.
class Meter {
public:
    explicit Meter(int rate)
        : state_(ebur128_init(MeterChannels, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK))
    {
        if (state_ == nullptr)
            throw std::bad_alloc();
    }
    ~Meter() { ebur128_destroy(&state_); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    void Add(const float* interleaved, std::int64_t frames)
    {
        if (frames > 0 && ebur128_add_frames_float(state_, interleaved, static_cast<std::size_t>(frames)) != EBUR128_SUCCESS)
            throw std::bad_alloc();
    }

    Loudness Measured() const
    {
        Loudness measured{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        double integrated = 0;
        if (ebur128_loudness_global(state_, &integrated) == EBUR128_SUCCESS && std::isfinite(integrated))
            measured.integrated = integrated;
        double peak = 0;
        for (unsigned channel = 0; channel < MeterChannels; ++channel) {
            double channelPeak = 0;
            if (ebur128_true_peak(state_, channel, &channelPeak) == EBUR128_SUCCESS)
                peak = std::max(peak, channelPeak);
        }
        if (peak > 0)
            measured.truePeak = 20 * std::log10(peak);
        return measured;
    }

private:
    ebur128_state* state_;
};

// A file's loudness, read through from `start` seconds.
double FileLoudness(const std::string& path, double start, int rate)
{
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, MeterChannels);
    AudioSource source(path, rate, AV_SAMPLE_FMT_FLT, stereo, start);
    Meter meter(rate);
    std::vector<float> block(static_cast<std::size_t>(MeterBlock) * MeterChannels);
    std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(block.data())};
    for (int got = MeterBlock; got == MeterBlock;) {
        got = source.Read(planes, MeterBlock);
        meter.Add(block.data(), got);
    }
    return meter.Measured().integrated;
}

// The gain that takes `loudness` to `target`; 1 for silence.
float GainTo(double loudness, double target)
{
    return std::isfinite(loudness) ? static_cast<float>(std::pow(10.0, (target - loudness) / 20)) : 1.0f;
}

} // namespace

Loudness MeasureLoudness(const float* interleaved, std::int64_t frames, int rate)
{
    Meter meter(rate);
    meter.Add(interleaved, frames);
    return meter.Measured();
}

LoudnessGains MatchLoudness(const SoundPlan& plan, const VarcanzaVoice* voices, int voiceCount, double duckDb,
                            int rate, std::int64_t length, double target, double ceiling)
{
    LoudnessGains gains;
    for (std::size_t track = 0; track < plan.tracks.size(); ++track) {
        try {
            gains.tracks.push_back(GainTo(FileLoudness(plan.tracks[track], track == 0 ? plan.start : 0.0, rate), target));
        } catch (const AudioError& error) {
            throw AudioError("--audio '" + plan.tracks[track] + "': " + error.what());
        }
    }
    for (int voice = 0; voice < voiceCount; ++voice) {
        try {
            gains.voices.push_back(GainTo(FileLoudness(voices[voice].path, 0, rate), target));
        } catch (const AudioError& error) {
            throw AudioError("--voice '" + std::string(voices[voice].path) + "': " + error.what());
        }
    }

    // The whole show as it will be heard, each part matched.
    SoundPlan matched = plan;
    matched.gains = gains.tracks;
    ShowSound music(matched, rate, MeterChannels, length);
    VoiceMix spoken(voices, voiceCount, duckDb, rate, MeterChannels, length, gains.voices, false);
    Meter meter(rate);
    std::vector<std::vector<float>> planes(MeterChannels, std::vector<float>(MeterBlock));
    std::vector<float> interleaved(static_cast<std::size_t>(MeterBlock) * MeterChannels);
    float* each[] = {planes[0].data(), planes[1].data()};
    for (std::int64_t at = 0; at < length; at += MeterBlock) {
        const int count = static_cast<int>(std::min<std::int64_t>(MeterBlock, length - at));
        music.Read(each, count);
        if (voiceCount > 0)
            spoken.MixInto(each, at, count);
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < MeterChannels; ++c)
                interleaved[static_cast<std::size_t>(i * MeterChannels + c)] = planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
        }
        meter.Add(interleaved.data(), count);
    }
    const Loudness whole = meter.Measured();
    if (!std::isfinite(whole.integrated))
        return gains;
    double moveDb = target - whole.integrated;
    if (std::isfinite(whole.truePeak))
        moveDb = std::min(moveDb, ceiling - whole.truePeak);
    const auto move = static_cast<float>(std::pow(10.0, moveDb / 20));
    for (float& gain : gains.tracks)
        gain *= move;
    for (float& gain : gains.voices)
        gain *= move;
    return gains;
}

} // namespace varcanza::render
