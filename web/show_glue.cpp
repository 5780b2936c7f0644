// The page's shows, drawn by the show engine compiled to WebAssembly: the
// same timeline, placement, motion, reveals and overlays as varcanza-render
// slideshow, so that a show made in the page has the command line's frames.
//
// The page sets the show up (its size and look, each slide's pixels and
// settings, the reveals, the times), then asks for any frame in any order;
// slides are placed when a frame first needs them, and only the few that
// frames near each other share are kept.

#include "catalogue.h"
#include "easing.h"
#include "memory_pane.h"
#include "overlay.h"
#include "pixel_image.h"
#include "placed_picture.h"
#include "reveal_map.h"
#include "show_player.h"
#include "show_reveals.h"
#include "show_timeline.h"
#include "slide_timing.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varcanza;

// The most pixels a show's frame may have, as a download's: 4096 x 4096.
constexpr long long MaxFramePixels = 1LL << 24;
// The most pixels a slide's picture may have (a 100-megapixel photo).
constexpr long long MaxPicturePixels = 100'000'000;
// Placed slides kept at once: the two of a reveal and the one before or after.
constexpr std::size_t SlidesKept = 3;

// A slide as the page gave it: how it is shown, and its upright pixels (RGBA,
// straight alpha, reduced as ReductionOf says) while it waits to be placed.
// A slide given without pixels has them asked for (vz_show_needs) when a
// frame first shows it, and let go of once it is placed, so that a long show
// holds only the pictures of the frames being drawn.
struct SlideSource {
    Size size;        // the picture's as the page has it
    PixelImage picture;
    bool lazy = false;
    Fit fit = Fit::Auto;
    MotionOptions motion;
    std::optional<RectF> focus; // in the page's picture's pixels
};

// The slides placed as frames ask for them, and the reveals' maps, made once each.
class PageSlides final : public ShowSlides {
public:
    PageSlides(std::vector<SlideSource>& sources, const std::vector<EffectSettings>& reveals, Size frame,
               std::uint32_t background)
        : sources_(sources), reveals_(reveals), frame_(frame), background_(background), maps_(reveals.size())
    {
    }
    SlidePicture& Picture(int slide) override
    {
        const auto found = std::find_if(placed_.begin(), placed_.end(), [&](const auto& kept) { return kept.first == slide; });
        if (found != placed_.end()) {
            // Kept as the one asked for last, so that a reveal's two slides are never let go of for a third.
            std::rotate(found, found + 1, placed_.end());
            return *placed_.back().second;
        }
        SlideSource& source = sources_[std::size_t(slide)];
        if (source.picture.IsNull())
            throw std::runtime_error("picture " + std::to_string(slide) + " is not loaded");
        // The focus scaled as the picture was reduced.
        std::optional<RectF> focus = source.focus;
        if (focus) {
            const double across = double(source.picture.Dimensions().width) / source.size.width;
            const double down = double(source.picture.Dimensions().height) / source.size.height;
            focus = RectF{focus->x * across, focus->y * down, focus->width * across, focus->height * down};
        }
        placed_.emplace_back(slide, PictureSlide(source.picture.View(), frame_, source.fit, background_, source.motion,
                                                 slide, focus));
        if (source.lazy)
            source.picture = PixelImage{};
        if (placed_.size() > SlidesKept) {
            // The one asked for longest ago goes, unless the frame being drawn
            // shows it: after a jump, a reveal's other slide may be the oldest.
            const auto old = std::find_if(placed_.begin(), placed_.end(), [&](const auto& kept) {
                return kept.first != wanted_[0] && kept.first != wanted_[1];
            });
            placed_.erase(old);
        }
        return *placed_.back().second;
    }
    const RevealMap& RevealInto(int slide) override
    {
        std::optional<RevealMap>& map = maps_[std::size_t(slide - 1)];
        if (!map)
            map = RevealMap::Of(reveals_[std::size_t(slide - 1)], frame_.width, frame_.height);
        return *map;
    }
    // Whether slide i is placed, or can be.
    bool Ready(int slide) const
    {
        return !sources_[std::size_t(slide)].picture.IsNull()
            || std::any_of(placed_.begin(), placed_.end(), [&](const auto& kept) { return kept.first == slide; });
    }
    void Release(int slide) override
    {
        std::erase_if(placed_, [&](const auto& kept) { return kept.first == slide; });
    }
    // The slides of the frame about to be drawn (-1 for none), which are
    // never let go of to place another.
    void Want(int shown, int coming) { wanted_ = {shown, coming}; }

private:
    std::vector<SlideSource>& sources_;
    const std::vector<EffectSettings>& reveals_;
    Size frame_;
    std::uint32_t background_;
    // The placed slides, the one asked for longest ago first.
    std::vector<std::pair<int, std::unique_ptr<SlidePicture>>> placed_;
    std::vector<std::optional<RevealMap>> maps_;
    std::array<int, 2> wanted_{-1, -1};
};

