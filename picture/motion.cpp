/*
 * Turns motion options into a MotionPath for one slide and stages the picture it moves over. The
 * constructor fixes a start and an end zoom, and a start and an end anchor, from the kind, the
 * slide's index and the seed. At then interpolates them for any moment of the slide. One table
 * maps names to kinds in both directions.
 */
#include "motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace varcanza {

namespace {

// MotionKindNamed returns nothing for a name not in this table, and NameOf returns an empty view
// for a kind not in it.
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
    // Each slide takes 8 purpose slots, so distinct (index, purpose) pairs with a purpose below 8
    // never share a multiplier. The +1 keeps index 0, purpose 0 from leaving z at the bare seed.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15u * (std::uint64_t(index) * 8 + purpose + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    // The top 53 bits over 2^53 give a value below 1, never 1 itself.
    return double(z >> 11) / double(std::uint64_t{1} << 53);
}

// A stage this much wider or taller than the frame's shape has been cropped.
constexpr double CroppedBy = 1.01;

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

QImage StagePicture(const QImage& picture, QSize frame, double zoom, Fit fit, const QColor& background)
{
    // The tiny subtraction keeps a product that should be whole but comes out a hair above it,
    // such as 460.0000000001, at 460 rather than 461.
    const QSize stage(int(std::ceil(frame.width() * zoom - 1e-9)), int(std::ceil(frame.height() * zoom - 1e-9)));
    if (ChosenFit(fit, picture.size(), stage) == Fit::Cover) {
        // The picture is scaled to cover the stage with nothing cut. A 4000 x 3000 picture on a
        // 1150 x 647 stage becomes 1150 x 862, and its extra rows stay for a pan. expandedTo keeps
        // a very thin picture from reaching a zero side.
        const QSize whole = picture.size().scaled(stage, Qt::KeepAspectRatioByExpanding).expandedTo({1, 1});
        return Place(picture, whole, Fit::Cover, background);
    }
    return Place(picture, stage, fit, background);
}

MotionPath::MotionPath(const MotionOptions& options, QSizeF stage, QSize frame, int index)
    : stage_(stage)
{
    const double shape = double(frame.width()) / frame.height();
    // With a 16:9 frame and a 1000 x 750 stage, the stage is narrower than the frame's shape, so
    // whole_ is 1000 x 562.5.
    whole_ = stage.width() / stage.height() > shape ? QSizeF(stage.height() * shape, stage.height())
                                                     : QSizeF(stage.width(), stage.width() / shape);
    const double zoom = std::clamp(options.zoom, 1.0, MaxZoom);
    // The 1% margin keeps the rounding of a fitted stage from counting as a crop.
    const bool croppedAcross = stage.width() > whole_.width() * CroppedBy;
    const bool croppedDown = stage.height() > whole_.height() * CroppedBy;
    // Alternate slides go forward, and the seed's low bit chooses which of them start.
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
        // Pans along the cropped width, or across a landscape or square frame when nothing is
        // cropped down.
        const bool across = croppedAcross || (!croppedDown && frame.width() >= frame.height());
        (across ? fromAnchor_.rx() : fromAnchor_.ry()) = forward ? 0 : 1;
        (across ? toAnchor_.rx() : toAnchor_.ry()) = forward ? 1 : 0;
        break;
    }
    case MotionKind::KenBurns: {
        (forward ? toZoom_ : fromZoom_) = zoom;
        const bool leftToRight = Chance(options.seed, index, 0) < 0.5;
        if (croppedAcross || croppedDown) {
            // Along the side the frame cuts, from one end to the other.
            (croppedAcross ? fromAnchor_.rx() : fromAnchor_.ry()) = leftToRight ? 0 : 1;
            (croppedAcross ? toAnchor_.rx() : toAnchor_.ry()) = leftToRight ? 1 : 0;
        } else {
            // Towards, or away from, a point about the middle.
            const QPointF point(0.3 + 0.4 * Chance(options.seed, index, 1), 0.3 + 0.4 * Chance(options.seed, index, 2));
            fromAnchor_ = toAnchor_ = point;
        }
        break;
    }
    }
}

QRectF MotionPath::At(double share) const
{
    share = std::clamp(share, 0.0, 1.0);
    // Going from 1 to 1.15, the zoom at share 0.5 is sqrt(1.15) ≈ 1.072. fromZoom_ is at least 1,
    // so the division is defined.
    const double zoom = fromZoom_ * std::pow(toZoom_ / fromZoom_, share);
    const QSizeF size = whole_ / zoom;
    const QPointF anchor = fromAnchor_ + (toAnchor_ - fromAnchor_) * share;
    // The anchor places the rectangle within the slack (stage − size): 0 at the left or top, 0.5
    // centred. The rectangle is no larger than whole_, which fits the stage, so it stays inside.
    return {QPointF(anchor.x() * (stage_.width() - size.width()), anchor.y() * (stage_.height() - size.height())),
            size};
}

} // namespace varcanza
