/*
 * Picks each reveal's effect: with a seed, draws from std::mt19937_64; else the given effects in
 * turn, else the demonstration's in turn, so three effects over five reveals give 0, 1, 2, 0, 1.
 */
#include "show_reveals.h"

#include "demonstration.h"

#include <random>

namespace varcanza {

std::vector<EffectSettings> ShowReveals(std::size_t count, const std::vector<EffectSettings>& effects,
                                        std::optional<std::uint64_t> randomSeed)
{
    std::vector<EffectSettings> reveals;
    std::mt19937_64 random(randomSeed.value_or(0));
    for (std::size_t turn = 0; turn < count; ++turn)
        reveals.push_back(randomSeed          ? DemonstrationEffects[random() % DemonstrationEffects.size()]
                              : !effects.empty() ? effects[turn % effects.size()]
                                                 : DemonstrationEffects[turn % DemonstrationEffects.size()]);
    return reveals;
}

} // namespace varcanza