struct Show {
    Size frame;
    FrameRate fps;
    ShowLook look;
    Easing easing = Easing::Linear;
    std::uint32_t background = 0xFF000000u;
    std::vector<SlideSource> slides;
    std::vector<EffectSettings> effects;
    std::optional<std::uint64_t> randomSeed;
    std::vector<Overlay> overlays;
    std::optional<SlideTiming> timing;
    // Made by vz_show_prepare.
    std::vector<EffectSettings> reveals;
    std::unique_ptr<ShowTimeline> timeline;
    std::unique_ptr<PageSlides> pages;
    std::unique_ptr<ShowPlayer> player;
};

Show show;
std::string lastError;

// Fails the call with `error`: `failed` is what it then returns.
template <class Result>
Result Fail(std::string error, Result failed)
{
    lastError = std::move(error);
    return failed;
}

// The show's frames are to be made again: anything prepared goes.
void Unprepare()
{
    show.player.reset();
    show.pages.reset();
    show.timeline.reset();
    show.reveals.clear();
}

// The whole factor a picture is reduced by before it is placed, as the
// command line's loader reads a picture larger than the show needs (a PNG a
// block of rows at a time): the largest that still leaves the picture as
// large as the fit needs it on the frame, or on the stage it moves on.
std::int32_t ReductionOf(Size picture, Fit fit, const MotionOptions& motion)
{
    if (fit == Fit::None)
        return 1;
    const Size wanted = motion.kind == MotionKind::None ? show.frame : StageSizeFor(show.frame, motion.zoom);
    const Size needed = ScaledToBounds(picture, wanted, fit == Fit::Cover || fit == Fit::Auto);
    return std::max(1, std::min(picture.width / needed.width, picture.height / needed.height));
}

// `picture` (straight alpha) reduced by `factor`: each block of factor x
// factor pixels averaged, its colours weighed by their opacity and rounded
// to the nearest, the pixels of a last, incomplete block dropped.
PixelImage Reduced(const std::uint32_t* pixels, Size picture, std::int32_t factor)
{
    PixelImage reduced({picture.width / factor, picture.height / factor});
    const MutableImageView out = reduced.View();
    const std::uint64_t count = std::uint64_t(factor) * std::uint64_t(factor);
    for (std::int32_t y = 0; y < out.height; ++y)
        for (std::int32_t x = 0; x < out.width; ++x) {
            std::uint64_t sums[4] = {};
            for (std::int32_t j = 0; j < factor; ++j)
                for (std::int32_t i = 0; i < factor; ++i) {
                    const std::uint32_t pixel
                        = pixels[std::size_t(y * factor + j) * std::size_t(picture.width) + std::size_t(x * factor + i)];
                    const std::uint32_t alpha = Channel(pixel, 3);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += Channel(pixel, c) * alpha;
                    sums[3] += alpha;
                }
            const std::uint64_t alpha = (sums[3] + count / 2) / count;
            std::uint32_t word = std::uint32_t(alpha) << 24;
            for (int c = 0; c < 3; ++c) {
                // Premultiplied as the loader keeps it, then straight again for placing.
                const std::uint64_t premultiplied = (sums[c] + count * 255 / 2) / (count * 255);
                const std::uint64_t straight
                    = alpha == 255 ? premultiplied : alpha == 0 ? 0 : std::min<std::uint64_t>((premultiplied * 255 + alpha / 2) / alpha, 255);
                word |= std::uint32_t(straight) << (8 * c);
            }
            out.Row(y)[x] = word;
        }
    return reduced;
}

