/*
 * Picks the box a slide's framing keeps in view: a given focus= wins at once, else a picture that
 * is cropped or moved is read as a small copy, searched with FindFocus, and the box found is
 * scaled back to the picture's upright pixels. `kind` is set to None first, so each return without
 * a box reports None.
 */
#include "slide_focus.h"

#include "read_picture.h"

namespace varcanza::render {

std::optional<RectF> FocusOf(const Slide& slide, bool find, QSize canvas, const FocusNote& note, FocusKind* kind)
{
    if (kind != nullptr)
        *kind = FocusKind::None;
    if (slide.focus) {
        if (kind != nullptr)
            *kind = FocusKind::Given;
        return slide.focus;
    }
    // Any camera motion counts as moving, so a moving picture is searched even when its fit would
    // show it whole.
    const bool moving = slide.motion.kind != MotionKind::None;
    // Contained or blurred and standing still, a picture is shown whole: not even its size is read.
    if (!find || slide.clip || (!moving && slide.fit != Fit::Cover && slide.fit != Fit::Auto))
        return std::nullopt;
    const QSize upright = UprightSizeOf(slide.path, slide.shown);
    // When the upright size cannot be read, FocusMatters is skipped and the search still runs, on
    // a copy sized from a square of FocusSearchSide.
    if (upright.isValid()
        && !FocusMatters(slide.fit, {upright.width(), upright.height()}, {canvas.width(), canvas.height()}, moving))
        return std::nullopt;
    const QSize search = FocusSearchSize(upright.isValid() ? upright : QSize(FocusSearchSide, FocusSearchSide));
    const QImage copy = ReadPicture(slide.path, slide.shown, search, Fit::Contain);
    const std::optional<Focus> found = FindFocus(copy, note);
    if (!found)
        return std::nullopt;
    if (kind != nullptr)
        *kind = found->kind == Focus::Kind::Faces ? FocusKind::Faces : FocusKind::Salience;
    // Found in the copy's pixels; given in the picture's own.
    const QRect box = found->box;
    const RectF inCopy{double(box.x()), double(box.y()), double(box.width()), double(box.height())};
    // Without a known upright size there is nothing to scale to, so the box stays in the copy's
    // pixels.
    return upright.isValid() ? ScaledBox(inCopy, {copy.width(), copy.height()}, {upright.width(), upright.height()})
                             : inCopy;
}

} // namespace varcanza::render
