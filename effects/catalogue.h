#pragma once

// Every reveal effect by name, with its options (names, ranges, defaults,
// help), and the one way to run an effect chosen by name: the place where a
// front end (the command line, the page, an editor plugin, a slideshow)
// learns which effects exist and what they take.

#include "effects.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varcanza {

enum class EffectId : std::uint8_t { Sweep, Interlace, Quadrant, Curtain, Split, Dissolve, Crossfade };

// A switch is on (1) or off (0), each setting with a name of its own
// ("by-rows" / "by-columns"); a count is a whole number.
enum class OptionKind : std::uint8_t { Switch, Count };

struct EffectOption {
    std::string_view name;    // the switch's "on" setting, or the count's name
    std::string_view offName; // a switch's "off" setting; empty for a count
    OptionKind kind;
    std::int32_t min, max;         // what the effect accepts
    std::int32_t usualMin, usualMax; // what a control offers
    std::int32_t fallback;         // the default
    std::string_view help;
};

inline constexpr std::size_t MaxEffectOptions = 2;

struct EffectInfo {
    EffectId id;
    std::string_view name; // lower case, one word: "sweep"
    std::string_view help; // one line, English
    std::array<EffectOption, MaxEffectOptions> optionSlots;
    std::size_t optionCount;
    // Every pixel changes together, fading in over the whole run whatever
    // softness is asked for: the reveal map starts every pixel at step 0.
    bool fades = false;

    constexpr std::span<const EffectOption> Options() const { return {optionSlots.data(), optionCount}; }
    // The index of an option by its name (or a switch's off name), if the effect has it.
    constexpr std::optional<std::size_t> OptionIndex(std::string_view option) const
    {
        for (std::size_t i = 0; i < optionCount; ++i) {
            if (optionSlots[i].name == option || (!optionSlots[i].offName.empty() && optionSlots[i].offName == option))
                return i;
        }
        return std::nullopt;
    }
};

namespace catalogue_detail {

inline constexpr EffectOption ByRows{
    "by-rows", "by-columns", OptionKind::Switch, 0, 1, 0, 1, 1, "row by row (the default) or column by column"};
inline constexpr EffectOption Passes{"passes",  "",     OptionKind::Count, -32768, 32767, 1, 20, 5,
                                     "every Nth line first, then every (N-1)th, down to every line"};
inline constexpr EffectOption FromSides{"from-sides", "from-top-bottom", OptionKind::Switch, 0, 1, 0, 1, 1,
                                        "from the left and right edges (the default) or from the top and bottom"};
inline constexpr EffectOption Seed{"seed",  "",     OptionKind::Count, 0, 2147483647, 0, 999, 0,
                                   "the random order: the same seed gives the same order"};

} // namespace catalogue_detail

// Every effect, in the order a menu lists them.
inline constexpr std::array<EffectInfo, 7> Catalogue{{
    {EffectId::Sweep, "sweep", "rows from the top, each from the left; or columns from the left",
     {catalogue_detail::ByRows}, 1},
    {EffectId::Interlace, "interlace", "sweeps over every Nth line, then ever closer lines, down to every line",
     {catalogue_detail::Passes, catalogue_detail::ByRows}, 2},
    {EffectId::Quadrant, "quadrant", "the four quarters in turn: upper left, upper right, lower left, lower right",
     {}, 0},
    {EffectId::Curtain, "curtain", "two bands closing on the middle", {catalogue_detail::FromSides}, 1},
    {EffectId::Split, "split", "the left half downward, then the right half upward", {}, 0},
    {EffectId::Dissolve, "dissolve", "every pixel once, in a random order", {catalogue_detail::Seed}, 1},
    {EffectId::Crossfade, "crossfade", "every pixel together, fading from one picture to the other", {}, 0, true},
}};
static_assert([] {
    for (std::size_t i = 0; i < Catalogue.size(); ++i) {
        if (static_cast<std::size_t>(Catalogue[i].id) != i)
            return false;
    }
    return true;
}(), "the catalogue lists the effects in the order of EffectId");

