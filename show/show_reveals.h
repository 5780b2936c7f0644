#pragma once

// Which effect each reveal of a show plays, chosen the same way by every
// front end.

#include "catalogue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace varcanza {

// The effects of the `count` reveals of a show: with `randomSeed`, each drawn
// from the window's demonstration by std::mt19937_64 seeded with it (a
// generator whose sequence the C++ standard fixes, so that a seed gives the
// same show everywhere); else `effects` in turn, or the demonstration's
// effects in turn when none are given.
std::vector<EffectSettings> ShowReveals(std::size_t count, const std::vector<EffectSettings>& effects,
                                        std::optional<std::uint64_t> randomSeed);

} // namespace varcanza
