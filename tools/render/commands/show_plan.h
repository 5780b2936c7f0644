#pragma once

// A slideshow's plan: when each slide comes in and how long it stays, on
// which beat, and where each voice is heard; and the show's document with
// that plan (--plan), printed instead of the show.

#include "document.h"
#include "show_timing.h"
#include "slide_timing.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"
#include "sound_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// The plan of `slides` timed as `timing` at `fps`, cut on `beats` (if on the
// beat), its voices (sound.voices, placed in the show's time) as heard.
DocumentPlan PlanOf(const SlideTiming& timing, const ShowBeats& beats, FrameRate fps, const SoundSettings& sound);

// Prints on stdout the resolved `document` of the show made of `slides` as
// `options` ask, with `plan`: each picture's focus found as the show finds
// it (unless given) and the beats found in the music, so that rendering the
// document again searches nothing, every file name absolute; as JSON, or as
// an aligned table with --plan=text. Opens no output and writes no file.
// With --plan=sheet, draws instead the storyboard of `shown` (the slides as
// the show plays them, `slides` looped to the music) as `timing` places them.
void PrintShowPlan(ShowDocument document, const std::vector<Slide>& slides, const std::vector<Slide>& shown,
                   const SlideTiming& timing, const SlideshowOptions& options, const ShowBeats& beats, DocumentPlan plan,
                   const std::function<void(const std::string&)>& note);

} // namespace varcanza::render
