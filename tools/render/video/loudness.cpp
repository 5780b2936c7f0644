/*
 * Measures loudness with libebur128 and builds the show's sound from music, voices and an optional
 * limiter. ShowMix mixes ShowSound's music and VoiceMix's voices block by block and, given a
 * limit, passes the mix through SoundLimiter, a libavfilter graph. MatchLoudness measures each
 * track and voice alone for its gain to the target, then mixes and measures the whole show with
 * those gains and moves every gain by the difference. While the true peak stays over the ceiling
 * less a margin, it adds and tightens the limiter and measures again. ShowMix::Made uses those
 * gains only when the sound plan asks to be normalised.
 */
#include "loudness.h"

#include "audio_source.h"
#include "voice_mix.h"

#include <ebur128.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <limits>
#include <memory>
#include <new>

namespace varcanza::render {

namespace {

// Everything here is measured and mixed as stereo.
constexpr int MeterChannels = 2;
// Samples per channel read, mixed or limited at a time.
constexpr int MeterBlock = 1 << 14;
// How far under the ceiling the true peak is kept (for the encoder's own
// overshoot), and how many times the limiter's ceiling is lowered to get there.
constexpr double PeakMargin = 1.5;
constexpr int LimitAttempts = 4;
// The limiter works on the sound four times oversampled, so that it holds
// the peaks between the samples too.
constexpr int LimiterRate = 192000;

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
        // Any failure from libebur128 is thrown as std::bad_alloc.
        if (frames > 0 && ebur128_add_frames_float(state_, interleaved, static_cast<std::size_t>(frames)) != EBUR128_SUCCESS)
            throw std::bad_alloc();
    }

    Loudness Measured() const
    {
        // Both values stay at minus infinity when the sound is silent or the library fails, which
        // callers test with std::isfinite.
        Loudness measured{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        double integrated = 0;
        if (ebur128_loudness_global(state_, &integrated) == EBUR128_SUCCESS && std::isfinite(integrated))
            measured.integrated = integrated;
        double peak = 0;
        // The peak is the larger of the two channels' linear peaks, then put in decibels: a peak
        // of 0.5 gives 20·log10(0.5) ≈ -6.02.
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
    // Reading stops after the first block shorter than MeterBlock, which is still metered; a file
    // of a whole number of blocks ends with an empty read.
    for (int got = MeterBlock; got == MeterBlock;) {
        got = source.Read(planes, MeterBlock);
        meter.Add(block.data(), got);
    }
    return meter.Measured().integrated;
}

// The gain that takes `loudness` to `target`; 1 for silence.
float GainTo(double loudness, double target)
{
    // From -20 to a target of -16 the gain is 10^(4/20) ≈ 1.585; silence, measured as minus
    // infinity, keeps a gain of 1.
    return std::isfinite(loudness) ? static_cast<float>(std::pow(10.0, (target - loudness) / 20)) : 1.0f;
}

} // namespace

// Meters one interleaved stereo buffer of frames at rate.
Loudness MeasureLoudness(const float* interleaved, std::int64_t frames, int rate)
{
    Meter meter(rate);
    meter.Add(interleaved, frames);
    return meter.Measured();
}

// libavfilter's lookahead limiter over planar stereo float samples, its
// delay made up for: what goes in comes out, sample for sample, once the
// lookahead has filled or the input has ended.
class SoundLimiter {
public:
    SoundLimiter(int rate, double limit) : rate_(rate)
    {
        graph_ = avfilter_graph_alloc();
        if (graph_ == nullptr)
            throw std::bad_alloc();
        char args[160];
        // The source takes planar float stereo at rate with a one-sample time base, matching the
        // pts Push gives.
        std::snprintf(args, sizeof args, "sample_rate=%d:sample_fmt=fltp:channel_layout=stereo:time_base=1/%d", rate, rate);
        Check(avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", args, nullptr, graph_));
        Check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_));
        char chain[256];
        // The chain runs the limiter at LimiterRate and brings the sound back to rate and planar
        // stereo. limit is kept within [0.0625, 1], and latency=1 has the limiter make up for its
        // lookahead delay.
        std::snprintf(chain, sizeof chain,
                      "aresample=%d,alimiter=limit=%.6f:attack=5:release=50:level=0:latency=1,aresample=%d,"
                      "aformat=sample_fmts=fltp:channel_layouts=stereo",
                      LimiterRate, std::clamp(limit, 0.0625, 1.0), rate);
        AVFilterInOut* from = avfilter_inout_alloc();
        AVFilterInOut* to = avfilter_inout_alloc();
        if (from == nullptr || to == nullptr) {
            avfilter_inout_free(&from);
            avfilter_inout_free(&to);
            throw std::bad_alloc();
        }
        // The source's output is named "in" and the sink's input "out"; the parse joins the chain
        // between them.
        from->name = av_strdup("in");
        from->filter_ctx = source_;
        to->name = av_strdup("out");
        to->filter_ctx = sink_;
        const int parsed = avfilter_graph_parse_ptr(graph_, chain, &to, &from, nullptr);
        // Both lists are freed whether or not the parse succeeded, before its status is checked.
        avfilter_inout_free(&from);
        avfilter_inout_free(&to);
        Check(parsed);
        Check(avfilter_graph_config(graph_, nullptr));
        frame_ = av_frame_alloc();
        if (frame_ == nullptr)
            throw std::bad_alloc();
    }
    ~SoundLimiter()
    {
        av_frame_free(&frame_);
        avfilter_graph_free(&graph_);
    }
    SoundLimiter(const SoundLimiter&) = delete;
    SoundLimiter& operator=(const SoundLimiter&) = delete;

