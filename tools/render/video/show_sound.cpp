/*
 * Decodes a plan's tracks one after another into planar float samples at a given rate and channel
 * count. Each track is joined to the next by an equal-gain crossfade, and the music's own end is
 * faded out. ShowSound keeps decoded samples in pending_ and reads them from head_, always holding
 * lookahead_ samples back, so the tail that Join crossfades or fades is still unread when the
 * track's end shows. Read adds the show's length: fade-in, fade-out, and silence after the music.
 * SoundSeconds runs the same path once, mono and without a length, to count the music's samples.
 */
#include "show_sound.h"

#include "audio_source.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varcanza::render {

namespace {

// Samples decoded per call in Fill; sixteen of them also set when Fill drops what was read.
constexpr int Block = 4096;

// Rounded to whole samples and never negative: 0.5 s at 48000 gives 24000, and a negative time
// gives 0.
std::int64_t Samples(double seconds, int rate) { return std::max<std::int64_t>(0, std::llround(seconds * rate)); }

// "%g" keeps a message short: 2.5 gives "2.5", not "2.500000".
std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

} // namespace

// With OwnLength there is no show fade-in, so measuring the music never shapes its start.
// lookahead_ is the longer of the two tails, so whichever one Join needs is still held when a
// track ends.
ShowSound::ShowSound(const SoundPlan& plan, int rate, int channels, std::int64_t length)
    : plan_(plan), rate_(rate), channels_(channels), length_(length),
      fadeIn_(length == OwnLength ? 0 : Samples(plan.fadeIn, rate)),
      fadeOut_(Samples(plan.fadeOut, rate)), crossfade_(Samples(plan.crossfade, rate)),
      lookahead_(std::max(fadeOut_, crossfade_)), pending_(static_cast<std::size_t>(channels))
{
    // The show's fade cannot outlast the show: a 48000-sample fade on a 30000-sample show is cut
    // to 30000.
    if (length_ != OwnLength)
        fadeOut_ = std::min(fadeOut_, length_);
    // Every file is opened once now: one that is not sound is told before
    // anything is made, not when its turn comes.
    for (std::size_t track = plan_.tracks.size(); track-- > 1;)
        OpenTrack(track);
    // The loop above opened the tracks from last to second; opening the first last leaves track_
    // and source_ on the track the music starts with.
    OpenTrack(0);
    // A start past the first track's end is told now, before anything is made of it.
    Fill(1);
    // Only a first track that ended with nothing decoded after a start point is refused here; with
    // a start of 0, an empty track is left to Join and SoundSeconds.
    if (trackEnded_ && Waiting() == 0 && plan_.start > 0)
        throw AudioError("--audio-start " + SecondsText(plan_.start) + " is at or past the end of '" + plan_.tracks[0]
                         + "'");
}

ShowSound::~ShowSound() = default;

// Only AudioError is renamed, with the track open when it was thrown; other exceptions pass
// through unchanged.
template <class Body>
auto ShowSound::Named(Body&& body)
{
    try {
        return body();
    } catch (const AudioError& error) {
        throw AudioError("--audio '" + plan_.tracks[track_] + "': " + error.what());
    }
}

// cycleSamples_ restarts only at the first track, so Join can tell a whole pass of the plan that
// decoded nothing. Only the first track, looped or not, starts at plan_.start.
void ShowSound::OpenTrack(std::size_t track)
{
    track_ = track;
    trackEnded_ = false;
    if (track == 0)
        cycleSamples_ = 0;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels_);
    const double start = track == 0 ? plan_.start : 0.0;
    // The old decoder is freed before the next is made, so two are never open at once.
    source_.reset();
    source_ = Named([&] { return std::make_unique<AudioSource>(plan_.tracks[track], rate_, AV_SAMPLE_FMT_FLTP, layout, start); });
}

