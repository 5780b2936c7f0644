#include "motion.h"

#include "fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace varcanza {

namespace {

constexpr std::array<std::pair<MotionKind, std::string_view>, 5> MotionNames{{
    {MotionKind::None, "none"},
    {MotionKind::KenBurns, "ken-burns"},
    {MotionKind::ZoomIn, "zoom-in"},
    {MotionKind::ZoomOut, "zoom-out"},
    {MotionKind::Pan, "pan"},
}};

// A repeatable number in [0, 1) for a seed, a slide and a purpose (splitmix64).
double Chance(std::uint64_t seed, int index, std::uint64_t purpose)
{
    std::uint64_t z = seed + 0x9E3779B97F4A7C15u * (std::uint64_t(index) * 8 + purpose + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return double(z >> 11) / double(std::uint64_t{1} << 53);
}

// A stage this much wider or taller than the frame's shape has been cropped.
constexpr double CroppedBy = 1.01;

// The anchor (0 to 1 of the room left) that centres a side of `length` on
// `centre` along a stage side of `whole`, as far as the room allows.
double AnchorOn(double centre, double length, double whole)
{
    const double room = whole - length;
    return room > 1e-9 ? std::clamp((centre - length / 2) / room, 0.0, 1.0) : 0.5;
}

} // namespace

std::optional<MotionKind> MotionKindNamed(std::string_view name)
{
    for (const auto& [kind, named] : MotionNames)
        if (named == name)
            return kind;
    return std::nullopt;
}

std::string_view NameOf(MotionKind kind)
{
    for (const auto& [each, named] : MotionNames)
        if (each == kind)
            return named;
    return {};
}

Size StageSizeFor(Size frame, double zoom)
{
    zoom = std::clamp(zoom, 1.0, MaxZoom);
    return {std::int32_t(std::ceil(frame.width * zoom - 1e-9)), std::int32_t(std::ceil(frame.height * zoom - 1e-9))};
}

MotionPath::MotionPath(const MotionOptions& options, Size stage, Size frame, int index, std::optional<RectF> focus)
    : stageWidth_(stage.width), stageHeight_(stage.height), frameWidth_(frame.width)
{
    const double shape = double(frame.width) / frame.height;
    if (stageWidth_ / stageHeight_ > shape) {
        wholeWidth_ = stageHeight_ * shape;
        wholeHeight_ = stageHeight_;
    } else {
        wholeWidth_ = stageWidth_;
        wholeHeight_ = stageWidth_ / shape;
    }
    const double zoom = std::clamp(options.zoom, 1.0, MaxZoom);
    const bool croppedAcross = stageWidth_ > wholeWidth_ * CroppedBy;
    const bool croppedDown = stageHeight_ > wholeHeight_ * CroppedBy;
    const bool forward = ((index + int(options.seed & 1)) % 2) == 0;
    switch (options.kind) {
    case MotionKind::None:
        break;
    case MotionKind::ZoomIn:
        toZoom_ = zoom;
        break;
    case MotionKind::ZoomOut:
        fromZoom_ = zoom;
        break;
    case MotionKind::Pan: {
        fromZoom_ = toZoom_ = zoom;
        const bool across = croppedAcross || (!croppedDown && frame.width >= frame.height);
        (across ? fromAnchor_.x : fromAnchor_.y) = forward ? 0 : 1;
        (across ? toAnchor_.x : toAnchor_.y) = forward ? 1 : 0;
        break;
    }
    case MotionKind::KenBurns: {
        (forward ? toZoom_ : fromZoom_) = zoom;
        const bool leftToRight = Chance(options.seed, index, 0) < 0.5;
        if (croppedAcross || croppedDown) {
            // Along the side the frame cuts, from one end to the other.
            (croppedAcross ? fromAnchor_.x : fromAnchor_.y) = leftToRight ? 0 : 1;
            (croppedAcross ? toAnchor_.x : toAnchor_.y) = leftToRight ? 1 : 0;
        } else {
            // Towards, or away from, a point about the middle.
            const PointF point{0.3 + 0.4 * Chance(options.seed, index, 1), 0.3 + 0.4 * Chance(options.seed, index, 2)};
            fromAnchor_ = toAnchor_ = point;
        }
        break;
    }
    }
    if (focus && !focus->Empty() && options.kind != MotionKind::Pan && options.kind != MotionKind::None) {
        // Both ends centred on the focus as far as the stage allows: a zoom
        // goes towards it or comes away from it, and never loses it.
        // A focus taller than the view keeps its top (KeptCentre, as a cover does).
        const auto anchor = [&](double atZoom) {
            const double width = wholeWidth_ / atZoom, height = wholeHeight_ / atZoom;
            const PointF centre = KeptCentre(*focus, width, height);
            return PointF{AnchorOn(centre.x, width, stageWidth_), AnchorOn(centre.y, height, stageHeight_)};
        };
        fromAnchor_ = anchor(fromZoom_);
        toAnchor_ = anchor(toZoom_);
    }
}

RectF MotionPath::At(double share) const
{
    share = std::clamp(share, 0.0, 1.0);
    const double zoom = fromZoom_ * std::pow(toZoom_ / fromZoom_, share);
    const double width = wholeWidth_ / zoom, height = wholeHeight_ / zoom;
    const PointF anchor{fromAnchor_.x + (toAnchor_.x - fromAnchor_.x) * share,
                        fromAnchor_.y + (toAnchor_.y - fromAnchor_.y) * share};
    return {anchor.x * (stageWidth_ - width), anchor.y * (stageHeight_ - height), width, height};
}

double MotionPath::MostShrink() const { return wholeWidth_ / std::min(fromZoom_, toZoom_) / frameWidth_; }

} // namespace varcanza
