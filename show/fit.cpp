/*
 * Works out how a picture is laid on a frame: which fit is used, how big the picture is drawn and
 * where it starts. PlacementOf resolves Auto through ChosenFit, sizes with ScaledToBounds and, for
 * a cover only, moves the cut towards the focus box by scaling it with ScaledBox, picking a centre
 * with KeptCentre and clamping with Offset. FitNames is the single table for names in both
 * directions.
 */
#include "fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace varcanza {

namespace {

constexpr std::array<std::pair<Fit, std::string_view>, 5> FitNames{{
    {Fit::None, "none"}, {Fit::Cover, "cover"}, {Fit::Contain, "contain"}, {Fit::Blur, "blur"}, {Fit::Auto, "auto"},
}};

// Where a side of `scaled` pixels starts on a side of `canvas` pixels: the
// middle, or centred on `centre` (in scaled pixels) as far as the cut allows.
std::int32_t Offset(std::int32_t scaled, std::int32_t canvas, std::optional<double> centre)
{
    // Negative when the picture overflows, so its overflow is split evenly between the two ends.
    const std::int32_t middle = (canvas - scaled) / 2;
    if (!centre || scaled <= canvas)
        return middle;
    // Rounds the shift that puts the centre on the canvas's middle; clamping to [canvas - scaled,
    // 0] keeps the canvas covered: scaled 2000, canvas 1000, centre 1800 wants -1300 and gets
    // -1000.
    const double wanted = std::floor(canvas / 2.0 - *centre + 0.5);
    return static_cast<std::int32_t>(std::clamp(wanted, double(canvas - scaled), 0.0));
}

} // namespace

RectF ScaledBox(const RectF& box, Size from, Size to)
{
    if (from.Empty())
        return box;
    const double across = double(to.width) / from.width, down = double(to.height) / from.height;
    return {box.x * across, box.y * down, box.width * across, box.height * down};
}

PointF KeptCentre(const RectF& focus, double viewWidth, double viewHeight)
{
    const PointF middle = focus.Centre();
    // A focus taller than the view keeps its top, not its middle, in sight.
    return {middle.x, focus.height > viewHeight ? focus.y + viewHeight / 2 : middle.y};
}

std::optional<Fit> FitNamed(std::string_view name)
{
    for (const auto& [fit, named] : FitNames)
        if (named == name)
            return fit;
    return std::nullopt;
}

std::string_view NameOf(Fit fit)
{
    for (const auto& [each, named] : FitNames)
        if (each == fit)
            return named;
    // A fit missing from FitNames gets an empty name.
    return {};
}

Fit ChosenFit(Fit fit, Size picture, Size canvas)
{
    if (fit != Fit::Auto)
        return fit;
    if (picture.Empty() || canvas.Empty())
        return Fit::Cover;
    // A cover keeps the share narrow / wide of the picture's overflowing side,
    // the two shapes compared as width x other height.
    const std::int64_t across = std::int64_t(picture.width) * canvas.height;
    const std::int64_t down = std::int64_t(canvas.width) * picture.height;
    const std::int64_t kept = std::min(across, down), whole = std::max(across, down);
    // A 1000x1000 picture on 1920x1080 gives 1,080,000 against 1,920,000, so a cover keeps 56.25%
    // of its height; below the constants' share it is blurred instead.
    return kept * AutoCoverMostCutDenominator >= whole * (AutoCoverMostCutDenominator - AutoCoverMostCutNumerator)
        ? Fit::Cover
        : Fit::Blur;
}

bool FocusMatters(Fit fit, Size picture, Size canvas, bool moving)
{
    // A moving camera always needs the focus, even with nothing cut.
    if (moving)
        return true;
    if (ChosenFit(fit, picture, canvas) != Fit::Cover || picture.Empty() || canvas.Empty())
        return false;
    const Size scaled = ScaledToBounds(picture, canvas, true);
    return scaled.width > canvas.width || scaled.height > canvas.height;
}

Size ScaledToBounds(Size size, Size bounds, bool covering)
{
    if (size.width <= 0 || size.height <= 0)
        return {std::max(bounds.width, 1), std::max(bounds.height, 1)};
    // The width at the bounds' height, truncated: 4000x3000 covering 1920x1080 gives 1440, short
    // of 1920, so it goes by width to 1920x1440.
    const std::int64_t across = std::int64_t(bounds.height) * size.width / size.height;
    const bool byHeight = covering ? across >= bounds.width : across <= bounds.width;
    const Size scaled = byHeight
        ? Size{static_cast<std::int32_t>(across), bounds.height}
        : Size{bounds.width, static_cast<std::int32_t>(std::int64_t(bounds.width) * size.height / size.width)};
    return {std::max(scaled.width, 1), std::max(scaled.height, 1)};
}

Placement PlacementOf(Fit fit, Size picture, Size canvas, std::optional<RectF> focus)
{
    fit = ChosenFit(fit, picture, canvas);
    // None keeps the picture's own size at the top left corner.
    if (fit == Fit::None)
        return {picture, 0, 0};
    const Size scaled = ScaledToBounds(picture, canvas, fit == Fit::Cover);
    std::optional<double> centreX, centreY;
    if (focus && fit == Fit::Cover && !focus->Empty()) {
        // In the scaled picture's pixels, of which the canvas shows its own size.
        const PointF kept = KeptCentre(ScaledBox(*focus, picture, scaled), canvas.width, canvas.height);
        centreX = kept.x;
        centreY = kept.y;
    }
    return {scaled, Offset(scaled.width, canvas.width, centreX), Offset(scaled.height, canvas.height, centreY)};
}

} // namespace varcanza