// Takes a slide's pixels, of the size it was given with, reduced as ReductionOf says.
void LoadPixels(SlideSource& slide, const std::uint32_t* pixels)
{
    const std::int32_t factor = ReductionOf(slide.size, slide.fit, slide.motion);
    if (factor > 1) {
        slide.picture = Reduced(pixels, slide.size, factor);
        return;
    }
    slide.picture = PixelImage(slide.size);
    std::memcpy(slide.picture.View().pixels, pixels, std::size_t(slide.size.width) * std::size_t(slide.size.height) * 4);
}

// A straight-alpha pixel premultiplied, each colour rounded.
std::uint32_t Premultiplied(std::uint32_t pixel)
{
    const std::uint32_t alpha = Channel(pixel, 3);
    std::uint32_t out = alpha << 24;
    for (int c = 0; c < 3; ++c)
        out |= ((Channel(pixel, c) * alpha + 127) / 255) << (8 * c);
    return out;
}

} // namespace

extern "C" {

// Why the last show call that failed did: a line of English.
EMSCRIPTEN_KEEPALIVE const char* vz_show_error()
{
    return lastError.c_str();
}

// Starts a show of frames `width` x `height` at `fpsNum` / `fpsDen` frames a
// second, its reveals at `softness` (0 to 1) along easing `easing` (its place
// in the catalogue's list, linear for any other), its pictures over the
// opaque `background` (RGB, red in the low byte). Returns 0 when refused.
EMSCRIPTEN_KEEPALIVE int vz_show_new(int width, int height, int fpsNum, int fpsDen, double softness, int easing,
                                     std::uint32_t background)
{
    show = Show{};
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > MaxFramePixels)
        return Fail("the show's size is out of range", 0);
    if (fpsNum < 1 || fpsDen < 1)
        return Fail("the show's frame rate is out of range", 0);
    show.frame = {width, height};
    show.fps = FrameRate(fpsNum, fpsDen);
    show.look = {std::clamp(softness, 0.0, 1.0), false};
    show.easing = EasingAt(easing);
    show.background = background | 0xFF000000u;
    return 1;
}

// Adds a slide: `width` x `height` RGBA pixels of straight alpha at `pixels`
// (copied, reduced by a whole factor first where they are at least twice what
// the show needs, as the command line reads a PNG; null: asked for when a
// frame needs them, see vz_show_needs), placed as `fit` says ("auto",
// "cover", "contain", "blur", "none"), moving as `motion` says ("none",
// "ken-burns", "zoom-in", "zoom-out", "pan") by `zoom` with `seed`, and kept
// on the focus box (x, y, w, h, in the picture's pixels; a width of 0 for
// none). Returns the slide's index, or -1 (vz_show_error says why).
EMSCRIPTEN_KEEPALIVE int vz_show_add_slide(const std::uint32_t* pixels, int width, int height, const char* fit,
                                           const char* motion, double zoom, double seed, double focusX,
                                           double focusY, double focusWidth, double focusHeight)
{
    if (width < 1 || height < 1 || static_cast<long long>(width) * height > MaxPicturePixels)
        return Fail("the picture's size is out of range", -1);
    const std::optional<Fit> fitting = FitNamed(fit ? fit : "");
    if (!fitting)
        return Fail("no fit named '" + std::string(fit ? fit : "") + "'", -1);
    const std::optional<MotionKind> kind = MotionKindNamed(motion ? motion : "");
    if (!kind)
        return Fail("no motion named '" + std::string(motion ? motion : "") + "'", -1);
    if (show.frame.Empty())
        return Fail("the show has no size yet", -1);
    Unprepare();
    try {
        SlideSource slide;
        slide.size = {width, height};
        slide.lazy = !pixels;
        slide.fit = *fitting;
        slide.motion = {*kind, zoom, static_cast<std::uint64_t>(std::max(seed, 0.0))};
        if (focusWidth > 0 && focusHeight > 0)
            slide.focus = RectF{focusX, focusY, focusWidth, focusHeight};
        if (pixels)
            LoadPixels(slide, pixels);
        show.slides.push_back(std::move(slide));
    } catch (const std::bad_alloc&) {
        return Fail("the picture does not fit in memory", -1);
    }
    return static_cast<int>(show.slides.size()) - 1;
}

