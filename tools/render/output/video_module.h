#pragma once

// The program's side of the video module: MP4 and WebM writers, sound
// lengths, the music's beats and the clips a slideshow shows, through
// varcanza-video.so, loaded only when a video is written, music measured or a
// clip read.

#include "frame_writer.h"
#include "output_options.h"
#include "sound_settings.h"
#include "timing.h"

#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video_module_api.h"

namespace varcanza::render {

enum class VideoKind { Mp4, WebM };

// The size of the video made from a canvas: yuv420p halves the colour
// resolution, so each side goes down to an even number, at least 2.
inline QSize VideoSize(QSize canvas)
{
    return {std::max(2, canvas.width() & ~1), std::max(2, canvas.height() & ~1)};
}

// A clip's sound, heard from the video's frame `firstFrame` for `frames` frames.
struct ClipSound {
    QString path;
    std::int64_t firstFrame = 0;
    std::int64_t frames = 0;
};

// What a video is made of (see video_module_api.h for each field's meaning).
struct VideoSettings {
    std::string path; // "-": standard output
    bool overwrite = false;
    VideoKind kind = VideoKind::Mp4;
    QSize canvas;
    FrameRate fps;
    bool alpha = false; // RGBA8888 frames, transparency kept (WebM only)
    std::int64_t frames = 0; // the video's length, which the sound follows
    SoundSettings sound;     // the music, or none
    std::vector<ClipSound> clipSounds; // mixed in under the music (which they make alone without it)
    std::vector<std::pair<std::string, std::string>> tags; // the container's metadata, key and value
    std::optional<int> crf; // none: the encoder's default
    std::string preset;     // empty: the default
    std::vector<TimedText> subtitles; // a track of their own
};

// A writer of MP4 or WebM. Videos are written by a module of their own
// beside the program, loaded only when a video is asked for: libavcodec and
// libavformat bring over a hundred libraries, which every start of
// varcanza-render would otherwise load. Throws RenderError when the module
// cannot be loaded or the video cannot be started; a bad sound file gives
// "--audio 'FILE': CAUSE".
std::unique_ptr<FrameWriter> OpenVideoWriter(const VideoSettings& settings);

// The length of a show's sound in seconds: its music's files in turn, less
// their crossfades, read through to their end, or the end of its last voice,
// whichever is later; throws RenderError "--audio 'FILE': CAUSE" (or
// "--voice ...") for a file that is not sound this program reads.
double AudioLength(const SoundSettings& sound);

// The beats of a show's music in its first `until` seconds (0: all of it),
// found by the video module (aubio), at the octave of the tempo nearest
// `bpm` (0: as found); throws as AudioLength does.
MusicBeats FindMusicBeats(const SoundSettings& sound, double until = 0, double bpm = 0);

// The "varcanza-" keys of a video's container metadata (keys in lower case);
// throws RenderError "'PATH': CAUSE" for a file that is not a video.
std::vector<std::pair<std::string, std::string>> ReadVideoTags(const std::string& path);

// What a join is made of (see VarcanzaJoinSettings).
struct JoinSettings {
    std::string path;
    bool overwrite = false;
    VideoKind kind = VideoKind::Mp4;
    std::vector<std::string> parts;   // in order
    std::vector<std::int64_t> frames; // each part's
    FrameRate fps;
    SoundSettings sound; // or none
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<TimedText> subtitles; // the show's, rising by start
    // Told the frames copied so far, now and then; may throw to stop.
    std::function<void(std::int64_t)> progress;
};
// Joins a show's parts into one video; returns its size in bytes. Throws
// RenderError naming the part or the output.
std::int64_t JoinVideos(const JoinSettings& settings);

// The module's functions, resolved once when first asked for; the module
// stays loaded until the program ends. Throws RenderError "PURPOSE: why"
// when the module cannot be used.
struct VideoModuleFunctions {
    decltype(&varcanza_video_interface) interface = nullptr;
    decltype(&varcanza_video_open) open = nullptr;
    decltype(&varcanza_video_add) add = nullptr;
    decltype(&varcanza_video_add_clip) addClip = nullptr;
    decltype(&varcanza_video_repeat) repeat = nullptr;
    decltype(&varcanza_video_finish) finish = nullptr;
    decltype(&varcanza_video_close) close = nullptr;
    decltype(&varcanza_audio_length) audioLength = nullptr;
    decltype(&varcanza_audio_beats) audioBeats = nullptr;
    decltype(&varcanza_beats_free) beatsFree = nullptr;
    decltype(&varcanza_clip_open) clipOpen = nullptr;
    decltype(&varcanza_clip_frame) clipFrame = nullptr;
    decltype(&varcanza_clip_close) clipClose = nullptr;
    decltype(&varcanza_video_tags) tags = nullptr;
    decltype(&varcanza_video_join) join = nullptr;
    std::string error; // why it cannot be used
};
const VideoModuleFunctions& LoadVideoModule(const std::string& purpose);

} // namespace varcanza::render
