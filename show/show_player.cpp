/*
 * Turns a timeline into frames: each frame's moment and overlay opacities come from the timeline
 * alone, and DrawMoment either returns the shown slide's own picture or fills the player's frame
 * by copying or compositing a reveal, then draws the overlays. Play walks frames in order, skips
 * drawing a frame SameAs finds identical to the last, and gives the sink each repeat or the run's
 * length. It keeps a copy of the last still frame to find the next one's changed rectangle, and
 * releases slides the shown slide has passed.
 */
#include "show_player.h"

#include "row_bands.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace varcanza {

namespace {

// Fewer rows than this a band are composited on one thread.
constexpr std::int32_t RowsPerBand = 64;

} // namespace

Rect ChangedRect(ImageView before, ImageView after)
{
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(after.width);
    const auto rowDiffers = [&](std::int32_t y) { return std::memcmp(before.Row(y), after.Row(y), rowBytes) != 0; };
    std::int32_t top = 0, bottom = after.height;
    // Rows are compared first to find the top and bottom that differ; with none, the rectangle is
    // empty.
    while (top < bottom && !rowDiffers(top))
        ++top;
    if (top == bottom)
        return {};
    // Cannot pass top, since row top differs.
    while (!rowDiffers(bottom - 1))
        --bottom;
    std::int32_t left = after.width, right = 0;
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::uint32_t* a = before.Row(y);
        const std::uint32_t* b = after.Row(y);
        std::int32_t x = 0;
        // Each row scans only columns not yet known to differ, so left and right only widen; a
        // lone different pixel at (5, 3) gives {5, 3, 1, 1}.
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        std::int32_t end = after.width;
        while (end > right && a[end - 1] == b[end - 1])
            --end;
        right = std::max(right, end);
    }
    return {left, top, right - left, bottom - top};
}

ShowPlayer::ShowPlayer(const ShowTimeline& timeline, Size frame, ShowLook look, ShowSlides& slides,
                       std::vector<Overlay> overlays)
    : timeline_(timeline), size_(frame), look_(look), slides_(slides), overlays_(std::move(overlays)), frame_(frame)
{
}

std::vector<double> ShowPlayer::OverlayOpacities(std::int64_t frame) const
{
    std::vector<double> opacities;
    for (const Overlay& overlay : overlays_) {
        // An overlay tied to a slide fades with it; one with a negative slide is fully on over
        // [firstFrame, endFrame); either is scaled by its own opacity.
        const double fade = overlay.slide >= 0 ? timeline_.SlideOverlayOpacity(overlay.slide, frame)
            : frame >= overlay.firstFrame && frame < overlay.endFrame ? 1.0
                                                                        : 0.0;
        opacities.push_back(fade * overlay.opacity);
    }
    return opacities;
}

bool ShowPlayer::Moves(const ShowMoment& moment)
{
    return slides_.Picture(moment.shown.slide).Moves() || (moment.coming && slides_.Picture(moment.coming->slide).Moves());
}

bool ShowPlayer::SameAs(const ShowMoment& moment, const ShowMoment& before, const std::vector<double>& opacities,
                        const std::vector<double>& opacitiesBefore)
{
    // The shown slide's share and hold frame are not compared, so a still picture held over many
    // frames counts as one.
    if (moment.shown.slide != before.shown.slide || moment.coming.has_value() != before.coming.has_value())
        return false;
    if (moment.coming && (moment.coming->slide != before.coming->slide || moment.steps != before.steps))
        return false;
    return opacities == opacitiesBefore && !Moves(moment);
}

