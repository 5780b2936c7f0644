#pragma once

// VideoWriter: MP4 (H.264) and WebM (VP9) through libavcodec and libavformat,
// with a sound beside the pictures; what the video module does.

#include "audio_source.h"
#include "clip_sound_mix.h"
#include "clip_source.h"
#include "loudness.h"
#include "show_sound.h"
#include "subtitle_track.h"
#include "voice_mix.h"
#include "output_file.h"
#include "video_module_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace varcanza::render {

// Frees a libav object (and closes a muxer's output): each is owned by a
// std::unique_ptr, so that a constructor that fails half way leaks nothing.
struct AvFree {
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFormatContext* format) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwsContext* scaler) const;
};
template <class T>
using AvPointer = std::unique_ptr<T, AvFree>;

// A video at a constant frame rate, frame k at k * fps_den / fps_num
// seconds, encoded by Debian's libavcodec and written by libavformat: H.264
// (libx264, yuv420p) in an MP4 whose index comes first, so that browsers
// start playing at once, or VP9 (libvpx-vp9, yuv420p, or yuva420p to keep
// transparency) in a WebM. To standard output, the MP4 is fragmented (each
// fragment with its own index, as a pipe cannot go back to write one). With
// sound, it goes beside the pictures (AAC in MP4, Opus in WebM) from the
// first frame to the last, as ShowSound mixes and fades it; clips' sounds
// are added under it while each clip plays (or make it, without music).
// yuv420p halves the colour resolution, so both sides must be even: the
// writer drops an odd last column or row. At crf 0 an MP4 is lossless
// H.264 of the frames' RGB itself (libx264rgb, High 4:4:4 Predictive), which
// decodes to exactly the frames given. Voices are mixed over the music, which
// is lowered under them; subtitles go in a track of their own. It lives in the video module,
// behind the C interface of video_module_api.h; failures throw RenderError
// (AudioError for the sound file).
// The sound settings as the module takes them; throws std::invalid_argument
// for settings it does not take.
SoundPlan PlanOf(const VarcanzaSound* sound);

class VideoWriter final {
public:
    explicit VideoWriter(const VarcanzaVideoSettings& settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    void Add(const std::uint8_t* pixels, std::ptrdiff_t stride);
    // The frame of `clip` nearest `seconds`, scaled to the video's size, as
    // the next frame: straight from the clip's YUV where its colours are
    // coded as the video's are, else through RGB as Add takes it.
    void AddClip(ClipSource& clip, double seconds);
    // The frame before, again (after at least one Add).
    void Repeat();
    std::int64_t Finish();

    // The encoders' settings: x264's constant rate factor and preset (its own
    // defaults), libvpx-vp9's constant quality and speed, and the sound's
    // rate and bit rates.
    static constexpr int H264Crf = 23;
    static constexpr const char* H264Preset = "medium";
    static constexpr int Vp9Crf = 32;
    static constexpr int Vp9Speed = 5;
    // libvpx's speed for one of x264's presets (by its name); -1 for a name that is not one.
    static int Vp9SpeedOf(const char* preset);
    static constexpr int AudioRate = 48000;
    static constexpr std::int64_t AacBitRate = 192'000;
    static constexpr std::int64_t OpusBitRate = 128'000;

private:
    // Encodes picture_ as the next frame, and the sound up to its end.
    void EncodePicture();
    void OpenVideo(const VarcanzaVideoSettings& settings);
    void OpenAudio(bool mp4);
    void OpenOutput(bool mp4);
    // Encodes the sound up to sample `until` (at most the video's length).
    void AddAudioUntil(std::int64_t until);
    // Sends a frame (null: the end) to an encoder and writes what comes out.
    void Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    [[noreturn]] void Fail(const std::string& what, int error) const;
    [[noreturn]] void Fail(const std::string& cause) const;

    // Destroyed after the muxer, which closes its output first.
    std::optional<OutputFile> file_; // none for standard output
    std::string what_;              // the output in messages
    int width_, height_;
    std::int32_t fpsNum_, fpsDen_;
    bool alpha_;
    bool rgb_ = false; // lossless H.264 of the frames' RGB
    const char* encoderName_;
    AvPointer<AVFormatContext> format_;
    AvPointer<AVCodecContext> codec_;
    AVStream* stream_ = nullptr; // the muxer's
    AvPointer<AVFrame> picture_;
    AvPointer<AVPacket> packet_;
    AvPointer<SwsContext> scaler_;
    std::int64_t frames_ = 0;
    std::vector<std::uint8_t> clipRgb_; // a clip's frame on its way through RGB

    std::unique_ptr<ShowMix> mix_; // the music and the voices, if any
    std::unique_ptr<ClipSoundMix> clipSounds_;
    std::unique_ptr<SubtitleTrack> subtitles_;
    AvPointer<AVCodecContext> audioCodec_;
    AVStream* audioStream_ = nullptr; // the muxer's
    AvPointer<AVFrame> sound_;
    std::int64_t audioSamples_ = 0; // the sound's whole length
    std::int64_t audioWritten_ = 0;
    std::vector<std::vector<float>> mixed_; // a block of the sound, one a channel, before an interleaved encoder
};

} // namespace varcanza::render