    void Push(float* const* planes, int count)
    {
        av_frame_unref(frame_);
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->nb_samples = count;
        frame_->sample_rate = rate_;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        Check(av_channel_layout_copy(&frame_->ch_layout, &stereo));
        // pts counts the samples pushed so far, so frames follow one another without gaps in the
        // 1/rate time base.
        frame_->pts = pushed_;
        Check(av_frame_get_buffer(frame_, 0));
        for (int c = 0; c < MeterChannels; ++c)
            std::copy_n(planes[c], count, reinterpret_cast<float*>(frame_->extended_data[c]));
        pushed_ += count;
        Check(av_buffersrc_add_frame(source_, frame_));
    }

    // A null frame ends the input, letting the limiter and resamplers give out what they still
    // hold.
    void Finish() { Check(av_buffersrc_add_frame(source_, nullptr)); }

    // Moves what is ready onto the ends of `into`; false once all has come out.
    bool Pull(std::vector<std::vector<float>>& into)
    {
        for (;;) {
            av_frame_unref(frame_);
            const int got = av_buffersink_get_frame(sink_, frame_);
            // EAGAIN means the graph needs more input before anything more comes out.
            if (got == AVERROR(EAGAIN))
                return true;
            if (got == AVERROR_EOF)
                return false;
            Check(got);
            for (int c = 0; c < MeterChannels; ++c) {
                const auto* samples = reinterpret_cast<const float*>(frame_->extended_data[c]);
                into[static_cast<std::size_t>(c)].insert(into[static_cast<std::size_t>(c)].end(), samples,
                                                         samples + frame_->nb_samples);
            }
        }
    }

private:
    // Out of memory becomes std::bad_alloc; any other negative status becomes a runtime_error with
    // libavutil's text.
    static void Check(int status)
    {
        if (status == AVERROR(ENOMEM))
            throw std::bad_alloc();
        if (status < 0) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(status, text, sizeof text);
            throw std::runtime_error(std::string("the sound's limiter failed: ") + text);
        }
    }

    int rate_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* frame_ = nullptr;
    // Samples pushed per channel, used as the next frame's pts.
    std::int64_t pushed_ = 0;
};

