// The page's player: records the pixel steps of a reveal once, then shows the
// lower pane at any step of the run, for the page to draw.
//
// An effect's scan depends only on the panes' size, never on their pixels, and
// every step gives the destination pixel the source pixel at the same place.
// So a run is recorded once as the positions it hands the destination, on a
// pane that holds no picture, and playing it is a copy of one pixel a step:
// forward from where it stands, or from the freshly loaded picture to go back.

#include "changed_area.h"
#include "demonstration.h"
#include "effects.h"
#include "memory_pane.h"
#include "pacing.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using namespace varcanza;

struct Position {
    std::int32_t x;
    std::int32_t y;
};

enum EffectId { Sweep, Interlace, Quadrant, Curtain, Split };

struct Player {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // What the two canvases show, and the pictures as loaded; RGBA bytes.
    std::vector<std::uint32_t> upper, lower, upperPicture, lowerPicture;

    std::vector<Position> steps;
    bool overflowed = false;
    std::size_t shown = 0; // steps of the run that the lower pane shows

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
        return -1;
    }
    if (player.steps.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        player.steps.clear();
        return -1;
    }
    return static_cast<int>(player.steps.size());
}

bool ValidSize(int width, int height)
{
    return width >= 0 && height >= 0 && width <= 1'000'000 && height <= 1'000'000;
}

} // namespace

extern "C" {

// Makes both panes `width` x `height` pixels, cleared; returns 0 when the size
// is refused.
EMSCRIPTEN_KEEPALIVE int vz_set_size(int width, int height)
{
    if (!ValidSize(width, height) || static_cast<long long>(width) * height > (1 << 22))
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
    switch (which) {
    case 0: return player.upper.data();
    case 1: return player.lower.data();
    case 2: return player.upperPicture.data();
    case 3: return player.lowerPicture.data();
    default: return nullptr;
    }
}

// Both panes show their loaded pictures again, at the start of the run.
EMSCRIPTEN_KEEPALIVE void vz_reload()
{
    player.upper = player.upperPicture;
    player.lower = player.lowerPicture;
    player.shown = 0;
    player.changed.NoteAll();
}

// Records an effect with its arguments on panes of the given size (the
// player's own, or any other just to read the positions); the arguments an
// effect does not take are ignored. Returns its steps, or -1 for an unknown
// effect, a size out of range, passes beyond 16 bits or a run too large.
EMSCRIPTEN_KEEPALIVE int vz_record_effect(int effect, int passes, int byRows, int fromSides, int width, int height)
{
    if (!ValidSize(width, height) || passes < std::numeric_limits<std::int16_t>::min()
        || passes > std::numeric_limits<std::int16_t>::max())
        return -1;
    switch (effect) {
    case Sweep:
        return Record(width, height, [&](auto& Src, auto& Dst) { SweepReveal(Src, Dst, byRows != 0); });
    case Interlace:
        return Record(width, height, [&](auto& Src, auto& Dst) {
            InterlaceReveal(Src, Dst, static_cast<std::int16_t>(passes), byRows != 0);
        });
    case Quadrant:
        return Record(width, height, [](auto& Src, auto& Dst) { QuadrantReveal(Src, Dst); });
    case Curtain:
        return Record(width, height, [&](auto& Src, auto& Dst) { CurtainReveal(Src, Dst, fromSides != 0); });
    case Split:
        return Record(width, height, [](auto& Src, auto& Dst) { SplitReveal(Src, Dst); });
    default:
        return -1;
    }
}

// The demonstration's pace: pixel steps a second.
EMSCRIPTEN_KEEPALIVE int vz_paced_steps_per_second()
{
    return static_cast<int>(PacedStepsPerSecond);
}

EMSCRIPTEN_KEEPALIVE int vz_demonstration_runs()
{
    return static_cast<int>(DemonstrationRuns<TracePane>().size());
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
    if (target < player.shown) {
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

} // extern "C"
