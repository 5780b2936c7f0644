/*
 * Turns a picture into what a slide shows, in one of two ways. A still slide draws it once onto a
 * frame-sized canvas of the background colour, resolving Auto, premultiplying, laying a blurred
 * fill under a Blur fit, and scaling to its placement. A moving slide draws it the same way onto a
 * larger stage instead. It then builds a MotionPath over that stage, with the focus carried into
 * the stage's pixels as the stage was scaled and placed.
 */
#include "placed_picture.h"

#include "region_sampler.h"
#include "resample.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace varcanza {

namespace {

// The blurred fill is made at this long side, whatever the frame's size, and
// blurred by three passes of a box of this radius each way: about 3.5 % of
// the frame's long side, enough that no detail of the picture reads in it.
constexpr std::int32_t FillLongSide = 128;
constexpr int FillBoxRadius = 4;
constexpr int FillBoxPasses = 3;
// Its brightness, in 256ths: dark enough that the picture stands out.
constexpr std::uint32_t FillBrightness = 150;

// One pass of a box blur along a line of `count` pixels, `step` words apart;
// beyond the ends the end pixels repeat.
void BoxBlurLine(std::uint32_t* line, int count, std::ptrdiff_t step, int radius, std::vector<std::uint32_t>& scratch)
{
    // The line is copied first because its pixels are overwritten while the window still needs
    // their old values.
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * step];
    const auto at = [&](int i) { return scratch[std::size_t(std::clamp(i, 0, count - 1))]; };
    const std::uint32_t width = 2 * std::uint32_t(radius) + 1;
    std::array<std::uint32_t, 4> sums{};
    // The window for pixel 0 spans -radius to radius, the left end repeated; with radius 4 it sums
    // 9 pixels, the first five all equal to pixel 0.
    for (int i = -radius; i <= radius; ++i)
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += Channel(at(i), c);
    for (int i = 0; i < count; ++i) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c)
            pixel |= ((sums[std::size_t(c)] + width / 2) / width) << (8 * c);
        line[i * step] = pixel;
        // Unsigned subtraction may wrap, but adding it back leaves the true, non-negative sum.
        const std::uint32_t leaving = at(i - radius), coming = at(i + radius + 1);
        for (int c = 0; c < 4; ++c)
            sums[std::size_t(c)] += Channel(coming, c) - Channel(leaving, c);
    }
}

// Every row, then every column, blurred by a box; repeated, it approaches a
// Gaussian blur.
void BoxBlur(MutableImageView image, int radius, int passes)
{
    std::vector<std::uint32_t> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::int32_t y = 0; y < image.height; ++y)
            BoxBlurLine(image.Row(y), image.width, 1, radius, scratch);
        // A column is walked `stride` words at a time from its top pixel.
        for (std::int32_t x = 0; x < image.width; ++x)
            BoxBlurLine(image.pixels + x, image.height, image.stride, radius, scratch);
    }
}

// A straight-alpha pixel premultiplied, each colour rounded.
std::uint32_t Premultiplied(std::uint32_t pixel)
{
    const std::uint32_t alpha = Channel(pixel, 3);
    if (alpha == 255)
        return pixel;
    std::uint32_t out = alpha << 24;
    for (int c = 0; c < 3; ++c)
        out |= ((Channel(pixel, c) * alpha + 127) / 255) << (8 * c);
    return out;
}

// The picture premultiplied, or itself when it is opaque.
ImageView PremultipliedView(ImageView picture, PixelImage& copy)
{
    bool opaque = true;
    for (std::int32_t y = 0; y < picture.height && opaque; ++y)
        opaque = std::all_of(picture.Row(y), picture.Row(y) + picture.width,
                             [](std::uint32_t pixel) { return Channel(pixel, 3) == 255; });
    // An opaque picture is returned uncopied; otherwise the view points into `copy`, which must
    // outlive it.
    if (opaque)
        return picture;
    copy = PixelImage(picture.Dimensions());
    const MutableImageView out = copy.View();
    for (std::int32_t y = 0; y < picture.height; ++y)
        std::transform(picture.Row(y), picture.Row(y) + picture.width, out.Row(y), Premultiplied);
    return copy.View();
}

