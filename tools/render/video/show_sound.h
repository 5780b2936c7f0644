#pragma once

// The sound of a show: its files in turn, crossfaded, from a start point,
// faded in and out, as planar float samples. Part of the video module.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varcanza::render {

class AudioSource;

// What to play (video_module_api.h's VarcanzaSound, in C++).
struct SoundPlan {
    std::vector<std::string> tracks; // at least one
    double start = 0;                // seconds into the first track
    double fadeIn = 0;               // seconds, at the show's start
    double fadeOut = 1;              // seconds, at the show's end, and at the music's own end when it ends first
    double crossfade = 0.5;          // seconds between two tracks, and at a loop's seam
    bool loop = false;               // after the last track, the first again (from `start`)
    std::vector<float> gains{};      // each track's (linear) as it is decoded; empty: 1 for all
    // The show's sound brought to `loudness` LUFS, its true peak at most
    // `truePeak` dBTP (MatchLoudness sets the gains), or played as it is.
    bool normalise = false;
    double loudness = -14;
    double truePeak = -1;
};

// The plan's tracks decoded and mixed a little at a time. Track after
// track, the last `crossfade` seconds of one are mixed with the first of the
// next, their gains a straight line from one to the other that always adds
// up to 1: the mix never reaches further from 0 than the louder of the two,
// so two tracks at full scale do not clip, and a track keeps its own
// loudness. When the music ends (the last track, without loop), its last
// `fadeOut` seconds fall to silence, so that it never stops dead.
//
// With a show's length, Read gives exactly that many samples: faded in over
// `fadeIn` seconds from the first, out over the last `fadeOut` seconds, and
// silence after the music. Without (the music's own length: for measuring
// it and finding its beats), it gives the music to its end, without the
// show's fades. Throws AudioError "--audio 'FILE': CAUSE", for every file
// already when it is made.
class ShowSound {
public:
    static constexpr std::int64_t OwnLength = -1;

    ShowSound(const SoundPlan& plan, int rate, int channels, std::int64_t length);
    ~ShowSound();
    ShowSound(const ShowSound&) = delete;
    ShowSound& operator=(const ShowSound&) = delete;

    // Fills `planes` (one a channel) with up to `count` samples; returns how
    // many, fewer only at the end.
    int Read(float* const* planes, int count);

private:
    // The music alone: crossfaded, and faded at its own end.
    int ReadMusic(float* const* planes, int count);
    void OpenTrack(std::size_t track);
    // Decodes the current track until `count` samples wait or it ends.
    void Fill(std::int64_t count);
    // Reads up to `count` samples of the current track onto the end of `into`; returns how many.
    int Decode(std::vector<std::vector<float>>& into, int count);
    // The current track has ended: its tail is mixed with the next track's
    // start, or faded out when no track follows.
    void Join();
    std::int64_t Waiting() const { return static_cast<std::int64_t>(pending_[0].size() - head_); }
    void Take(float* const* planes, int at, int count);
    // Runs `body`, naming the current track in what it throws.
    template <class Body>
    auto Named(Body&& body);

    SoundPlan plan_;
    int rate_;
    int channels_;
    std::int64_t length_;
    std::int64_t fadeIn_, fadeOut_, crossfade_, lookahead_;
    std::unique_ptr<AudioSource> source_;
    std::size_t track_ = 0;
    bool trackEnded_ = false;
    bool lastTail_ = false;     // the music's last samples wait, faded
    bool musicEnded_ = false;
    std::int64_t cycleSamples_ = 0; // decoded since the first track last opened: a loop of nothing ends
    std::vector<std::vector<float>> pending_; // decoded, not yet read: one a channel, from head_
    std::size_t head_ = 0;
    std::int64_t position_ = 0; // samples read
};

// The music's length in seconds (its tracks in turn, less their
// crossfades; never looped); throws AudioError.
double SoundSeconds(const SoundPlan& plan);

} // namespace varcanza::render
