/*
 * Converts between the effect catalogue and text: joins the effect names, writes an EffectSettings
 * as command-line options, and parses "NAME,OPTION[=VALUE],..." into settings. ParseEffect starts
 * from the effect's defaults and applies each item through EffectSettings::Set, which checks the
 * range and inverts a switch's off name; Describe reads those values back.
 */
#include "catalogue.h"

#include <charconv>

namespace varcanza {

std::string EffectNames(std::string_view separator)
{
    std::string names;
    for (const EffectInfo& effect : Catalogue) {
        // The separator goes only between names, never before the first or after the last.
        if (!names.empty())
            names += separator;
        names += effect.name;
    }
    return names;
}

std::string EffectSettings::Describe() const
{
    std::string text(Info().name);
    for (std::size_t i = 0; i < Info().optionCount; ++i) {
        const EffectOption& option = Info().optionSlots[i];
        text += " --";
        // A switch writes its on or off name, with no value: a sweep whose value is 0 gives "sweep
        // --by-columns".
        if (option.kind == OptionKind::Switch)
            text += values_[i] != 0 ? option.name : option.offName;
        else
            text += std::string(option.name) + "=" + std::to_string(values_[i]);
    }
    return text;
}

ParsedEffect ParseEffect(std::string_view text)
{
    const auto fail = [](std::string message) { return ParsedEffect{std::nullopt, std::move(message)}; };
    // Without a comma the whole text is the name, the loop never runs, and the result holds the
    // effect's defaults: "quadrant".
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const EffectInfo* info = FindEffect(name);
    if (!info)
        return fail("unknown effect '" + std::string(name) + "'; expected " + EffectNames());
    EffectSettings settings(info->id);
    std::array<bool, MaxEffectOptions> given{};
    std::string_view rest = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    while (comma != std::string_view::npos) {
        const std::size_t next = rest.find(',');
        const std::string_view item = rest.substr(0, next);
        const std::size_t equals = item.find('=');
        const std::string_view option = item.substr(0, equals);
        const auto index = info->OptionIndex(option);
        if (!index)
            return fail(std::string(info->name) + " has no option '" + std::string(option) + "'"
                        + (info->optionCount == 0 ? "" : "; see its options with --help"));
        const EffectOption& declared = info->optionSlots[*index];
        // A switch given alone, such as "by-columns", is set with 1, which Set turns into 0 for
        // by-rows.
        std::int32_t value = 1;
        if (equals != std::string_view::npos) {
            const std::string_view digits = item.substr(equals + 1);
            if (declared.kind == OptionKind::Switch && (digits == "true" || digits == "false")) {
                value = digits == "true" ? 1 : 0;
            } else {
                const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
                // An empty value or trailing characters fail: "passes=5x" stops at 'x'.
                if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
                    return fail("bad value '" + std::string(digits) + "' for " + std::string(option));
            }
        } else if (declared.kind == OptionKind::Count) {
            return fail(std::string(option) + " needs a value, such as " + std::string(option) + "="
                        + std::to_string(declared.fallback));
        }
        given[*index] = true;
        // A repeated option is accepted and the last value wins; "by-rows=2" fails because a
        // switch's range is 0 to 1.
        if (settings.Set(option, value))
            return fail(std::string(option) + "=" + std::to_string(value) + " is out of range ("
                        + std::to_string(declared.min) + " to " + std::to_string(declared.max) + ")");
        if (next == std::string_view::npos)
            break;
        rest = rest.substr(next + 1);
    }
    // The given flags let a caller replace defaults the text left out.
    return {settings, {}, given};
}

} // namespace varcanza
