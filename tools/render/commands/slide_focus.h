#pragma once

// What a slide's cover and camera keep in frame: its list line's focus=, or
// the box found on a small copy of its picture; the same for a show and its plan.

#include "focus_finder.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"

#include <optional>

namespace varcanza::render {

// The focus of `slide` in its picture's own upright pixels: its list line's,
// else (with `find`, for a picture that a cover or a camera move may crop)
// the box FindFocus finds on a copy of at most FocusSearchSide a side, else
// none. `note` hears, once, why pictures go without. Throws RenderError for
// a picture that cannot be read.
std::optional<RectF> FocusOf(const Slide& slide, bool find, const FocusNote& note = {});

} // namespace varcanza::render
