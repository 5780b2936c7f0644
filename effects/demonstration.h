#pragma once

// The demonstration: the seven runs Start plays, in order.

#include "catalogue.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace varcanza {

namespace demonstration_detail {

constexpr EffectSettings With(EffectId id, std::string_view option = {}, std::int32_t value = 0)
{
    EffectSettings settings(id);
    if (!option.empty())
        settings.Set(option, value);
    return settings;
}

} // namespace demonstration_detail

// The runs that Start plays, in order; both pictures are loaded again after each.
inline constexpr std::array<EffectSettings, 7> DemonstrationEffects{
    demonstration_detail::With(EffectId::Curtain, "from-sides", 1),
    demonstration_detail::With(EffectId::Curtain, "from-sides", 0),
    demonstration_detail::With(EffectId::Quadrant),
    demonstration_detail::With(EffectId::Interlace, "by-rows", 1),
    demonstration_detail::With(EffectId::Interlace, "by-rows", 0),
    demonstration_detail::With(EffectId::Sweep, "by-rows", 1),
    demonstration_detail::With(EffectId::Sweep, "by-rows", 0),
};
static_assert(DemonstrationEffects[3].Value(0) == 5, "the demonstration interlaces in 5 passes");

// One run of the demonstration: an effect with its arguments, from Src onto Dst.
template <class P>
using RevealRun = void (*)(P& Src, P& Dst);

// The demonstration's runs as plain functions over one pane type.
template <class P>
constexpr std::array<RevealRun<P>, DemonstrationEffects.size()> DemonstrationRuns()
{
    return []<std::size_t... i>(std::index_sequence<i...>) {
        return std::array<RevealRun<P>, sizeof...(i)>{
            [](P& Src, P& Dst) { PlayEffect(DemonstrationEffects[i], Src, Dst); }...};
    }(std::make_index_sequence<DemonstrationEffects.size()>{});
}

} // namespace varcanza
