/*
 * Tracks a see-through export's alpha beside the panes. The constructor counts each demonstration
 * run's steps into cumulative ends. Frame finds the run that a total step count falls in and
 * rebuilds the reveal map when the run changes. Update composites from_ and to_ through that map
 * into shown_, then replaces the colours with the canvas's while keeping the composited alpha.
 */
#include "transparency.h"

#include "composite.h"
#include "demonstration.h"
#include "image_pixels.h"
#include "memory_pane.h"

#include <cstring>

namespace varcanza::render {

TransparentFrames::TransparentFrames(const QImage& from, const QImage& to)
    : from_(from), to_(to), runs_(DemonstrationEffects.begin(), DemonstrationEffects.end()), shown_(from.copy())
{
    std::int64_t end = 0;
    for (const EffectSettings& run : runs_) {
        // Each run's length comes from a dry run on trace panes, and ends_ accumulates the
        // lengths: runs of 100 and 50 steps give ends_ {100, 150}.
        end += CountSteps(from.width(), from.height(), [&run](TracePane& Src, TracePane& Dst) { PlayEffect(run, Src, Dst); });
        ends_.push_back(end);
    }
    map_ = RevealMap::Of(runs_[0], from.width(), from.height());
}

QImage TransparentFrames::Opaque(const QImage& picture)
{
    QImage opaque = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < opaque.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x)
            row[x] |= 0xFF000000u; // RGBA8888 read as a word: alpha is the high byte
    }
    opaque.reinterpretAsFormat(QImage::Format_RGBX8888);
    return opaque;
}

const QImage& TransparentFrames::Frame(const QImage& canvas, const QRegion& set, std::int64_t steps, bool whole)
{
    std::size_t run = 0;
    // A count equal to a run's end stays in that run, showing it finished. With ends {100, 150},
    // steps 100 is run 0 at runSteps_ 100, and steps 101 is run 1 at runSteps_ 1. Counts past the
    // last end stay in the last run.
    while (run + 1 < ends_.size() && steps > ends_[run])
        ++run;
    if (run != run_) {
        run_ = run;
        map_ = RevealMap::Of(runs_[run], from_.width(), from_.height());
        // A new run's map changes what every pixel shows, so the whole canvas is redone whatever
        // `set` says.
        whole = true;
    }
    runSteps_ = steps - (run == 0 ? 0 : ends_[run - 1]);
    if (whole) {
        Update(canvas, canvas.rect());
    } else {
        for (const QRect& rect : set)
            Update(canvas, rect & canvas.rect());
    }
    return shown_;
}

void TransparentFrames::Update(const QImage& canvas, QRect rect)
{
    if (rect.isEmpty())
        return;
    // The pictures as the reveal shows them, whose alpha is the frame's; the colours are the canvas's.
    Composite(RowsOf(from_), RowsOf(to_), map_, {runSteps_}, RowsOf(shown_),
              {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* colours = reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y));
        auto* out = reinterpret_cast<std::uint32_t*>(shown_.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            out[x] = (colours[x] & 0x00FFFFFFu) | (out[x] & 0xFF000000u); // RGBA8888 read as a word: alpha is the high byte
    }
}
} // namespace varcanza::render
