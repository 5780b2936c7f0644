#pragma once

// The voices a slideshow's list gives its slides, placed in the show's time.

#include "output_options.h"
#include "slide_timing.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"
#include "sound_settings.h"

#include <vector>

namespace varcanza::render {

// `sound` with each slide's voice= added (after --voice's), starting with
// the reveal that brings its slide in (the show's start for the first), at
// the output's rate. Throws RenderError naming the slide when the output
// carries no sound.
SoundSettings WithSlideVoices(const SoundSettings& sound, const std::vector<Slide>& slides, const SlideTiming& timing,
                              const OutputOptions& output);

} // namespace varcanza::render
