#include "dissolve.h"

#include <numeric>
#include <random>
#include <utility>

namespace varcanza {

namespace {

// A whole number from 0 to bound - 1 (bound > 0), each equally likely: draws
// that would favour the low numbers are drawn again.
std::uint32_t Below(std::mt19937& generator, std::uint32_t bound)
{
    const std::uint32_t unfair = (0u - bound) % bound; // 2^32 mod bound
    for (;;) {
        const auto draw = static_cast<std::uint32_t>(generator());
        if (draw >= unfair)
            return draw % bound;
    }
}

} // namespace

std::vector<std::uint32_t> DissolveOrder(std::uint32_t count, std::uint32_t seed)
{
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937 generator(seed);
    // Fisher and Yates: each place from the last takes one of the pixels not yet placed.
    for (std::uint32_t i = count; i > 1; --i)
        std::swap(order[i - 1], order[Below(generator, i)]);
    return order;
}

} // namespace varcanza
