#pragma once

#include "frame_writer.h"
#include "output_file.h"
#include "video_module.h"

#include <QSize>

#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace varcanza::render {

// A video at a constant frame rate, each frame at its own time (frame k at
// k / fps seconds), encoded by Debian's libavcodec and written by
// libavformat: H.264 (libx264, yuv420p) in an MP4 whose index comes first,
// so that browsers start playing at once, or VP9 (libvpx-vp9, yuv420p) in a
// WebM. yuv420p halves the colour resolution, so both sides must be even:
// the writer takes the canvas without its last column or row where a side is
// odd (VideoSize tells). It lives in the video module (see video_module.h).
class VideoWriter final : public FrameWriter {
public:
    using Kind = VideoKind;

    VideoWriter(const std::string& path, bool overwrite, Kind kind, QSize canvas, int fps);
    ~VideoWriter() override;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    void Add(const Frame& frame) override;
    bool StoresChanges() const override { return false; }
    std::int64_t Finish() override;

    // The encoders' settings: x264's constant rate factor and preset (its own
    // defaults), and libvpx-vp9's constant quality and speed.
    static constexpr int H264Crf = 23;
    static constexpr const char* H264Preset = "medium";
    static constexpr int Vp9Crf = 32;
    static constexpr int Vp9Speed = 5;

private:
    // Sends a frame (null: the end) to the encoder and writes what comes out.
    void Encode(AVFrame* frame);
    [[noreturn]] void Fail(const std::string& what, int error) const;

    OutputFile file_;
    QSize size_;
    const char* encoderName_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool headerWritten_ = false;
    std::int64_t frames_ = 0;
};

} // namespace varcanza::render
