#pragma once

// How a reveal's steps spread over its time: the share of the steps made by
// a share of the time. Each curve starts at 0, ends at 1 and never falls.

#include <array>
#include <optional>
#include <string_view>

namespace varcanza {

enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

inline constexpr std::array<std::string_view, 4> EasingNames{"linear", "ease-in", "ease-out", "ease-in-out"};

constexpr std::string_view NameOf(Easing easing) { return EasingNames[static_cast<std::size_t>(easing)]; }

constexpr std::optional<Easing> FindEasing(std::string_view name)
{
    for (std::size_t i = 0; i < EasingNames.size(); ++i) {
        if (EasingNames[i] == name)
            return static_cast<Easing>(i);
    }
    return std::nullopt;
}

// The easing at place `index` in EasingNames; linear for any other number.
constexpr Easing EasingAt(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < EasingNames.size() ? static_cast<Easing>(index)
                                                                               : Easing::Linear;
}

// The share of the steps made at share `t` of the time (t from 0 to 1; outside, clamped).
// Quadratic curves: slow start, slow end, or both.
constexpr double Ease(Easing easing, double t)
{
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    switch (easing) {
    case Easing::Linear:
        return t;
    case Easing::EaseIn:
        return t * t;
    case Easing::EaseOut:
        return 1.0 - (1.0 - t) * (1.0 - t);
    case Easing::EaseInOut:
        return t < 0.5 ? 2.0 * t * t : 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
    }
    return t;
}

} // namespace varcanza
