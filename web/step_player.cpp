// The page's player, over effects/ compiled to WebAssembly. Effects are chosen
// by name with their options, as the catalogue describes them
// ("interlace,passes=3,by-columns"); nothing here numbers them.
//
// Two parts:
//  - the panes: records the pixel steps of a run once, then shows the lower
//    pane at any step of the run, for the page to draw. A soft reveal (a
//    softness above 0, or a crossfade) is drawn whole at each step by the
//    compositing step from the run's reveal map instead. An effect's scan
//    depends only on the panes' size, never on their pixels, and every step
//    gives the destination pixel the source pixel at the same place. So a run
//    is recorded once as the positions it hands the destination, on a pane
//    that holds no picture, and playing it is a copy of one pixel a step:
//    forward from where it stands, or from the freshly loaded picture to go back.
//  - the frames of a download: the reveal map of the run at the file's size,
//    composited at each frame's step count over the two placed pictures,
//    whole (RGBA) or, for a hard reveal, as the pixels that changed since the
//    last frame (palette indices, for GIF).

#include "catalogue.h"
#include "changed_area.h"
#include "composite.h"
#include "demonstration.h"
#include "easing.h"
#include "memory_pane.h"
#include "pacing.h"
#include "reveal_map.h"
#include "steps_made.h"
#include "timing.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varcanza;

struct Position {
    std::int32_t x;
    std::int32_t y;
};

// The most pixels a canvas may have, the panes' or a download's frames: as
// many as 4096 x 4096, whatever the shape (their canvases, the reveal map and
// the palette indices then take about 330 MB).
constexpr long long MaxPixels = 1LL << 24;

bool ValidSize(int width, int height)
{
    return width >= 0 && height >= 0 && width <= 1'000'000 && height <= 1'000'000;
}

std::string lastError;
std::string textOut; // the last string handed to the page

const char* Hand(std::string text)
{
    textOut = std::move(text);
    return textOut.c_str();
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// A comma before the next member or element, unless it is the first.
void Separate(std::string& out)
{
    if (!out.empty() && out.back() != '{' && out.back() != '[')
        out += ',';
}

void Field(std::string& out, std::string_view key, std::string_view value)
{
    Separate(out);
    AppendJsonString(out, key);
    out += ':';
    AppendJsonString(out, value);
}

void Field(std::string& out, std::string_view key, std::int64_t value)
{
    Separate(out);
    AppendJsonString(out, key);
    out += ':' + std::to_string(value);
}

// The settings' options as a JSON object: {"passes": 5, "by-rows": 1}.
std::string OptionValuesJson(const EffectSettings& settings)
{
    std::string out = "{";
    const auto options = settings.Info().Options();
    for (std::size_t i = 0; i < options.size(); ++i)
        Field(out, options[i].name, settings.Value(i));
    return out + '}';
}

// The settings that `text` names, or nothing with lastError saying why.
std::optional<EffectSettings> Parse(const char* text)
{
    ParsedEffect parsed = ParseEffect(text ? std::string_view(text) : std::string_view());
    if (!parsed.settings)
        lastError = std::move(parsed.error);
    return parsed.settings;
}

// The pixels of canvas `which` among `canvases` (from 0), or null.
template <class Pixel, class... Canvas>
Pixel* PixelsOf(int which, Canvas&... canvases)
{
    std::array<std::vector<Pixel>*, sizeof...(Canvas)> all{&canvases...};
    return which >= 0 && static_cast<std::size_t>(which) < all.size() ? all[static_cast<std::size_t>(which)]->data()
                                                                        : nullptr;
}

struct Player {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // What the two canvases show, and the pictures as loaded; RGBA bytes.
    std::vector<std::uint32_t> upper, lower, upperPicture, lowerPicture;

    std::vector<Position> steps;
    bool overflowed = false;
    std::size_t shown = 0; // steps of the run that the lower pane shows

    // The gallery's effect, when the recorded run is one (not the
    // demonstration's), its softness, and its reveal map once a soft frame
    // has needed it.
    std::optional<EffectSettings> effect;
    double softness = 0.0;
    std::optional<RevealMap> map;
    bool softShown = false; // the lower pane holds a composited frame

    // Whether the run is drawn by the compositing step: when the step draws it soft.
    bool Soft() const { return effect && SoftReveal(effect->Info().fades, softness); }

    // The lower pane composited at `step`; false when the map does not fit.
    bool Composed(std::size_t step)
    {
        try {
            if (!map)
                map = RevealMap::Of(*effect, width, height);
        } catch (const std::exception&) {
            return false;
        }
        Composite({lowerPicture.data(), width}, {upper.data(), width}, *map,
                  {static_cast<std::int64_t>(step), softness}, {lower.data(), width});
        softShown = true;
        changed.NoteAll();
        return true;
    }

    ChangedArea changed; // since the page last drew
    // Rectangles for the page: a count, then x, y, width, height of each.
    std::array<std::int32_t, 1 + 4 * 4> changedOut{};

    void Apply(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i) {
            const Position p = steps[i];
            // Off the grid a step changes nothing, as on the window's panes.
            if (static_cast<std::uint32_t>(p.x) >= static_cast<std::uint32_t>(width)
                || static_cast<std::uint32_t>(p.y) >= static_cast<std::uint32_t>(height))
                continue;
            const std::size_t at = static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width)
                + static_cast<std::size_t>(p.x);
            lower[at] = upper[at] | 0xFF000000u;
            changed.Note(p.x, p.y);
        }
    }
};

