#pragma once

// When each picture of a slideshow falls: as its holds ask, stretched to the
// music's length, or cut on the music's beats.

#include "slide_timing.h"
#include "slideshow.h"

#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// The timing of `slides` (read, in order) as `options` ask. With --sync, the
// music's beats are found (only as much of it as the show could need, unless
// the show ends with it) and the reveals start on them; music with no steady
// beat is told through `note`, and the show keeps the timing asked for (a
// hold in beats then lasts --hold). Throws RenderError: a hold in beats
// without --sync, or reveals that outlast the music the show is fitted to.
SlideTiming TimeShow(const std::vector<Slide>& slides, const SlideshowOptions& options,
                     const std::function<void(const std::string&)>& note);

} // namespace varcanza::render
