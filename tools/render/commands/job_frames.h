#pragma once

// The show engine's frames handed to a RenderJob's writer: each frame with
// the rectangle it changes, a frame that lasts as one long frame or as
// repeats with nothing changed, as the output takes them.

#include "render_job.h"
#include "caption.h"
#include "show_player.h"

#include <QImage>

#include <functional>

namespace varcanza::render {

class JobFrames : public FrameSink {
public:
    // Frames of `format` (RGBX8888, or RGBA8888 when see-through) to `job`,
    // which is open; each is handed on sharing the engine's pixels, which
    // the writers read during the call only. `straight` answers
    // FrameSink::Straight, if given.
    JobFrames(RenderJob& job, QImage::Format format, std::function<bool(const SlideMoment&)> straight = {});

    void Add(ImageView frame, Rect changed, std::int64_t shownFor) override;
    bool SteadyRate() const override { return job_.SteadyRate(); }
    bool Straight(const SlideMoment& moment) override { return straight_ && straight_(moment); }

private:
    RenderJob& job_;
    QImage::Format format_;
    std::function<bool(const SlideMoment&)> straight_;
};

// A caption or a title as an overlay of the engine, bound to `slide`.
Overlay OverlayOf(const Caption& caption, int slide);

} // namespace varcanza::render