// Each channel grows by `count` and the decoder writes into that new end; what it did not fill is
// cut away again. For example, count 4096 and got 1000 leave 1000 new samples. The track's gain
// touches only those new samples, and only when the plan has a gain for this track that is not 1.
int ShowSound::Decode(std::vector<std::vector<float>>& into, int count)
{
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(channels_));
    for (std::size_t c = 0; c < planes.size(); ++c) {
        into[c].resize(into[c].size() + static_cast<std::size_t>(count));
        planes[c] = reinterpret_cast<std::uint8_t*>(into[c].data() + into[c].size() - static_cast<std::size_t>(count));
    }
    const int got = Named([&] { return source_->Read(planes.data(), count); });
    for (std::vector<float>& channel : into)
        channel.resize(channel.size() - static_cast<std::size_t>(count - got));
    if (track_ < plan_.gains.size() && plan_.gains[track_] != 1.0f) {
        for (std::vector<float>& channel : into) {
            for (auto sample = channel.end() - got; sample != channel.end(); ++sample)
                *sample *= plan_.gains[track_];
        }
    }
    // Counted per pass of the plan, for Join's loop test.
    cycleSamples_ += got;
    return got;
}

// Erasing only after sixteen blocks, and only once over half of what is held has been read, keeps
// the erase cost small per sample.
void ShowSound::Fill(std::int64_t count)
{
    // What was read goes, once it is most of what is held.
    if (head_ > static_cast<std::size_t>(Block) * 16 && head_ * 2 > pending_[0].size()) {
        for (std::vector<float>& channel : pending_)
            channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    while (!trackEnded_ && Waiting() < count) {
        // A short read is taken as the track's end; the samples it did give stay.
        if (Decode(pending_, Block) < Block)
            trackEnded_ = true;
    }
}

// The join is as long as the crossfade (or the fade-out), but no longer than what waits. So a
// track shorter than the crossfade gets a shorter join, and base is where its last n samples
// begin.
void ShowSound::Join()
{
    std::size_t next = track_ + 1;
    bool another = next < plan_.tracks.size();
    // A loop whose pass decoded nothing would reopen the first track forever, so it ends the music
    // instead.
    if (!another && plan_.loop && cycleSamples_ > 0) {
        next = 0;
        another = true;
    }
    const std::int64_t n = std::min(another ? crossfade_ : fadeOut_, Waiting());
    const std::size_t base = pending_[0].size() - static_cast<std::size_t>(n);
    if (!another) {
        // The music's own end: a straight fall to silence at its last sample.
        for (std::int64_t i = 0; i < n; ++i) {
            // n = 4 gives 0.75, 0.5, 0.25, 0: the last sample is silent. With n = 0 nothing is
            // faded.
            const float gain = static_cast<float>(n - 1 - i) / static_cast<float>(n);
            for (std::vector<float>& channel : pending_)
                channel[base + static_cast<std::size_t>(i)] *= gain;
        }
        // From here ReadMusic gives out what waits and then ends.
        lastTail_ = true;
        return;
    }
    // track_ now names the next track, so Decode's gain and Named's message are that track's.
    OpenTrack(next);
    std::vector<std::vector<float>> incoming(static_cast<std::size_t>(channels_));
    // The next track's first n samples; fewer means it is shorter than the crossfade, so it is
    // marked ended and the next pass of ReadMusic joins again at once.
    const int got = Decode(incoming, static_cast<int>(n));
    if (got < n)
        trackEnded_ = true;
    // Equal gain: the two gains add up to 1 at every sample.
    for (std::int64_t i = 0; i < n; ++i) {
        // n = 4 gives 0.125, 0.375, 0.625, 0.875 for the incoming track and the rest for the
        // outgoing one. Neither track is ever at full or zero gain inside the join.
        const float in = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        for (std::size_t c = 0; c < pending_.size(); ++c) {
            float& sample = pending_[c][base + static_cast<std::size_t>(i)];
            // Past what the next track gave, the outgoing tail fades against silence.
            const float coming = i < got ? incoming[c][static_cast<std::size_t>(i)] : 0.0f;
            // Never further from 0 than the louder of the two, whatever the float rounding.
            const float limit = std::max(std::abs(sample), std::abs(coming));
            sample = std::clamp(sample * (1.0f - in) + coming * in, -limit, limit);
        }
    }
}

// The caller keeps count at most Waiting(); `at` is the offset already filled in each plane.
void ShowSound::Take(float* const* planes, int at, int count)
{
    for (std::size_t c = 0; c < pending_.size(); ++c)
        std::copy_n(pending_[c].begin() + static_cast<std::ptrdiff_t>(head_), count, planes[c] + at);
    head_ += static_cast<std::size_t>(count);
}

// While a track plays, only what lies beyond lookahead_ is given. For example, 1024 asked with a
// lookahead of 24000: Fill makes at least 25024 wait, and 1024 are taken. Once the track ends,
// Join mixes the held tail, and the loop goes on with the next track or the faded last samples.
int ShowSound::ReadMusic(float* const* planes, int count)
{
    int done = 0;
    while (done < count && !musicEnded_) {
        if (!trackEnded_) {
            // Enough is decoded ahead to see the track's end coming.
            Fill(count - done + lookahead_);
            if (!trackEnded_) {
                const int take = static_cast<int>(std::min<std::int64_t>(count - done, Waiting() - lookahead_));
                Take(planes, done, take);
                done += take;
                continue;
            }
        }
        if (!lastTail_) {
            Join();
            continue;
        }
        // After the music's last tail, whatever waits is given; the call may return fewer than
        // asked, and then the music is over.
        const int take = static_cast<int>(std::min<std::int64_t>(count - done, Waiting()));
        Take(planes, done, take);
        done += take;
        if (Waiting() == 0)
            musicEnded_ = true;
    }
    return done;
}

// Past the show's end count becomes 0 and Read returns 0. Within it, the music's shortfall is
// filled with silence, and both fades are taken from the show's position, not the music's.
int ShowSound::Read(float* const* planes, int count)
{
    if (length_ == OwnLength)
        return ReadMusic(planes, count);
    count = static_cast<int>(std::min<std::int64_t>(count, length_ - position_));
    const int got = ReadMusic(planes, count);
    for (int c = 0; c < channels_; ++c)
        std::fill(planes[c] + got, planes[c] + count, 0.0f);
    for (int i = 0; i < count; ++i) {
        const std::int64_t at = position_ + i;
        float gain = 1.0f;
        // fadeIn_ = 4 gives 0.125, 0.375, 0.625, 0.875 to the first four samples.
        if (at < fadeIn_)
            gain *= (static_cast<float>(at) + 0.5f) / static_cast<float>(fadeIn_);
        // The show's end: the gain falls in a straight line to 0 at its last sample.
        if (const std::int64_t left = length_ - at; left <= fadeOut_)
            gain *= static_cast<float>(left - 1) / static_cast<float>(fadeOut_);
        // Unity gain leaves the samples as decoded.
        if (gain != 1.0f) {
            for (int c = 0; c < channels_; ++c)
                planes[c][i] *= gain;
        }
    }
    position_ += count;
    return count;
}

// Looping is turned off so the count ends; one channel is enough to count samples. The crossfades
// overlap tracks, so they shorten the total.
double SoundSeconds(const SoundPlan& plan)
{
    constexpr int Rate = 48000;
    SoundPlan music = plan;
    music.loop = false;
    ShowSound sound(music, Rate, 1, ShowSound::OwnLength);
    std::vector<float> block(1 << 16);
    float* planes[] = {block.data()};
    std::int64_t samples = 0;
    // Blocks of 65536 until Read gives nothing.
    while (const int got = sound.Read(planes, static_cast<int>(block.size())))
        samples += got;
    if (samples == 0)
        throw AudioError("--audio '" + plan.tracks[0] + "': it holds no sound that could be decoded");
    // For example, 96000 samples give 2.0 seconds.
    return static_cast<double>(samples) / Rate;
}

} // namespace varcanza::render
