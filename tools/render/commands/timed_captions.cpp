/*
 * Keeps captions on half-open frame spans, stored in frame order, and answers frame lookups by
 * binary search on span ends through EndingAfter. Add must therefore be called in frame order with
 * no overlaps.
 */
#include "timed_captions.h"

#include <algorithm>
#include <limits>

namespace varcanza::render {

void TimedCaptions::Add(std::int64_t first, std::int64_t end, Caption caption)
{
    // Empty or backwards spans are dropped, so every stored span covers at least one frame.
    if (first < end)
        spans_.push_back({first, end, std::move(caption)});
}

std::vector<TimedCaptions::Span>::const_iterator TimedCaptions::EndingAfter(std::int64_t frame) const
{
    return std::upper_bound(spans_.begin(), spans_.end(), frame, [](std::int64_t f, const Span& s) { return f < s.end; });
}

std::optional<std::size_t> TimedCaptions::ShownAt(std::int64_t frame) const
{
    const auto span = EndingAfter(frame);
    if (span == spans_.end() || span->first > frame)
        return std::nullopt;
    return static_cast<std::size_t>(span - spans_.begin());
}

std::int64_t TimedCaptions::NextChange(std::int64_t frame) const
{
    const auto span = EndingAfter(frame);
    if (span == spans_.end())
        return std::numeric_limits<std::int64_t>::max();
    // With spans [10,20) and [30,40), frame 20 gives 30 (the next start) and frame 35 gives 40
    // (the current end).
    return span->first > frame ? span->first : span->end;
}

void TimedCaptions::DrawOn(QImage& frame, std::size_t span) const { spans_[span].caption.DrawOn(frame, 1); }

} // namespace varcanza::render