// A premultiplied pixel over an opaque one.
std::uint32_t Over(std::uint32_t pixel, std::uint32_t under)
{
    const std::uint32_t alpha = Channel(pixel, 3);
    // Over an opaque pixel the result is always opaque, each colour clamped to 255 in case
    // rounding overshoots.
    if (alpha == 255)
        return pixel;
    std::uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
        out |= std::min<std::uint32_t>(Channel(pixel, c) + (Channel(under, c) * (255 - alpha) + 127) / 255, 255)
            << (8 * c);
    return out;
}

// Draws premultiplied `picture` over opaque `canvas` with its corner at (x, y), as far as the canvas reaches.
void DrawOver(ImageView picture, std::int32_t x, std::int32_t y, MutableImageView canvas)
{
    // The picture may start left of or above the canvas, as a cover cuts it, so both ends are
    // clipped.
    const std::int32_t left = std::max(x, 0), right = std::min(x + picture.width, canvas.width);
    const std::int32_t top = std::max(y, 0), bottom = std::min(y + picture.height, canvas.height);
    for (std::int32_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = picture.Row(row - y) + (left - x);
        std::uint32_t* to = canvas.Row(row) + left;
        for (std::int32_t i = 0; i < right - left; ++i)
            to[i] = Over(from[i], to[i]);
    }
}

} // namespace

PixelImage BlurredFillOf(ImageView picture, Size size)
{
    if (picture.width <= 0 || picture.height <= 0 || size.Empty())
        return {};
    // The fill is worked at the frame's shape inside 128 x 128: 1920 x 1080 gives 128 x 72.
    const Size small = ScaledToBounds(size, {std::min(size.width, FillLongSide), std::min(size.height, FillLongSide)},
                                      false);
    // The picture covers that small size and is cut to it from the middle: 4000 x 3000 becomes 128
    // x 96, cut 12 rows from the top.
    const Size covering = ScaledToBounds(picture.Dimensions(), small, true);
    const PixelImage scaled = Resampled(picture, covering);
    PixelImage fill(small);
    const MutableImageView out = fill.View();
    const std::int32_t left = (covering.width - small.width) / 2, top = (covering.height - small.height) / 2;
    for (std::int32_t y = 0; y < small.height; ++y)
        std::copy_n(scaled.View().Row(top + y) + left, small.width, out.Row(y));
    BoxBlur(out, FillBoxRadius, FillBoxPasses);
    for (std::int32_t y = 0; y < small.height; ++y)
        for (std::uint32_t& p : std::span(out.Row(y), std::size_t(small.width))) {
            // Red and blue are dimmed in one multiply, as each byte has eight free bits above it;
            // 200 becomes 200 * 150 >> 8 = 117. Alpha is kept.
            const std::uint32_t rb = (((p & 0x00FF00FFu) * FillBrightness) >> 8) & 0x00FF00FFu;
            const std::uint32_t g = (((p & 0x0000FF00u) * FillBrightness) >> 8) & 0x0000FF00u;
            p = (p & 0xFF000000u) | rb | g;
        }
    PixelImage sampled(size);
    // The small blurred fill is sampled as a whole back up to the frame's full size.
    SampleRegion(fill.View(), {0, 0, double(small.width), double(small.height)}, sampled.View());
    return sampled;
}