ImageView ShowPlayer::DrawMoment(const ShowMoment& moment, const std::vector<double>& opacities)
{
    const MutableImageView out = frame_.View();
    const ImageView shown = slides_.Picture(moment.shown.slide).At(moment.shown);
    const bool words = std::any_of(opacities.begin(), opacities.end(), [](double opacity) { return opacity > 0; });
    if (!moment.coming) {
        // A slide alone with no words over it is its own picture: nothing to copy.
        if (!words)
            return shown;
        CopyPixels(shown, out);
    } else {
        const ImageView coming = slides_.Picture(moment.coming->slide).At(*moment.coming);
        const RevealMap& map = slides_.RevealInto(moment.coming->slide);
        const RevealMoment at{moment.steps, look_.softness, look_.seeThrough};
        // Each band composites only its own rows of the output.
        ForRowBands(size_.height, RowsPerBand, [&](std::int32_t first, std::int32_t end) {
            Composite(shown.Rows(), coming.Rows(), map, at, out.Rows(), {0, first, size_.width, end});
        });
    }
    // Overlays are drawn in order, so later ones lie over earlier ones.
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        if (opacities[i] > 0)
            DrawOverlay(overlays_[i].pixels.View(), overlays_[i].x, overlays_[i].y, opacities[i], out,
                        look_.seeThrough);
    }
    return out;
}

ImageView ShowPlayer::Draw(std::int64_t frame) { return DrawMoment(timeline_.At(frame), OverlayOpacities(frame)); }

void ShowPlayer::Play(std::int64_t first, std::int64_t end, FrameSink& sink)
{
    const Rect whole{0, 0, size_.width, size_.height};
    const bool steady = sink.SteadyRate();
    // The frame drawn last, not yet handed on (an animation's, until its length is known).
    std::int64_t pending = 0;
    Rect pendingChanged;
    ImageView drawn;
    // Hands the pending run on with its length, for sinks that are not steady.
    const auto flush = [&] {
        if (pending > 0)
            sink.Add(drawn, pendingChanged, pending);
        pending = 0;
    };
    // The frame handed on before, to find what changed; none after a moving
    // frame (all of it changes) or one the sink wrote itself.
    PixelImage before;
    bool beforeKnown = false;
    ShowMoment last;
    bool haveLast = false;
    std::vector<double> lastOpacities;
    int released = 0;
    for (std::int64_t k = first; k < end; ++k) {
        const ShowMoment moment = timeline_.At(k);
        std::vector<double> opacities = OverlayOpacities(k);
        // A repeat: steady sinks get it again with nothing changed, others lengthen the pending
        // run.
        if (haveLast && SameAs(moment, last, opacities, lastOpacities)) {
            if (steady)
                sink.Add(drawn, {}, 1);
            else
                ++pending;
            continue;
        }
        // Flushing comes before releasing slides, as drawn may be a view of a slide's own pixels.
        flush();
        // Slides before the one shown are done with, once their last frame is handed on.
        for (; released < moment.shown.slide; ++released)
            slides_.Release(released);
        // A held frame the sink wrote itself: nothing is drawn, and with no last moment or copy
        // kept, the next frame is drawn and handed on whole.
        if (!moment.coming && moment.shown.holdFrame >= 0 && moment.shown.holdFrame < moment.shown.held
            && sink.Straight(moment.shown)) {
            haveLast = false;
            beforeKnown = false;
            continue;
        }
        drawn = DrawMoment(moment, opacities);
        const bool moves = Moves(moment);
        // A moving slide changes everywhere, so there is no comparison and no copy; a still frame
        // is copied because frame_ is drawn over by the next moment.
        const Rect changed = beforeKnown && !moves ? ChangedRect(before.View(), drawn) : whole;
        beforeKnown = !moves;
        if (beforeKnown) {
            if (before.Dimensions() != size_)
                before = PixelImage(size_);
            CopyPixels(drawn, before.View());
        }
        last = moment;
        haveLast = true;
        lastOpacities = std::move(opacities);
        if (steady) {
            sink.Add(drawn, changed, 1);
        } else {
            // Its length is known only once a different frame comes or play ends.
            pending = 1;
            pendingChanged = changed;
        }
    }
    // Hands on the last run.
    flush();
}

} // namespace varcanza
