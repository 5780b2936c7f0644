/*
 * Splits rows into bands run side by side on threads, band 0 on the calling thread, and returns
 * once all are joined.
 */
#include "row_bands.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace varcanza {

void ForRowBands(std::int32_t rows, std::int32_t minimumRows,
                 const std::function<void(std::int32_t first, std::int32_t end)>& work)
{
    // hardware_concurrency may report 0, so at least one thread and at most 16.
    const auto cores = static_cast<std::int32_t>(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
    // E.g. 1080 rows at 64 a band allow 16 bands, then cut to the cores.
    const std::int32_t bands = std::clamp(rows / std::max(minimumRows, 1), 1, cores);
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
    std::vector<std::thread> threads;
    const auto band = [&](std::int32_t i) {
        try {
            // 64-bit products keep rows * i from overflowing; neighbouring bands share an edge, so
            // [0, rows) is covered without gap.
            work(static_cast<std::int32_t>(std::int64_t(rows) * i / bands),
                 static_cast<std::int32_t>(std::int64_t(rows) * (i + 1) / bands));
        } catch (...) {
            failures[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    for (std::int32_t i = 1; i < bands; ++i)
        threads.emplace_back(band, i);
    band(0);
    for (std::thread& thread : threads)
        thread.join();
    // The lowest band's failure is thrown.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace varcanza
