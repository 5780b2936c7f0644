#include "font_warm_up.h"

#include <system_error>

#ifdef VARCANZA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace varcanza {

FontWarmUp::FontWarmUp()
{
#ifdef VARCANZA_HAVE_FONTCONFIG
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself, as it would anyway.
    }
#endif
}

FontWarmUp::~FontWarmUp() { Wait(); }

void FontWarmUp::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace varcanza