Player player;

// Records one run from a fresh start; returns its steps, or -1 when they do
// not fit in memory. A run that overflows keeps the steps made before.
template <class Run>
int Record(std::int32_t width, std::int32_t height, Run run)
{
    player.steps.clear();
    player.shown = 0;
    player.overflowed = false;
    player.effect.reset();
    player.map.reset();
    try {
        TracePane source(width, height);
        TracePane destination(width, height,
                              [](std::int32_t x, std::int32_t y) { player.steps.push_back({x, y}); });
        try {
            run(source, destination);
        } catch (const Overflow&) {
            player.overflowed = true;
        }
    } catch (const std::bad_alloc&) {
        player.steps.clear();
        player.steps.shrink_to_fit();
        lastError = "the run does not fit in memory";
        return -1;
    }
    if (player.steps.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        player.steps.clear();
        lastError = "the run has too many steps";
        return -1;
    }
    return static_cast<int>(player.steps.size());
}

// A download's frames: both pictures placed at the file's size, the run's
// reveal map at that size, and the frame being made.
struct Frames {
    std::int32_t width = 0;
    std::int32_t height = 0;
    RevealMap map;
    std::vector<std::uint32_t> lower, upper, out;  // RGBA
    std::vector<std::uint8_t> lower8, upper8, out8; // palette indices
};

Frames frames;

} // namespace