ShowMix::ShowMix(const SoundPlan* plan, const VarcanzaVoice* voices, int voiceCount, double duckDb, int rate,
                 std::int64_t length, const LoudnessGains* gains, std::optional<double> limit, bool clamped)
    : length_(length), ready_(MeterChannels)
{
    if (plan != nullptr) {
        // The plan is copied, so the caller's plan keeps its own gains when loudness gains replace
        // them.
        SoundPlan matched = *plan;
        if (gains != nullptr)
            matched.gains = gains->tracks;
        music_ = std::make_unique<ShowSound>(matched, rate, MeterChannels, length);
    }
    if (voiceCount > 0)
        voices_ = std::make_unique<VoiceMix>(voices, voiceCount, duckDb, rate, MeterChannels, length,
                                             gains != nullptr ? gains->voices : std::vector<float>{}, clamped && !limit);
    // The limiter exists only when a limit is given; Read then goes through it.
    if (limit)
        limiter_ = std::make_unique<SoundLimiter>(rate, *limit);
}

ShowMix::~ShowMix() = default;

void ShowMix::Mix(float* const* planes, int count)
{
    if (music_) {
        music_->Read(planes, count);
    } else {
        // No music means the voices are mixed over silence.
        for (int c = 0; c < MeterChannels; ++c)
            std::fill(planes[c], planes[c] + count, 0.0f);
    }
    if (voices_)
        voices_->MixInto(planes, mixed_, count);
    mixed_ += count;
}

