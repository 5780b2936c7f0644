#pragma once

#include "effects.h"

#include <QImage>

#include <cstdint>
#include <functional>

namespace varcanza::render {

// A pane over the pixels of a picture in RGBX8888 (0xFFBBGGRR words, as the
// window's panes), that counts the points set on it and calls `stopped` when
// the count reaches `stop`.
class CanvasPane final : public SurfacePane {
public:
    explicit CanvasPane(QImage& canvas)
    {
        Attach(reinterpret_cast<std::uint32_t*>(canvas.bits()), canvas.width(), canvas.height(),
               canvas.bytesPerLine() / 4);
    }

    void PSet(float x, float y, Colour colour) override
    {
        Put(x, y, colour);
        if (++steps == stop) [[unlikely]]
            stopped();
    }

    std::int64_t steps = 0;
    std::int64_t stop = -1;
    std::function<void()> stopped;
};

} // namespace varcanza::render
