#include "overlay.h"

#include <algorithm>
#include <cmath>

namespace varcanza {

void DrawOverlay(ImageView overlay, std::int32_t x, std::int32_t y, double opacity, MutableImageView frame,
                 bool seeThrough)
{
    // The opacity in 256ths; each of the overlay's bytes (premultiplied) scaled by it.
    const auto scale = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    if (scale == 0)
        return;
    const std::int32_t left = std::max(x, 0), top = std::max(y, 0);
    const std::int32_t right = std::min(x + overlay.width, frame.width);
    const std::int32_t bottom = std::min(y + overlay.height, frame.height);
    for (std::int32_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = overlay.Row(row - y);
        std::uint32_t* to = frame.Row(row);
        for (std::int32_t column = left; column < right; ++column) {
            const std::uint32_t o = from[column - x];
            if (o == 0)
                continue;
            const std::uint32_t p = to[column];
            // The overlay's alpha at this opacity, and what it leaves of the pixel below, in 255ths.
            const std::uint32_t alpha = (Channel(o, 3) * scale + 128) >> 8;
            const std::uint32_t left255 = 255 - alpha;
            const std::uint32_t below = seeThrough ? Channel(p, 3) : 255;
            // Premultiplied: what shows is the overlay's colour plus the pixel's own, covered.
            const std::uint32_t shown = alpha * 255 + below * left255; // the result's alpha, in 255ths of 255
            std::uint32_t out = seeThrough ? ((shown + 127) / 255) << 24 : (p & 0xFF000000u);
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t over = (Channel(o, c) * scale + 128) >> 8;
                // Premultiplied sum in 255ths of 255, then back to the straight colour over the alpha shown.
                const std::uint32_t sum = over * 255 * 255 + Channel(p, c) * below * left255;
                const std::uint32_t level = shown == 0 ? 0 : std::min<std::uint32_t>((sum + shown / 2) / shown, 255);
                out |= level << (8 * c);
            }
            to[column] = out;
        }
    }
}

} // namespace varcanza
