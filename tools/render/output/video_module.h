#pragma once

// The program's side of the video module: MP4 and WebM writers and sound
// lengths through varcanza-video.so, loaded only when a video is written.

#include "frame_writer.h"
#include "sound_settings.h"
#include "timing.h"

#include <QSize>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace varcanza::render {

enum class VideoKind { Mp4, WebM };

// The size of the video made from a canvas: yuv420p halves the colour
// resolution, so each side goes down to an even number, at least 2.
inline QSize VideoSize(QSize canvas)
{
    return {std::max(2, canvas.width() & ~1), std::max(2, canvas.height() & ~1)};
}

// What a video is made of (see video_module_api.h for each field's meaning).
struct VideoSettings {
    std::string path; // "-": standard output
    bool overwrite = false;
    VideoKind kind = VideoKind::Mp4;
    QSize canvas;
    FrameRate fps;
    bool alpha = false; // RGBA8888 frames, transparency kept (WebM only)
    std::int64_t frames = 0; // the video's length, which the sound follows
    SoundSettings sound;     // none: a silent video
};

// A writer of MP4 or WebM. Videos are written by a module of their own
// beside the program, loaded only when a video is asked for: libavcodec and
// libavformat bring over a hundred libraries, which every start of
// varcanza-render would otherwise load. Throws RenderError when the module
// cannot be loaded or the video cannot be started; a bad sound file gives
// "--audio 'FILE': CAUSE".
std::unique_ptr<FrameWriter> OpenVideoWriter(const VideoSettings& settings);

// The length of a show's music in seconds (its files in turn, less their
// crossfades), read through to its end; throws RenderError "--audio 'FILE':
// CAUSE" for a file that is not sound this program reads.
double AudioLength(const SoundSettings& sound);

// The beats of a show's music in its first `until` seconds (0: all of it),
// found by the video module (aubio); throws as AudioLength does.
MusicBeats FindMusicBeats(const SoundSettings& sound, double until = 0);

} // namespace varcanza::render
