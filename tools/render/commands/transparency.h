#pragma once

// TransparentFrames: the frames of a see-through export of the window's
// demonstration, whose runs are played on panes. The effects copy colours
// only (a pane's pixels are opaque), so the transparency of what is shown is
// followed beside them: a pixel shows the upper picture, with its alpha, once
// the run has reached it, as each run's reveal map says.

#include "catalogue.h"
#include "reveal_map.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

namespace varcanza::render {

class TransparentFrames {
public:
    // `from` and `to`: the placed pictures, RGBA8888 (not premultiplied) of
    // one size; the demonstration's runs each start from `from` again.
    TransparentFrames(const QImage& from, const QImage& to);

    // The frame as shown: the canvas's colours with each pixel's alpha, after
    // `steps` steps of the whole export (the demonstration's counted on from
    // run to run; a count that ends a run shows that run finished). Only the
    // pixels in `set` are looked at again, unless `whole`. Valid until the
    // next call.
    const QImage& Frame(const QImage& canvas, const QRegion& set, std::int64_t steps, bool whole);

    // The pictures as the panes take them: RGBX8888, the same colours.
    static QImage Opaque(const QImage& picture);

private:
    void Update(const QImage& canvas, QRect rect);

    QImage from_, to_;
    std::vector<EffectSettings> runs_;
    std::vector<std::int64_t> ends_; // the steps at the end of each run, counted from the first
    std::size_t run_ = 0;
    RevealMap map_; // the current run's
    std::int64_t runSteps_ = 0;
    QImage shown_;
};

} // namespace varcanza::render
