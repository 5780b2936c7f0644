/*
 * Returns a copy of the show's sound settings with a voice added for each slide that names one,
 * starting at the frame the slide's reveal in begins, turned back into seconds. Only the first
 * timing.Pictures() slides are read, and a voice is refused when the output is not a video.
 */
#include "slide_voices.h"

#include "render_error.h"

namespace varcanza::render {

SoundSettings WithSlideVoices(const SoundSettings& sound, const std::vector<Slide>& slides, const SlideTiming& timing,
                              const OutputOptions& output)
{
    const FrameRate fps = output.fps;
    SoundSettings voiced = sound;
    for (int i = 0; i < timing.Pictures(); ++i) {
        const Slide& slide = slides[static_cast<std::size_t>(i)];
        if (slide.voice.empty())
            continue;
        // Thrown only when a slide has a voice, so a voiceless show still renders to a GIF or
        // frames.
        if (!IsVideo(output.kind))
            throw RenderError(slide.shown + ": voice= needs an .mp4 or .webm --out: a GIF, a WebP or PNG frames "
                                            "cannot carry sound");
        // Slide i is brought in by reveal i - 1; the first slide has no reveal and starts at frame
        // 0.
        const std::int64_t frame = i == 0 ? 0 : timing.RevealStart(i - 1);
        // Frames back to seconds: frame 75 at 25/1 fps is 75 × 1 / 25 = 3 s.
        voiced.voices.push_back({slide.voice, static_cast<double>(frame * fps.den) / static_cast<double>(fps.num)});
    }
    return voiced;
}

} // namespace varcanza::render
