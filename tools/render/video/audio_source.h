#pragma once

// AudioSource: a sound file decoded and resampled to the video's sound
// format, and the length of one.

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace varcanza::render {

// A sound file that cannot be used; what() is one line of English (the
// cause alone from AudioSource; ShowSound puts the file's name before it).
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sound of a file (any format and codec Debian's libavformat and
// libavcodec read: MP3, Ogg Vorbis or Opus, FLAC, WAV, M4A, ...), decoded a
// little at a time and converted by libswresample to the rate, channels and
// sample format asked for. Only a few thousand samples are held at a time,
// whatever the file's length. Part of the video module.
class AudioSource {
public:
    // Opens the file's best sound stream, to be read from `start` seconds
    // into it (to a sample, whatever the format's seeking allows); throws
    // AudioError.
    AudioSource(const std::string& path, int rate, AVSampleFormat format, const AVChannelLayout& layout,
                double start = 0);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Fills `planes` (one per channel for a planar format, else one) with up
    // to `count` samples; returns how many, fewer only at the end.
    int Read(std::uint8_t* const* planes, int count);

private:
    void Open(const AVChannelLayout& layout);
    void Free();
    // Decodes until the buffer holds `count` samples or the file ends.
    void Fill(int count);
    void Convert(const AVFrame* frame);
    // Seeks to `start_` seconds; what is decoded before it is dropped.
    void Seek();
    // The first frame after a seek: how much of it (and after) lies before
    // start_. False when the frame cannot tell and the file is read again
    // from its start instead.
    bool MeasureSkip(const AVFrame& frame);

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* buffer_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    int rate_;
    AVSampleFormat sampleFormat_;
    int channels_;
    bool ended_ = false;
    double start_;
    bool measureSkip_ = false; // after a seek, the first frame's timestamp says what to drop
    std::int64_t drop_ = 0;    // converted samples still to drop before start_
};

} // namespace varcanza::render
