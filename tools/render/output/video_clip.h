#pragma once

// A video clip as a slideshow shows it: its size, length and frames, read
// through the video module.

#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>
#include <string>

struct VarcanzaClip;

namespace varcanza::render {

struct VideoModuleFunctions;

// A clip that cannot be shown; what() is the cause alone.
class ClipUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A clip open for reading, its first frame already decoded. Frames are
// decoded as they are asked for, at times that never go back, so that only
// a frame or two is held however long the clip is.
class VideoClip {
public:
    // Throws ClipUnreadable with the cause when the module cannot be loaded
    // or the clip cannot be decoded.
    explicit VideoClip(const QString& path);
    ~VideoClip();
    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

    // Its size as shown, upright (square pixels, after any turn it carries).
    QSize Size() const { return size_; }
    double Seconds() const { return seconds_; }
    bool HasSound() const { return hasSound_; }

    // The frame nearest `seconds` from its start (past its end: the last),
    // upright and scaled to `size`, as RGBX8888. Throws ClipUnreadable.
    QImage FrameAt(double seconds, QSize size);

    // Whether its frames are stored as they are shown (no turn).
    bool Unturned() const { return rotation_ == 0; }
    // The module's handle, for a video writer that takes its frames straight.
    VarcanzaClip* Handle() const { return clip_; }

private:
    const VideoModuleFunctions* module_ = nullptr;
    VarcanzaClip* clip_ = nullptr;
    QSize size_;
    int rotation_ = 0;
    double seconds_ = 0;
    bool hasSound_ = false;
};

} // namespace varcanza::render
