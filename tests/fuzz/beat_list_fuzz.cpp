// The parser of a slideshow's beat file (--beats) on any bytes: it never
// crashes, and the times it reads are what a beat file can mean.

#include "beat_list.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const varcanza::render::BeatList list = varcanza::render::ParseBeatList(text);
    // Either times or an error naming what is wrong, never both or neither.
    if (list.error.empty() == list.times.empty())
        std::abort();
    if (!list.times.empty() && list.times.size() < 2)
        std::abort();
    double before = -1;
    for (const double time : list.times) {
        if (!std::isfinite(time) || time < 0 || time > 86'400 || time <= before)
            std::abort();
        before = time;
    }
    return 0;
}