// The pixels of slide `slide`, added without them: RGBA of straight alpha,
// of the size it was added with (copied). Returns 0 on failure.
EMSCRIPTEN_KEEPALIVE int vz_show_load_slide(int slide, const std::uint32_t* pixels)
{
    if (slide < 0 || static_cast<std::size_t>(slide) >= show.slides.size() || !pixels)
        return Fail("no such picture", 0);
    try {
        LoadPixels(show.slides[std::size_t(slide)], pixels);
    } catch (const std::bad_alloc&) {
        return Fail("the picture does not fit in memory", 0);
    }
    return 1;
}

// A slide whose pixels frame `frame` of the prepared show needs before it can
// be drawn (vz_show_load_slide), or -1 when it needs none.
EMSCRIPTEN_KEEPALIVE int vz_show_needs(double frame)
{
    if (!show.timeline)
        return -1;
    const ShowMoment moment = show.timeline->At(static_cast<std::int64_t>(frame));
    if (!show.pages->Ready(moment.shown.slide))
        return moment.shown.slide;
    if (moment.coming && !show.pages->Ready(moment.coming->slide))
        return moment.coming->slide;
    return -1;
}

// The reveals' effects as the catalogue writes them, separated by ';', used
// in turn (none: the window's demonstration in turn); or, `random` not 0,
// drawn from the demonstration with `seed`, as --effects random --seed does.
// Returns 0 when an effect is not understood (vz_show_error says why).
EMSCRIPTEN_KEEPALIVE int vz_show_reveals(const char* effects, int random, double seed)
{
    Unprepare();
    show.effects.clear();
    show.randomSeed.reset();
    if (random) {
        show.randomSeed = static_cast<std::uint64_t>(std::max(seed, 0.0));
        return 1;
    }
    std::string_view text = effects ? effects : "";
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        ParsedEffect parsed = ParseEffect(text.substr(0, end));
        if (!parsed.settings)
            return Fail(std::move(parsed.error), 0);
        show.effects.push_back(*parsed.settings);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return 1;
}

// Times the show: each slide held `holds[i]` seconds (one per slide, added
// already), each reveal `transition` seconds. With `beatCount` beats of the
// music (seconds, rising, at least two), every reveal starts on a beat, or on
// the first of a bar with `unit` 4, as SlideTiming::OnBeats cuts it; with
// `musicEnd` of 0 or more, the show ends with the music. Returns 0 when no
// such show exists (the reveals alone outlast the music).
EMSCRIPTEN_KEEPALIVE int vz_show_time(const double* holds, int count, double transition, const double* beats,
                                      int beatCount, int unit, double musicEnd)
{
    Unprepare();
    show.timing.reset();
    if (count < 1 || !holds)
        return Fail("a show has at least one picture", 0);
    const std::vector<double> seconds(holds, holds + count);
    try {
        if (beats && beatCount >= 2) {
            std::vector<SlideHold> held;
            for (const double hold : seconds)
                held.push_back({hold, false});
            const std::optional<BeatTimes> times = SlideTiming::OnBeats(
                held, transition, std::vector<double>(beats, beats + beatCount), unit == 4 ? 4 : 1,
                musicEnd >= 0 ? std::optional<double>(musicEnd) : std::nullopt);
            if (!times)
                return Fail("the music is shorter than the reveals alone", 0);
            show.timing.emplace(*times, transition, show.fps.num, show.fps.den);
        } else {
            show.timing.emplace(seconds, transition, show.fps.num, show.fps.den);
        }
    } catch (const std::exception& error) {
        return Fail(error.what(), 0);
    }
    return 1;
}

