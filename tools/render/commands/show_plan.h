#pragma once

// A slideshow's plan (--plan): when each slide comes in and how long it
// stays, on which beat and by which reveal, printed instead of the show.

#include "slideshow.h"

#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// Prints on stdout the plan of the show that `options` ask for, made of
// `slides` as RunSlideshow has them (gathered, the unreadable ones left
// out), timed by TimeShow and revealed by RevealsOf as the show is, so that
// the plan and the show never differ: as JSON, or as an aligned table.
// Opens no output and writes no file. Throws RenderError as the show would.
void PrintShowPlan(const std::vector<Slide>& slides, const SlideshowOptions& options,
                   const std::function<void(const std::string&)>& note);

} // namespace varcanza::render