PixelImage PlacedPicture(ImageView picture, Size size, Fit fit, std::uint32_t background, std::optional<RectF> focus)
{
    // The canvas is forced opaque, as Over assumes an opaque pixel below.
    background |= 0xFF000000u;
    PixelImage canvas(size, background);
    // An empty size gives an empty picture; an empty source gives a plain background.
    if (size.Empty() || picture.width <= 0 || picture.height <= 0)
        return canvas;
    // Auto is resolved once here, so the fill and the placement agree on the fit.
    fit = ChosenFit(fit, picture.Dimensions(), size);
    PixelImage premultiplied;
    const ImageView source = PremultipliedView(picture, premultiplied);
    if (fit == Fit::None) {
        DrawOver({source.pixels, std::min(source.width, size.width), std::min(source.height, size.height),
                  source.stride},
                 0, 0, canvas.View());
        return canvas;
    }
    // The fill is drawn first and the contained picture lands over it.
    if (fit == Fit::Blur) {
        const PixelImage fill = BlurredFillOf(source, size);
        DrawOver(fill.View(), 0, 0, canvas.View());
    }
    const Placement placement = PlacementOf(fit, picture.Dimensions(), size, focus);
    // A picture already at its placed size skips resampling.
    if (placement.size == picture.Dimensions()) {
        DrawOver(source, placement.x, placement.y, canvas.View());
        return canvas;
    }
    const PixelImage scaled = Resampled(source, placement.size);
    DrawOver(scaled.View(), placement.x, placement.y, canvas.View());
    return canvas;
}

// A covered stage is the picture scaled to cover the zoomed frame, so it may run longer on the cut
// side for the path to travel along. For a 1920 x 1080 frame at 1.15 the stage is 2208 x 1242, and
// a 6000 x 4000 picture gives 2208 x 1472. Other fits use the zoomed frame itself.
Size StagedSizeOf(Size picture, Size frame, double zoom, Fit fit)
{
    const Size stage = StageSizeFor(frame, zoom);
    if (ChosenFit(fit, picture, stage) == Fit::Cover)
        return ScaledToBounds(picture, stage, true);
    return stage;
}

MotionPath StagedPath(Size picture, Size stage, Size frame, Fit fit, const MotionOptions& motion, int index,
                      std::optional<RectF> focus)
{
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    // The focus in the stage's pixels: scaled as the picture was, and moved as far as it was placed.
    std::optional<RectF> staged;
    if (focus && picture.width > 0 && picture.height > 0) {
        const Size size = StageSizeFor(frame, zoom);
        // The fit is chosen against the zoomed frame's size, as StagedSizeOf did, not against the
        // covered stage.
        const Fit chosen = ChosenFit(fit, picture, size);
        // A cover fills the whole stage from its corner, so the stage itself is its placement.
        const Placement placed = chosen == Fit::Cover ? Placement{stage, 0, 0} : PlacementOf(chosen, picture, size);
        // Each side is scaled on its own, as the picture was.
        const double across = double(placed.size.width) / picture.width;
        const double down = double(placed.size.height) / picture.height;
        staged = RectF{placed.x + focus->x * across, placed.y + focus->y * down, focus->width * across,
                       focus->height * down};
    }
    return MotionPath({motion.kind, zoom, motion.seed}, stage, frame, index, staged);
}

std::unique_ptr<SlidePicture> PictureSlide(ImageView picture, Size frame, Fit fit, std::uint32_t background,
                                           const MotionOptions& motion, int index, std::optional<RectF> focus)
{
    // A still slide passes its focus to the cover's crop.
    if (motion.kind == MotionKind::None)
        return std::make_unique<StillPicture>(PlacedPicture(picture, frame, fit, background, focus));
    const double zoom = std::clamp(motion.zoom, 1.0, MaxZoom);
    const Size stageSize = StagedSizeOf(picture.Dimensions(), frame, zoom, fit);
    // The stage is drawn with the already chosen fit and no focus. Auto is not chosen again
    // against the larger stage, and the whole covered picture stays for the path to frame.
    const Fit chosen = ChosenFit(fit, picture.Dimensions(), StageSizeFor(frame, zoom));
    PixelImage stage = PlacedPicture(picture, stageSize, chosen, background);
    const MotionPath path = StagedPath(picture.Dimensions(), stageSize, frame, fit, motion, index, focus);
    return std::make_unique<MovingPicture>(std::move(stage), path, frame);
}

} // namespace varcanza