void ShowMix::Read(float* const* planes, int count)
{
    if (!limiter_) {
        // Without a limiter the mix stops at length_ and the rest is silence: with a length of
        // 1000, 900 mixed and a count of 256, 100 are mixed and 156 zeroed.
        const int within = static_cast<int>(std::clamp<std::int64_t>(length_ - mixed_, 0, count));
        Mix(planes, within);
        for (int c = 0; c < MeterChannels; ++c)
            std::fill(planes[c] + within, planes[c] + count, 0.0f);
        return;
    }
    std::vector<std::vector<float>> block(MeterChannels);
    // Blocks are mixed and pushed until count samples wait past head_ or the limiter has given out
    // everything; Finish is sent with the block that reaches length_.
    while (static_cast<std::int64_t>(ready_[0].size() - head_) < count && !drained_) {
        if (mixed_ < length_) {
            const int next = static_cast<int>(std::min<std::int64_t>(MeterBlock, length_ - mixed_));
            for (std::vector<float>& channel : block)
                channel.resize(static_cast<std::size_t>(next));
            float* each[] = {block[0].data(), block[1].data()};
            Mix(each, next);
            limiter_->Push(each, next);
            if (mixed_ == length_)
                limiter_->Finish();
        }
        // Once Pull has seen the end, drained_ stays true and later reads give what is left, then
        // silence.
        drained_ = !limiter_->Pull(ready_);
    }
    const auto available = static_cast<int>(std::min<std::int64_t>(count, static_cast<std::int64_t>(ready_[0].size() - head_)));
    for (int c = 0; c < MeterChannels; ++c) {
        std::copy_n(ready_[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(head_), available, planes[c]);
        std::fill(planes[c] + available, planes[c] + count, 0.0f);
    }
    head_ += static_cast<std::size_t>(available);
    // Consumed samples are erased only once head_ passes 4 × MeterBlock, 65536, so the buffers
    // stay bounded without shifting on every read.
    if (head_ > static_cast<std::size_t>(MeterBlock) * 4) {
        for (std::vector<float>& channel : ready_)
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

namespace {

// The loudness and true peak of a show's whole mix.
Loudness MixLoudness(ShowMix& mix, int rate, std::int64_t length)
{
    Meter meter(rate);
    std::vector<std::vector<float>> planes(MeterChannels, std::vector<float>(MeterBlock));
    std::vector<float> interleaved(static_cast<std::size_t>(MeterBlock) * MeterChannels);
    float* each[] = {planes[0].data(), planes[1].data()};
    // The mix is read in MeterBlock steps up to length and interleaved for the meter; mix must be
    // fresh, since Read carries on from where it stopped.
    for (std::int64_t at = 0; at < length; at += MeterBlock) {
        const int count = static_cast<int>(std::min<std::int64_t>(MeterBlock, length - at));
        mix.Read(each, count);
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < MeterChannels; ++c)
                interleaved[static_cast<std::size_t>(i * MeterChannels + c)] = planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
        }
        meter.Add(interleaved.data(), count);
    }
    return meter.Measured();
}

void Move(LoudnessGains& gains, double db)
{
    // Every gain is multiplied by the same factor: -3 dB gives about 0.708.
    const auto by = static_cast<float>(std::pow(10.0, db / 20));
    for (float& gain : gains.tracks)
        gain *= by;
    for (float& gain : gains.voices)
        gain *= by;
}

} // namespace

LoudnessGains MatchLoudness(const SoundPlan& plan, const VarcanzaVoice* voices, int voiceCount, double duckDb,
                            int rate, std::int64_t length, double target, double ceiling)
{
    LoudnessGains gains;
    for (std::size_t track = 0; track < plan.tracks.size(); ++track) {
        try {
            // Only the first track is measured from the plan's start time, the others from their
            // beginning; an AudioError is thrown again with the flag and file it came from.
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
    ShowMix matched(&plan, voices, voiceCount, duckDb, rate, length, &gains, std::nullopt, false);
    const Loudness whole = MixLoudness(matched, rate, length);
    // A silent whole gives no shift to make, so the separate gains are returned.
    if (!std::isfinite(whole.integrated))
        return gains;
    // Moving every gain by the shortfall brings the whole to the target, and its true peak moves
    // by the same decibels.
    Move(gains, target - whole.integrated);
    // Peaks must stay PeakMargin under the ceiling. With a target of -16, a ceiling of -1 and the
    // whole at -18 with a peak of -3, the shift is +2 dB and the peak would be -1, over the
    // headroom of -2.5, so the limiter is needed.
    const double headroom = ceiling - PeakMargin;
    if (!std::isfinite(whole.truePeak) || whole.truePeak + target - whole.integrated <= headroom)
        return gains;
    // Too loud at its peaks: limited, and measured again, until its true
    // peak is under the ceiling, each time brought back to the loudness.
    double limit = headroom;
    // Each attempt mixes and measures the whole show again with the limiter at limit dB, moves the
    // gains back to the target, and lowers limit by the peak's overshoot: a peak of -1.9 against a
    // headroom of -2.5 takes the limit from -2.5 to -3.1. After LimitAttempts the last gains and
    // limit are returned.
    for (int attempt = 0; attempt < LimitAttempts; ++attempt) {
        gains.limit = std::pow(10.0, limit / 20);
        ShowMix limited(&plan, voices, voiceCount, duckDb, rate, length, &gains, gains.limit, false);
        const Loudness held = MixLoudness(limited, rate, length);
        if (!std::isfinite(held.integrated))
            break;
        Move(gains, target - held.integrated);
        const double peak = held.truePeak + target - held.integrated;
        if (!std::isfinite(peak) || peak <= headroom)
            break;
        limit -= peak - headroom;
    }
    return gains;
}

std::unique_ptr<ShowMix> ShowMix::Made(const SoundPlan* plan, const VarcanzaVoice* voices, int voiceCount,
                                       double duckDb, int rate, std::int64_t length)
{
    // Without a plan, or with normalising off, the mix uses the plan as given and no limiter.
    if (plan == nullptr || !plan->normalise)
        return std::make_unique<ShowMix>(plan, voices, voiceCount, duckDb, rate, length, nullptr, std::nullopt);
    // The target loudness and the ceiling come from the plan, and the mix gets whatever limit
    // MatchLoudness set.
    const LoudnessGains gains = MatchLoudness(*plan, voices, voiceCount, duckDb, rate, length, plan->loudness, plan->truePeak);
    return std::make_unique<ShowMix>(plan, voices, voiceCount, duckDb, rate, length, &gains, gains.limit);
}

} // namespace varcanza::render
