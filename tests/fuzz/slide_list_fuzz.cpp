// The slideshow's list parser on any bytes: it never crashes, and what it
// reads is what a list can mean.

#include "slide_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const varcanza::render::SlideList list = varcanza::render::ParseSlideList(text);
    // Either pictures or an error naming what is wrong, never both or neither.
    if (list.error.empty() == list.slides.empty())
        std::abort();
    int line = 0;
    for (const varcanza::render::SlideLine& slide : list.slides) {
        const bool sound = slide.line > line && !slide.picture.empty() && slide.picture.find('\n') == std::string::npos
            && slide.picture.front() != ' ' && slide.picture.back() != ' ' && slide.picture.front() != '#'
            && (!slide.hold || (*slide.hold >= 0 && *slide.hold <= varcanza::render::MaxSlideSeconds));
        if (!sound)
            std::abort();
        line = slide.line;
    }
    return 0;
}