extern "C" {

// Why the last call that failed did: a line of English.
EMSCRIPTEN_KEEPALIVE const char* vz_error()
{
    return lastError.c_str();
}

// Every effect with its options, as JSON:
// {"effects": [{"name", "help", "fades": 0|1, "options": [{"name", "offName", "kind": "switch"|"count",
//   "min", "max", "usualMin", "usualMax", "default", "help"}]}],
//  "demonstration": [{"name", "options": {NAME: VALUE}}], "stepsPerSecond": N,
//  "easings": ["linear", ...]}
EMSCRIPTEN_KEEPALIVE const char* vz_catalogue_json()
{
    std::string out = R"({"effects":[)";
    for (const EffectInfo& effect : Catalogue) {
        Separate(out);
        out += '{';
        Field(out, "name", effect.name);
        Field(out, "help", effect.help);
        Field(out, "fades", effect.fades ? 1 : 0);
        out += R"(,"options":[)";
        for (const EffectOption& option : effect.Options()) {
            Separate(out);
            out += '{';
            Field(out, "name", option.name);
            Field(out, "offName", option.offName);
            Field(out, "kind", option.kind == OptionKind::Switch ? "switch" : "count");
            Field(out, "min", option.min);
            Field(out, "max", option.max);
            Field(out, "usualMin", option.usualMin);
            Field(out, "usualMax", option.usualMax);
            Field(out, "default", option.fallback);
            Field(out, "help", option.help);
            out += '}';
        }
        out += "]}";
    }
    out += R"(],"demonstration":[)";
    for (const EffectSettings& run : DemonstrationEffects) {
        Separate(out);
        out += '{';
        Field(out, "name", run.Info().name);
        out += R"(,"options":)" + OptionValuesJson(run) + '}';
    }
    out += ']';
    Field(out, "stepsPerSecond", PacedStepsPerSecond);
    out += R"(,"easings":[)";
    for (const std::string_view name : EasingNames) {
        Separate(out);
        AppendJsonString(out, name);
    }
    return Hand(out + "]}");
}

// The steps of a run of `steps` made at share `t` of its time along the
// easing at `easing` in the catalogue's list of easings (linear for any
// other): the rule the export, the slideshow and the editors' transitions
// follow, for the gallery's clock.
EMSCRIPTEN_KEEPALIVE double vz_steps_made(int easing, double t, double steps)
{
    return static_cast<double>(StepsMade(EasingAt(easing), t, static_cast<std::int64_t>(steps)));
}

// Reads an effect as "NAME,OPTION[=VALUE],...": its name and the value of
// every option, defaults included, as JSON ({"name": "interlace", "options":
// {"passes": 3, "by-rows": 0}}); null when it names none (vz_error says why).
EMSCRIPTEN_KEEPALIVE const char* vz_parse(const char* text)
{
    const auto settings = Parse(text);
    if (!settings)
        return nullptr;
    std::string out = "{";
    Field(out, "name", settings->Info().name);
    return Hand(out + R"(,"options":)" + OptionValuesJson(*settings) + '}');
}

// Makes both panes `width` x `height` pixels, cleared; returns 0 when the size
// is refused.
EMSCRIPTEN_KEEPALIVE int vz_set_size(int width, int height)
{
    if (!ValidSize(width, height) || static_cast<long long>(width) * height > MaxPixels)
        return 0;
    player = Player{};
    player.width = width;
    player.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (auto* pane : {&player.upper, &player.lower, &player.upperPicture, &player.lowerPicture})
        pane->assign(pixels, 0xFF000000u);
    player.changed = ChangedArea(width, height);
    // Every run of the demonstration recorded once now, so that the positions
    // take the room of the longest at once and no run start, while the
    // demonstration plays, has to grow them.
    for (const auto run : DemonstrationRuns<TracePane>()) {
        if (Record(width, height, run) < 0)
            return 0;
    }
    player.steps.clear();
    return 1;
}

// The pixels each canvas shows (0 upper, 1 lower), and those of the pictures
// as loaded (2 upper, 3 lower), which the page writes; RGBA bytes, row by row.
EMSCRIPTEN_KEEPALIVE std::uint32_t* vz_pixels(int which)
{
    return PixelsOf<std::uint32_t>(which, player.upper, player.lower, player.upperPicture, player.lowerPicture);
}

// Both panes show their loaded pictures again, at the start of the run.
EMSCRIPTEN_KEEPALIVE void vz_reload()
{
    player.upper = player.upperPicture;
    player.lower = player.lowerPicture;
    player.shown = 0;
    player.softShown = false;
    player.changed.NoteAll();
}

// Records an effect named with its options ("interlace,passes=3,by-columns")
// on panes of the given size (the player's own, or any other just to read the
// positions). Returns its steps, or -1 (vz_error says why) for an effect the
// catalogue does not know, an option out of range, a size out of range or a
// run too large.
EMSCRIPTEN_KEEPALIVE int vz_record(const char* effect, int width, int height)
{
    if (!ValidSize(width, height)) {
        lastError = "size out of range";
        return -1;
    }
    const auto settings = Parse(effect);
    if (!settings)
        return -1;
    const int steps = Record(width, height, [&](auto& Src, auto& Dst) { PlayEffect(*settings, Src, Dst); });
    if (steps >= 0 && width == player.width && height == player.height)
        player.effect = settings;
    return steps;
}

// The softness (0 to 1) of the gallery's runs: the share of the run over
// which each pixel fades in. The demonstration is always hard, as in the window.
EMSCRIPTEN_KEEPALIVE void vz_set_softness(double softness)
{
    player.softness = softness > 0.0 ? std::min(softness, 1.0) : 0.0; // NaN is 0
}

// Records run `run` (from 0) of the demonstration on the player's panes.
EMSCRIPTEN_KEEPALIVE int vz_record_demonstration_run(int run)
{
    const auto runs = DemonstrationRuns<TracePane>();
    if (run < 0 || static_cast<std::size_t>(run) >= runs.size())
        return -1;
    return Record(player.width, player.height, runs[static_cast<std::size_t>(run)]);
}

// Whether the recorded run ended in a 16-bit overflow.
EMSCRIPTEN_KEEPALIVE int vz_overflowed()
{
    return player.overflowed ? 1 : 0;
}

// The positions of the recorded run: x and y of each step, in order.
EMSCRIPTEN_KEEPALIVE const std::int32_t* vz_positions()
{
    static_assert(sizeof(Position) == 2 * sizeof(std::int32_t));
    return reinterpret_cast<const std::int32_t*>(player.steps.data());
}

// The lower pane shows the recorded run up to step `step` (clamped to the run).
// Returns the step it shows.
EMSCRIPTEN_KEEPALIVE int vz_show(int step)
{
    const std::size_t target = std::min(static_cast<std::size_t>(std::max(step, 0)), player.steps.size());
    if (player.Soft() && player.Composed(target)) {
        player.shown = target;
        return static_cast<int>(target);
    }
    if (target < player.shown || player.softShown) {
        player.softShown = false;
        player.lower = player.lowerPicture;
        player.shown = 0;
        player.changed.NoteAll();
    }
    player.Apply(player.shown, target);
    player.shown = target;
    return static_cast<int>(target);
}

// The rectangles changed on the lower pane since the last call: their count,
// then x, y, width and height of each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* vz_take_changed()
{
    auto& out = player.changedOut;
    out[0] = 0;
    for (const ChangedArea::Rect& b : player.changed.Take()) {
        if (b.Empty())
            continue;
        std::int32_t* rect = &out[static_cast<std::size_t>(1 + 4 * out[0]++)];
        rect[0] = b.left;
        rect[1] = b.top;
        rect[2] = b.right - b.left + 1;
        rect[3] = b.bottom - b.top + 1;
    }
    return out.data();
}

// --- A download's frames ----------------------------------------------------

// Prepares the frames of `effect` at `width` x `height`: its reveal map, and
// room for both pictures (vz_frame_pixels 0 lower, 1 upper), which the page
// writes. Returns the run's steps (every step, on the grid or off it), or -1
// (vz_error says why).
EMSCRIPTEN_KEEPALIVE double vz_frames_prepare(const char* effect, int width, int height)
{
    frames = Frames{};
    if (width < 1 || height < 1 || !ValidSize(width, height) || static_cast<long long>(width) * height > MaxPixels) {
        lastError = "size out of range";
        return -1;
    }
    const auto settings = Parse(effect);
    if (!settings)
        return -1;
    try {
        frames.map = RevealMap::Of(*settings, width, height);
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (auto* canvas : {&frames.lower, &frames.upper, &frames.out})
            canvas->assign(pixels, 0xFF000000u);
    } catch (const std::bad_alloc&) {
        frames = Frames{};
        lastError = "the frames do not fit in memory";
        return -1;
    } catch (const std::length_error& error) {
        frames = Frames{};
        lastError = error.what();
        return -1;
    }
    frames.width = width;
    frames.height = height;
    return static_cast<double>(frames.map.Steps());
}

// The RGBA pixels of the placed pictures (0 lower, 1 upper) and of the frame
// (2), row by row.
EMSCRIPTEN_KEEPALIVE std::uint32_t* vz_frame_pixels(int which)
{
    return PixelsOf<std::uint32_t>(which, frames.lower, frames.upper, frames.out);
}

// The frame after `steps` steps at `softness` (0 to 1), in RGBA (vz_frame_pixels(2)).
EMSCRIPTEN_KEEPALIVE void vz_frame(double steps, double softness)
{
    Composite({frames.lower.data(), frames.width}, {frames.upper.data(), frames.width}, frames.map,
              {static_cast<std::int64_t>(steps), softness}, {frames.out.data(), frames.width});
}

// Whether the prepared frames fade (a crossfade): they are soft at any softness.
EMSCRIPTEN_KEEPALIVE int vz_frames_fade()
{
    return frames.map.Fades() ? 1 : 0;
}

// Whether the prepared frames are drawn soft at `softness`, as the compositing step decides.
EMSCRIPTEN_KEEPALIVE int vz_frames_soft(double softness)
{
    return SoftReveal(frames.map.Fades(), softness) ? 1 : 0;
}

// The steps of each frame of a download of a run of `steps` steps spread over
// `seconds` at `fpsNum` / `fpsDen` frames a second along easing `easing` (its
// place in the catalogue's list, linear for any other), as varcanza-render
// export times them (FrameTiming): the count of frames, then each frame's
// steps, as doubles; valid until the next call.
EMSCRIPTEN_KEEPALIVE const double* vz_download_steps(double steps, double seconds, int fpsNum, int fpsDen, int easing)
{
    const FrameTiming timing(static_cast<std::int64_t>(steps), FrameRate(std::max(fpsNum, 1), std::max(fpsDen, 1)),
                             seconds, EasingAt(easing));
    static std::vector<double> out;
    out.assign(1, static_cast<double>(timing.Frames()));
    for (std::int64_t k = 0; k < timing.Frames(); ++k)
        out.push_back(static_cast<double>(timing.StepsAt(k)));
    return out.data();
}

// Room for both pictures as palette indices (vz_frame_indices 0 lower, 1
// upper), which the page writes; returns 0 when it does not fit.
EMSCRIPTEN_KEEPALIVE int vz_frames_prepare_indices()
{
    try {
        const std::size_t pixels = frames.map.FirstSteps().size();
        for (auto* canvas : {&frames.lower8, &frames.upper8, &frames.out8})
            canvas->assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        lastError = "the frames do not fit in memory";
        return 0;
    }
    return 1;
}

// The palette indices of the pictures (0 lower, 1 upper) and of the frame's change (2).
EMSCRIPTEN_KEEPALIVE std::uint8_t* vz_frame_indices(int which)
{
    return PixelsOf<std::uint8_t>(which, frames.lower8, frames.upper8, frames.out8);
}

// The pixels that change from the hard frame after `from` steps to the one
// after `to` (from <= to), as palette indices in vz_frame_indices(2): the
// upper picture's where a pixel is first reached in between, `unchanged`
// elsewhere. From 0, the whole frame after `to` steps. Which pixels show the
// upper picture is the compositing step's rule (RevealWeights); a soft or
// fading run is made from whole frames (vz_frame) instead.
EMSCRIPTEN_KEEPALIVE void vz_frame_change(double from, double to, int unchanged)
{
    const auto first = frames.map.FirstSteps();
    const auto begin = static_cast<std::int64_t>(from);
    const auto end = static_cast<std::int64_t>(to);
    const std::uint8_t* lower = frames.lower8.data();
    const std::uint8_t* upper = frames.upper8.data();
    std::uint8_t* out = frames.out8.data();
    if (begin <= 0) {
        const RevealWeights weights(frames.map, {end, 0.0});
        for (std::size_t i = 0; i < first.size(); ++i)
            out[i] = weights.Of(first[i]) != 0 ? upper[i] : lower[i];
        return;
    }
    // Reached in [begin, end): shown at `end` and not at `begin`.
    const RevealWeights before(frames.map, {begin, 0.0}), after(frames.map, {end, 0.0});
    const auto fill = static_cast<std::uint8_t>(unchanged);
    for (std::size_t i = 0; i < first.size(); ++i)
        out[i] = after.Of(first[i]) != 0 && before.Of(first[i]) == 0 ? upper[i] : fill;
}

// Frees a download's frames.
EMSCRIPTEN_KEEPALIVE void vz_frames_release()
{
    frames = Frames{};
}

} // extern "C"
