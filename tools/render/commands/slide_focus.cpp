#include "slide_focus.h"

#include "read_picture.h"

namespace varcanza::render {

std::optional<RectF> FocusOf(const Slide& slide, bool find, const FocusNote& note)
{
    if (slide.focus)
        return slide.focus;
    // Contained or blurred and standing still, a picture is shown whole.
    const bool crops = slide.fit == Fit::Cover || slide.fit == Fit::Auto || slide.motion.kind != MotionKind::None;
    if (!find || slide.clip || !crops)
        return std::nullopt;
    const QSize upright = UprightSizeOf(slide.path, slide.shown);
    const QSize search = FocusSearchSize(upright.isValid() ? upright : QSize(FocusSearchSide, FocusSearchSide));
    const QImage copy = ReadPicture(slide.path, slide.shown, search, Fit::Contain);
    const std::optional<Focus> found = FindFocus(copy, note);
    if (!found)
        return std::nullopt;
    // Found in the copy's pixels; given in the picture's own.
    const double across = upright.isValid() ? double(upright.width()) / copy.width() : 1.0;
    const double down = upright.isValid() ? double(upright.height()) / copy.height() : 1.0;
    const QRect box = found->box;
    return RectF{box.x() * across, box.y() * down, box.width() * across, box.height() * down};
}

} // namespace varcanza::render
