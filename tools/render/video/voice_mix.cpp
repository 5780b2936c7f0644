/*
 * Lays spoken voice files over blocks of the show's sound. The constructor reads each voice
 * through once to learn where it ends, and rejects any voice that runs past the show's length.
 * MixInto opens a voice only once a block reaches it and closes it at its end. It sums the voices
 * into per-channel buffers with their gains and lowers the existing sound by the ducker's gain
 * before adding them. A voice's reads continue where the last one stopped, so blocks must come in
 * order and without gaps.
 */
#include "voice_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varcanza::render {

namespace {

// Samples per channel read in each step while measuring a voice's length.
constexpr int ReadBlock = 4096;

// Seconds to `decimals` places; at two, without trailing zeros ("5 s", "4.9 s").
std::string VoiceSeconds(double seconds, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
    std::string shown = text;
    // Only at two decimals are trailing zeros and then a bare point dropped (4.90 becomes "4.9",
    // 5.00 becomes "5"); more decimals keep every digit so that close times visibly differ.
    while (decimals == 2 && shown.find('.') != std::string::npos && (shown.ends_with('0') || shown.ends_with('.')))
        shown.pop_back();
    return shown + " s";
}

// Decimals enough for a voice's end and the show's to read apart (two, up to six).
int DecimalsApart(double end, double showEnd)
{
    int decimals = 2;
    // For example, an end of 10.001 and a show end of 10.0 both read "10 s" at two decimals, but
    // "10.001 s" and "10.000 s" at three, so three is returned.
    while (decimals < 6 && VoiceSeconds(end, decimals) == VoiceSeconds(showEnd, decimals))
        ++decimals;
    return decimals;
}

} // namespace

VoiceMix::VoiceMix(const VarcanzaVoice* voices, int count, double duckDb, int rate, int channels, std::int64_t length,
                   std::vector<float> gains, bool clamped)
    : gains_(std::move(gains)), clamped_(clamped), ducker_(rate, duckDb), rate_(rate), channels_(channels),
      spoken_(static_cast<std::size_t>(channels))
{
    for (int i = 0; i < count; ++i) {
        Voice voice;
        voice.path = voices[i].path;
        // First sample of the voice, so a start of 1.5 s at 48000 Hz gives 72000.
        voice.first = std::llround(voices[i].start * rate);
        // Read through once: its length says where it ends.
        const std::unique_ptr<AudioSource> source = Open(voice.path);
        std::int64_t samples = 0;
        read_.resize(static_cast<std::size_t>(ReadBlock) * static_cast<std::size_t>(channels));
        std::uint8_t* into[] = {reinterpret_cast<std::uint8_t*>(read_.data())};
        try {
            // got starts at ReadBlock so the first read happens; a short read ends the loop, and
            // its partial count is still added to samples.
            for (int got = ReadBlock; got == ReadBlock; samples += got)
                got = source->Read(into, ReadBlock);
        } catch (const AudioError& error) {
            throw AudioError("--voice '" + voice.path + "': " + error.what());
        }
        voice.end = voice.first + samples;
        // A voice may end exactly at the show's last sample, but not after it.
        if (voice.end > length) {
            const double end = static_cast<double>(voice.end) / rate, showEnd = static_cast<double>(length) / rate;
            const int decimals = DecimalsApart(end, showEnd);
            throw AudioError("--voice '" + voice.path + "': it is heard from " + VoiceSeconds(voices[i].start, decimals)
                             + " to " + VoiceSeconds(end, decimals) + ", past the show's end at "
                             + VoiceSeconds(showEnd, decimals)
                             + "; start it earlier, lengthen the show, or give --fit-to-audio");
        }
        voices_.push_back(std::move(voice));
    }
}

std::unique_ptr<AudioSource> VoiceMix::Open(const std::string& path) const
{
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels_);
    try {
        // Decoded to interleaved float at the mix's rate and channel count, so Read fills a single
        // buffer.
        return std::make_unique<AudioSource>(path, rate_, AV_SAMPLE_FMT_FLT, layout);
    } catch (const AudioError& error) {
        throw AudioError("--voice '" + path + "': " + error.what());
    }
}

void VoiceMix::MixInto(float* const* planes, std::int64_t at, int count)
{
    for (std::vector<float>& channel : spoken_)
        channel.assign(static_cast<std::size_t>(count), 0.0f);
    for (std::size_t v = 0; v < voices_.size(); ++v) {
        Voice& voice = voices_[v];
        // A voice with no matching gain plays at full level.
        const float gain = v < gains_.size() ? gains_[v] : 1.0f;
        // The overlap of this block with the voice; for a block at 70000 of 4096 samples and a
        // voice from 72000, from is 72000 and its samples land at offset 2000.
        const std::int64_t from = std::max(at, voice.first), to = std::min(at + count, voice.end);
        if (from >= to)
            continue;
        if (!voice.source)
            voice.source = Open(voice.path);
        const int wanted = static_cast<int>(to - from);
        read_.resize(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(channels_));
        std::uint8_t* into[] = {reinterpret_cast<std::uint8_t*>(read_.data())};
        int got = 0;
        try {
            got = voice.source->Read(into, wanted);
        } catch (const AudioError& error) {
            throw AudioError("--voice '" + voice.path + "': " + error.what());
        }
        const auto offset = static_cast<std::size_t>(from - at);
        for (int s = 0; s < got; ++s) {
            for (int c = 0; c < channels_; ++c)
                spoken_[static_cast<std::size_t>(c)][offset + static_cast<std::size_t>(s)]
                    += gain * read_[static_cast<std::size_t>(s * channels_ + c)];
        }
        // Each voice keeps its source open only while it is being heard.
        if (to == voice.end)
            voice.source.reset();
    }
    for (int i = 0; i < count; ++i) {
        float level = 0;
        for (const std::vector<float>& channel : spoken_)
            level = std::max(level, std::abs(channel[static_cast<std::size_t>(i)]));
        // The ducker follows the loudest channel of the summed voices, so the sound under them
        // dips while anyone speaks.
        const float gain = ducker_.Next(level);
        for (int c = 0; c < channels_; ++c) {
            float& sample = planes[c][i];
            sample = sample * gain + spoken_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
            if (clamped_)
                sample = std::clamp(sample, -1.0f, 1.0f);
        }
    }
}

} // namespace varcanza::render
