#pragma once

// A video clip's pictures, decoded one at a time as a slideshow shows them.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace varcanza::render {

// A clip that cannot be used; what() is the cause alone, in English.
class ClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pictures of a video file (MP4, MOV, WebM, MKV: what Debian's
// libavformat and libavcodec read), asked for at times that never go back:
// each is the frame whose time is nearest, decoded only when it is due, so
// that at most two decoded frames are held whatever the clip's length. Time
// 0 is the first frame. Part of the video module.
class ClipSource {
public:
    // Opens the file's best video stream and decodes its first frame; throws
    // ClipError when either cannot be done.
    explicit ClipSource(const std::string& path);
    ~ClipSource();
    ClipSource(const ClipSource&) = delete;
    ClipSource& operator=(const ClipSource&) = delete;

    // The size it is shown at, in square pixels, before Rotation is applied.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Degrees clockwise its frames are turned to stand upright: 0, 90, 180 or 270.
    int Rotation() const { return rotation_; }
    // From the first frame's start to the last frame's end, as the file says.
    double Seconds() const { return seconds_; }
    bool HasSound() const { return hasSound_; }

    // Writes the frame nearest `seconds` (past the end: the last frame),
    // scaled to width x height, as RGBX8888 rows `stride` bytes apart. A
    // time before one asked for earlier gives the frame shown then again.
    void FrameAt(double seconds, int width, int height, std::uint8_t* pixels, std::ptrdiff_t stride);

    // Whether the clip's pictures are coded as a video writer codes its own
    // (BT.709, limited range), so that FrameInto keeps their colours.
    bool CodedAsHd() const;
    // Writes the frame nearest `seconds`, as FrameAt, scaled to the size and
    // pixel format of `target` (already allocated and writable), YUV to YUV
    // without a turn through RGB.
    void FrameInto(double seconds, AVFrame* target);

private:
    // Decodes on to the frame nearest `seconds`, which current_ then holds.
    void Advance(double seconds);
    void Open();
    void Free();
    // Decodes the next frame into next_; false at the end of the clip.
    bool DecodeNext();
    double TimeOf(const AVFrame* frame) const;

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* current_ = nullptr; // the frame last shown
    AVFrame* next_ = nullptr;    // the one after it, once decoded
    bool haveNext_ = false;
    bool ended_ = false;
    SwsContext* scaler_ = nullptr;
    SwsContext* yuvScaler_ = nullptr;
    int stream_ = -1;
    std::int64_t start_ = 0; // the first frame's time, in the stream's time base
    std::int64_t lastTimestamp_ = 0;
    int width_ = 0, height_ = 0, rotation_ = 0;
    double seconds_ = 0;
    bool hasSound_ = false;
};

} // namespace varcanza::render

// The clip behind the module's C handle.
struct VarcanzaClip {
    varcanza::render::ClipSource source;
};
