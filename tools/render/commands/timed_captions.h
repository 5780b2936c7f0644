#pragma once

// Captions over spans of a show's frames (its subtitles), drawn over the
// frames on their way to the writer.

#include "caption.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace varcanza::render {

class TimedCaptions {
public:
    // Shows `caption` over frames `first` to `end` (not included); spans are
    // added in order and do not overlap.
    void Add(std::int64_t first, std::int64_t end, Caption caption);
    bool Empty() const { return spans_.empty(); }

    // The span shown at `frame`, if any.
    std::optional<std::size_t> ShownAt(std::int64_t frame) const;
    // The first frame after `frame` at which what is shown changes (INT64_MAX: none).
    std::int64_t NextChange(std::int64_t frame) const;
    // Draws span `span`'s caption onto a frame.
    void DrawOn(QImage& frame, std::size_t span) const;

private:
    struct Span {
        std::int64_t first, end;
        Caption caption;
    };
    // The first span that ends after `frame`.
    std::vector<Span>::const_iterator EndingAfter(std::int64_t frame) const;

    std::vector<Span> spans_;
};

} // namespace varcanza::render
