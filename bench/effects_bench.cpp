// The effect engine, unpaced, over in-memory panes of the window's inner size,
// beside a memcpy of the same pixels.

#include "effects.h"
#include "memory_pane.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace varcanza;

// Each pane holds 397 x 263 = 104,411 pixels.
constexpr int Width = 397;
constexpr int Height = 263;

template <class Run>
void Effect(benchmark::State& state, Run run)
{
    MemoryPane source(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            source.SetPixel(x, y, static_cast<Colour>(x * 2654435761u + y));
    MemoryPane destination(Width, Height, 0x123456);
    // Counted once, outside the timed loop; the counters multiply it by the iteration count.
    const std::int64_t steps = CountSteps(Width, Height, run);

    for (auto _ : state) {
        run(source, destination);
        // Keeps the compiler from dropping the pane writes as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * steps);
    // kIsRate divides by the elapsed seconds and kInvert turns that rate into seconds per step.
    state.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Memcpy(benchmark::State& state)
{
    // The same pixel count as a pane, so this baseline moves each pixel once.
    std::vector<std::uint32_t> from(Width * Height, 0x00112233u);
    std::vector<std::uint32_t> to(Width * Height);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * from.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Memcpy);
// The lambdas are generic, so they accept whatever pane types CountSteps and the timed loop pass;
// the bool and count arguments pick each effect's variant.
BENCHMARK_CAPTURE(Effect, curtain_sides, [](auto& s, auto& d) { CurtainReveal(s, d, true); });
BENCHMARK_CAPTURE(Effect, curtain_rows, [](auto& s, auto& d) { CurtainReveal(s, d, false); });
BENCHMARK_CAPTURE(Effect, quadrant, [](auto& s, auto& d) { QuadrantReveal(s, d); });
BENCHMARK_CAPTURE(Effect, interlace_rows, [](auto& s, auto& d) { InterlaceReveal(s, d, 5, true); });
BENCHMARK_CAPTURE(Effect, interlace_columns, [](auto& s, auto& d) { InterlaceReveal(s, d, 5, false); });
BENCHMARK_CAPTURE(Effect, sweep_rows, [](auto& s, auto& d) { SweepReveal(s, d, true); });
BENCHMARK_CAPTURE(Effect, sweep_columns, [](auto& s, auto& d) { SweepReveal(s, d, false); });
BENCHMARK_CAPTURE(Effect, split, [](auto& s, auto& d) { SplitReveal(s, d); });

} // namespace

BENCHMARK_MAIN();
