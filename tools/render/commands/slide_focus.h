#pragma once

// What a slide's cover and camera keep in frame: its list line's focus=, or
// the box found on a small copy of its picture; the same for a show and its plan.

#include "focus_finder.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"

#include <QSize>

#include <optional>

namespace varcanza::render {

// What a slide's focus box holds: faces, a salient region, or what its list
// line's focus= gives; none without a box.
enum class FocusKind { None, Faces, Salience, Given };

// "faces", "salient" or "given" (none: "").
inline const char* FocusKindName(FocusKind kind)
{
    return kind == FocusKind::Faces ? "faces" : kind == FocusKind::Salience ? "salient" : kind == FocusKind::Given ? "given" : "";
}

// The focus of `slide` in its picture's own upright pixels: its list line's,
// else (with `find`, for a picture that a cover or a camera move crops on a
// `canvas`, as FocusMatters says) the box FindFocus finds on a copy of at most
// FocusSearchSide a side, else none; `kind`, when given, hears what the box
// holds. `note` hears, once, why pictures go without. Throws RenderError for
// a picture that cannot be read.
std::optional<RectF> FocusOf(const Slide& slide, bool find, QSize canvas, const FocusNote& note = {},
                             FocusKind* kind = nullptr);

} // namespace varcanza::render
