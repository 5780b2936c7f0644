#pragma once

// ChangedArea: where a run has set pixels since the last look.

#include <algorithm>
#include <array>
#include <cstdint>

namespace varcanza {

// Where the pixels set on a pane since the last look lie: one bounding
// rectangle for each quarter of the pane, so that bands far apart (a
// curtain's two) do not make one rectangle of everything between them.
class ChangedArea {
public:
    // Inclusive bounds; empty when right < left.
    struct Rect {
        std::int32_t left, top, right, bottom;
        bool Empty() const noexcept { return right < left; }
    };

    ChangedArea() = default;
    ChangedArea(std::int32_t width, std::int32_t height) noexcept : width_(width), height_(height) { Clear(); }

    void Note(std::int32_t x, std::int32_t y) noexcept
    {
        Rect& r = quarters_[(y >= height_ / 2 ? 2 : 0) + (x >= width_ / 2 ? 1 : 0)];
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
    }
    // The whole pane changed.
    void NoteAll() noexcept
    {
        Clear();
        quarters_[0] = {0, 0, width_ - 1, height_ - 1};
    }
    void Clear() noexcept { quarters_.fill({width_, height_, -1, -1}); }

    // The four rectangles, empty ones too; the area starts afresh.
    std::array<Rect, 4> Take() noexcept
    {
        const auto taken = quarters_;
        Clear();
        return taken;
    }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::array<Rect, 4> quarters_{};
};

} // namespace varcanza
