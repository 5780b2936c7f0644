/*
 * Opens a clip through the video module and decodes its frames on request, turning the module's
 * status codes into exceptions. The constructor loads the module, opens the clip and keeps its
 * size, turn, length and sound flag. FrameAt has the module decode straight into a QImage's bits
 * at the stored, unturned size, then rotates the image upright.
 */
#include "video_clip.h"

#include "render_error.h"
#include "output_file.h"
#include "video_module.h"

#include <QTransform>

#include <array>
#include <new>

namespace varcanza::render {

namespace {

using Message = std::array<char, 1024>;

void CheckClip(int status, const Message& message)
{
    if (status == VARCANZA_VIDEO_OK)
        return;
    if (status == VARCANZA_VIDEO_NO_MEMORY)
        throw std::bad_alloc();
    // An empty message from the module falls back to a general cause.
    throw ClipUnreadable(message[0] != 0 ? message.data() : "the video module could not read it");
}

} // namespace

VideoClip::VideoClip(const QString& path)
{
    try {
        module_ = &LoadVideoModule("cannot read a clip");
    } catch (const RenderError& error) {
        // A module that cannot load is reported as ClipUnreadable, so callers catch one exception
        // type for a clip.
        throw ClipUnreadable(error.what());
    }
    VarcanzaClipInfo info{};
    info.struct_size = sizeof info;
    Message message{};
    CheckClip(module_->clipOpen(LocalPath(path).c_str(), &clip_, &info, message.data(), message.size()), message);
    rotation_ = info.rotation;
    // A turn of 90 or 270 swaps the sides: a 1920 x 1080 stream turned 90 shows as 1080 x 1920.
    size_ = rotation_ % 180 == 90 ? QSize(info.height, info.width) : QSize(info.width, info.height);
    seconds_ = info.seconds;
    hasSound_ = info.has_sound != 0;
}

VideoClip::~VideoClip()
{
    if (module_ != nullptr)
        module_->clipClose(clip_);
}

QImage VideoClip::FrameAt(double seconds, QSize size)
{
    // Decoded on its side, then turned upright.
    const QSize stored = rotation_ % 180 == 90 ? size.transposed() : size;
    QImage frame(stored, QImage::Format_RGBX8888);
    if (frame.isNull())
        throw std::bad_alloc();
    Message message{};
    CheckClip(module_->clipFrame(clip_, seconds, stored.width(), stored.height(), frame.bits(), frame.bytesPerLine(),
                                 message.data(), message.size()),
              message);
    if (rotation_ != 0)
        frame = frame.transformed(QTransform().rotate(rotation_));
    return frame;
}

} // namespace varcanza::render
