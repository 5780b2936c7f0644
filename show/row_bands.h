#pragma once

// Work over a picture's rows shared among the machine's cores, a band of
// rows each, for the steps of a frame whose cost is the same in every row.

#include <cstdint>
#include <functional>

namespace varcanza {

// Calls `work(first, end)` for bands of rows that together make [0, rows),
// on up to as many threads as the machine has cores (at least `minimumRows`
// rows a band; one call on this thread when that leaves one band). Returns
// once every band is done; an exception from a band is thrown again here.
void ForRowBands(std::int32_t rows, std::int32_t minimumRows,
                 const std::function<void(std::int32_t first, std::int32_t end)>& work);

} // namespace varcanza