constexpr const EffectInfo& InfoOf(EffectId id) { return Catalogue[static_cast<std::size_t>(id)]; }

// The effect of that name, if there is one.
constexpr const EffectInfo* FindEffect(std::string_view name)
{
    for (const EffectInfo& effect : Catalogue) {
        if (effect.name == name)
            return &effect;
    }
    return nullptr;
}

// The effects' names, joined: "sweep, interlace, quadrant, curtain, split, ...".
std::string EffectNames(std::string_view separator = ", ");

// An effect with a value for each of its options.
class EffectSettings {
public:
    // The effect with its defaults.
    constexpr explicit EffectSettings(EffectId id = EffectId::Sweep) : id_(id)
    {
        const EffectInfo& info = InfoOf(id);
        for (std::size_t i = 0; i < info.optionCount; ++i)
            values_[i] = info.optionSlots[i].fallback;
    }

    constexpr EffectId Id() const { return id_; }
    constexpr const EffectInfo& Info() const { return InfoOf(id_); }

    // The value of the option at `index` in Info().Options().
    constexpr std::int32_t Value(std::size_t index) const { return values_[index]; }
    // The value of an option by name; a switch's off name reads the switch
    // inverted. Nothing when the effect has no such option.
    constexpr std::optional<std::int32_t> Value(std::string_view option) const
    {
        const auto index = Info().OptionIndex(option);
        if (!index)
            return std::nullopt;
        const EffectOption& o = Info().optionSlots[*index];
        return o.offName == option ? 1 - values_[*index] : values_[*index];
    }

    // Sets an option by name (a switch's off name sets it inverted). Says why
    // not when the effect has no such option or the value is out of range.
    constexpr std::optional<std::string_view> Set(std::string_view option, std::int32_t value)
    {
        const auto index = Info().OptionIndex(option);
        if (!index)
            return "the effect has no such option";
        const EffectOption& o = Info().optionSlots[*index];
        if (value < o.min || value > o.max)
            return "out of range";
        values_[*index] = o.offName == option ? 1 - value : value;
        return std::nullopt;
    }

    // The effect and its options as the command line writes them:
    // "interlace --passes=5 --by-rows".
    std::string Describe() const;

    friend constexpr bool operator==(const EffectSettings&, const EffectSettings&) = default;

private:
    EffectId id_;
    std::array<std::int32_t, MaxEffectOptions> values_{};
};

// Reads "NAME" or "NAME,OPTION[=VALUE],..." such as "interlace,passes=3,by-columns"
// (a switch given alone is on; "by-columns" is "by-rows=0"). Says why not.
struct ParsedEffect {
    std::optional<EffectSettings> settings;
    std::string error;
    // Which of the effect's options the text gave (by their index), so that a
    // front end can fill in the others from settings of its own (a seed).
    std::array<bool, MaxEffectOptions> given{};
};
ParsedEffect ParseEffect(std::string_view text);

// Runs an effect with its options: Src's picture spreads over Dst.
template <PaneOperations SrcPane, PaneOperations DstPane>
void PlayEffect(const EffectSettings& effect, SrcPane& Src, DstPane& Dst)
{
    switch (effect.Id()) {
    case EffectId::Sweep:
        return SweepReveal(Src, Dst, effect.Value(0) != 0);
    case EffectId::Interlace:
        return InterlaceReveal(Src, Dst, static_cast<std::int16_t>(effect.Value(0)), effect.Value(1) != 0);
    case EffectId::Quadrant:
        return QuadrantReveal(Src, Dst);
    case EffectId::Curtain:
        return CurtainReveal(Src, Dst, effect.Value(0) != 0);
    case EffectId::Split:
        return SplitReveal(Src, Dst);
    case EffectId::Dissolve:
        return DissolveReveal(Src, Dst, effect.Value(0));
    case EffectId::Crossfade:
        return CrossfadeReveal(Src, Dst);
    }
}

} // namespace varcanza