// Adds an overlay: `width` x `height` RGBA pixels of straight alpha (copied)
// with its corner at (x, y) of the frame, over slide `slide`'s frames (fading
// with its reveals), or, `slide` below 0, over frames [first, end).
EMSCRIPTEN_KEEPALIVE int vz_show_add_overlay(const std::uint32_t* pixels, int width, int height, int x, int y,
                                             int slide, double first, double end)
{
    if (!pixels || width < 1 || height < 1 || static_cast<long long>(width) * height > MaxFramePixels)
        return Fail("the overlay's size is out of range", 0);
    Unprepare();
    Overlay overlay;
    overlay.pixels = PixelImage({width, height});
    std::transform(pixels, pixels + std::size_t(width) * std::size_t(height), overlay.pixels.View().pixels,
                   Premultiplied);
    overlay.x = x;
    overlay.y = y;
    overlay.slide = slide;
    if (slide < 0) {
        overlay.firstFrame = static_cast<std::int64_t>(first);
        overlay.endFrame = static_cast<std::int64_t>(end);
    }
    show.overlays.push_back(std::move(overlay));
    return 1;
}

// Prepares the show's frames from what was set: returns how many there are,
// or -1 (vz_show_error says why).
EMSCRIPTEN_KEEPALIVE double vz_show_prepare()
{
    Unprepare();
    if (show.frame.Empty())
        return Fail("the show has no size", -1.0);
    if (show.slides.empty())
        return Fail("the show has no picture", -1.0);
    if (!show.timing || show.timing->Pictures() != static_cast<int>(show.slides.size()))
        return Fail("the show is not timed for its pictures", -1.0);
    try {
        show.reveals = ShowReveals(show.slides.size() - 1, show.effects, show.randomSeed);
        // Each reveal's steps, counted as the command line counts them.
        std::vector<std::int64_t> steps;
        for (const EffectSettings& reveal : show.reveals)
            steps.push_back(CountSteps(show.frame.width, show.frame.height,
                                       [&reveal](TracePane& Src, TracePane& Dst) { PlayEffect(reveal, Src, Dst); }));
        show.timeline = std::make_unique<ShowTimeline>(*show.timing, std::move(steps), show.easing);
        show.pages = std::make_unique<PageSlides>(show.slides, show.reveals, show.frame, show.background);
        show.player = std::make_unique<ShowPlayer>(*show.timeline, show.frame, show.look, *show.pages, show.overlays);
    } catch (const std::exception& error) {
        Unprepare();
        return Fail(error.what(), -1.0);
    }
    return static_cast<double>(show.timeline->Frames());
}

// The first frame of reveal `reveal` (from 0) of the prepared show, or -1.
EMSCRIPTEN_KEEPALIVE double vz_show_reveal_start(int reveal)
{
    if (!show.timeline || reveal < 0 || reveal + 1 >= show.timeline->Slides())
        return -1;
    return static_cast<double>(show.timeline->HoldEnd(reveal));
}

// Frame `frame` of the prepared show, drawn: its RGBA pixels (the frame's
// size, row by row), valid until the next call; null on failure.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vz_show_draw(double frame)
{
    if (!show.player)
        return Fail("the show is not prepared", nullptr);
    try {
        const ShowMoment moment = show.timeline->At(static_cast<std::int64_t>(frame));
        show.pages->Want(moment.shown.slide, moment.coming ? moment.coming->slide : -1);
        const ImageView drawn = show.player->Draw(static_cast<std::int64_t>(frame));
        if (drawn.stride != drawn.width)
            throw std::logic_error("a frame's rows are not packed");
        return drawn.pixels;
    } catch (const std::bad_alloc&) {
        return Fail("the frame does not fit in memory", nullptr);
    } catch (const std::exception& error) {
        return Fail(error.what(), nullptr);
    }
}

// Lets go of the show: its pictures, maps and frames.
EMSCRIPTEN_KEEPALIVE void vz_show_release()
{
    show = Show{};
}

} // extern "C"
