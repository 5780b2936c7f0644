/*
 * Picks and builds the writer for an output's kind, passing on just the options that kind reads:
 * WebP and GIF get loops and transparency as AnimationSettings, a video gets a VideoSettings
 * filled from the output and the sound, and PNG frames get the pattern and the numbering.
 */
#include "open_writer.h"

#include "gif_writer.h"
#include "png_frames_writer.h"
#include "video_module.h"
#include "webp_writer.h"

namespace varcanza::render {

std::unique_ptr<FrameWriter> OpenWriter(const OutputOptions& output, QSize size, std::int64_t frames, bool transparent,
                                        const SoundSettings& sound, const std::vector<ClipSound>& clipSounds)
{
    switch (output.kind) {
    case OutputKind::WebP:
        return std::make_unique<WebPWriter>(output.out, output.overwrite, size, output.quality,
                                            AnimationSettings{output.loops, transparent});
    case OutputKind::Gif:
        return std::make_unique<GifWriter>(output.out, output.overwrite, size, AnimationSettings{output.loops, transparent});
    case OutputKind::Mp4:
    // MP4 and WebM share one path; only video.kind tells them apart.
    case OutputKind::WebM: {
        VideoSettings video;
        video.path = output.out;
        video.overwrite = output.overwrite;
        video.kind = output.kind == OutputKind::Mp4 ? VideoKind::Mp4 : VideoKind::WebM;
        video.canvas = size;
        video.fps = output.fps;
        video.alpha = transparent;
        video.frames = frames;
        video.sound = sound;
        video.clipSounds = clipSounds;
        video.tags = output.tags;
        video.crf = output.crf;
        video.preset = output.preset;
        video.subtitles = output.subtitles;
        return OpenVideoWriter(video);
    }
    case OutputKind::EditorProject:
        break; // written by the slideshow's exporter, never frame by frame
    case OutputKind::PngFrames:
        // A part of a show (output.part set) leaves the frames past its own in place.
        return std::make_unique<PngFramesWriter>(output.out, output.pattern, frames, output.overwrite,
                                                 output.firstNumber, output.part.has_value(), output.tags);
    }
    // Reached for EditorProject, whose files are not written frame by frame, so the caller gets no
    // writer.
    return nullptr;
}

} // namespace varcanza::render
