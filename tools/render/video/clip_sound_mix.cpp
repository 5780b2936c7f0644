/*
 * Each clip's sound becomes a span of the video's samples, worked out from its frames and the
 * frame rate. The video writer then asks for consecutive blocks. For each part whose span meets a
 * block, AddInto reads just the overlapping samples from an AudioSource as interleaved floats and
 * adds them in. One AudioSource is kept between calls and dropped once its part's span has been
 * read to its end.
 */
#include "clip_sound_mix.h"

#include "clip_source.h"

#include <algorithm>

namespace varcanza::render {

// For example, at 30000/1001 fps and 48000 Hz, frame 1 gives (2·1·1001·48000 + 30000) / 60000 =
// 1602, the exact 1601.6 rounded to nearest.
ClipSoundMix::ClipSoundMix(const VarcanzaClipSound* sounds, int count, std::int64_t fpsNum, std::int64_t fpsDen,
                           int rate, AVSampleFormat format, const AVChannelLayout& layout)
    : rate_(rate), format_(format), layout_(layout)
{
    // A frame's first sample, rounded as the video writer rounds the sound's length.
    const auto sample = [&](std::int64_t frame) { return (2 * frame * fpsDen * rate + fpsNum) / (2 * fpsNum); };
    for (int i = 0; i < count; ++i) {
        const VarcanzaClipSound& sound = sounds[i];
        // Parts are kept only with a path and at least one frame; each covers the video's samples
        // [first, end).
        if (sound.path != nullptr && sound.frames > 0)
            parts_.push_back({sound.path, sample(sound.first_frame), sample(sound.first_frame + sound.frames)});
    }
}

void ClipSoundMix::AddInto(std::uint8_t* const* planes, std::int64_t at, int count)
{
    const int channels = layout_.nb_channels;
    const bool planar = av_sample_fmt_is_planar(format_) != 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& part = parts_[i];
        // The block's overlap with the part: at = 1000, count = 1024, first = 1500 and end = 5000
        // give from 1500 and to 2024, so 524 samples are written from offset 500.
        const std::int64_t from = std::max(at, part.first), to = std::min(at + count, part.end);
        if (from >= to)
            continue;
        // A fresh AudioSource starts at the file's beginning, so its first sample falls on
        // part.first; later calls go on reading where the last stopped.
        if (!source_ || open_ != i) {
            source_.reset();
            try {
                // Read interleaved, whatever the mix's own layout of samples.
                source_ = std::make_unique<AudioSource>(part.path, rate_, AV_SAMPLE_FMT_FLT, layout_);
            } catch (const AudioError& error) {
                throw ClipError("cannot read the sound of the clip '" + part.path + "': " + error.what());
            }
            open_ = i;
        }
        const int wanted = static_cast<int>(to - from);
        scratch_.resize(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(channels));
        std::uint8_t* into[] = {reinterpret_cast<std::uint8_t*>(scratch_.data())};
        // Fewer than `wanted` come back once the clip's sound ends before its span does, and the
        // rest of the block is left as it was.
        const int got = source_->Read(into, wanted);
        const int offset = static_cast<int>(from - at);
        for (int s = 0; s < got; ++s) {
            for (int c = 0; c < channels; ++c) {
                float& mixed = planar ? reinterpret_cast<float*>(planes[c])[offset + s]
                                      : reinterpret_cast<float*>(planes[0])[(offset + s) * channels + c];
                // Clamped after each addition, so a sum beyond full scale is cut, not wrapped.
                mixed = std::clamp(mixed + scratch_[static_cast<std::size_t>(s * channels + c)], -1.0f, 1.0f);
            }
        }
        // Once the span's last sample is reached, the file is closed; a part met again would be
        // reopened from its start.
        if (to == part.end)
            source_.reset();
    }
}

} // namespace varcanza::render
