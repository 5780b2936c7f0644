/*
 * Turns varcanza-render's arguments into one Command, a text to print, or a one-line error.
 * ParseArguments builds a CLI11 app by calling each AddCommand in Subcommands and keeps the
 * FinishCommand each one returns. Before CLI11 runs, it checks the subcommand's name and looks for
 * a mistyped option. It then joins "--switch true" pairs and reverses the list for CLI11. After
 * the parse, the finish of the parsed subcommand turns its text fields into typed options, and
 * ShowArguments records what makes the show. The Read helpers return an empty string on success
 * and a message otherwise.
 */
#include "command_line.h"

#include "picture_limits.h"
#include "subcommands.h"
#include "varcanza_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace varcanza::render {

namespace {

// Every subcommand, in the order the help lists them.
constexpr AddCommand Subcommands[] = {
    AddTraceCommand,
    AddExportCommand,
    AddSlideshowCommand,
    AddWipeMapCommand,
    AddBeatsCommand,
    AddJoinCommand,
    AddRenderCommand,
};

// "--by-rows false" becomes "--by-rows=false": CLI11 reads a flag's value
// only after '=', and scripts write it either way.
std::vector<std::string> Joined(std::span<const std::string_view> args)
{
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Only a switch of some effect is joined, and only with the exact words "true" or "false":
        // {"--by-rows", "false", "x"} becomes {"--by-rows=false", "x"}, while "--by-rows 0" stays
        // two words.
        if (IsSwitchFlag(args[i]) && i + 1 < args.size() && (args[i + 1] == "true" || args[i + 1] == "false")) {
            joined.push_back(std::string(args[i]) + "=" + std::string(args[i + 1]));
            // Skips the value just joined, so it is not pushed a second time.
            ++i;
        } else {
            joined.emplace_back(args[i]);
        }
    }
    return joined;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

// The help of every effect option: the effects that take it, then its own.
std::string OptionHelp(const EffectOption& option)
{
    std::vector<std::string> takers;
    for (const EffectInfo& effect : Catalogue) {
        // The option is listed under every effect whose own options include a name equal to it, in
        // Catalogue's order.
        if (effect.OptionIndex(option.name))
            takers.emplace_back(effect.name);
    }
    std::string help;
    for (const std::string& name : takers)
        help += (help.empty() ? "" : ", ") + name;
    help += ": " + std::string(option.help);
    // Only Count options show a default; a switch's help says nothing of one.
    if (option.kind == OptionKind::Count)
        help += " (default " + std::to_string(option.fallback) + ")";
    return help;
}

// The number of single-letter edits (an insertion, a deletion, a change, or
// two neighbours swapped) between two words.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // d[i][j] is the distance between the first i letters of a and the first j letters of b, so
    // the table has one more row and column than the words.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Turning a prefix into the empty word costs one deletion for each of its letters, and the
    // next loop does the same for insertions.
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of a deletion, an insertion, or a change (free when the letters match).
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped count as one edit, so "--from" and "--form" are 1 apart
            // rather than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The first option among `args` that `command` does not know, with the one
// it most likely means: "unknown option --sizes; did you mean --size?". CLI11
// alone would say that "100x100 --sizes" was not expected, or that a
// required option is missing when its name was mistyped.
std::string UnknownOption(const CLI::App& command, std::span<const std::string_view> args)
{
    // "--help" is added by hand so that it is never reported as unknown.
    std::vector<std::string> known{"--help"};
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            known.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            known.push_back("-" + name);
    }
    for (const std::string_view arg : args) {
        // Everything after "--" is a positional value, not an option.
        if (arg == "--")
            break;
        // An option, not a value such as -3; short ones may be run together ("-qy").
        const bool isLong = arg.starts_with("--") && arg.size() > 2;
        // A short option needs a letter after '-', so "-3", "-0.5" and a lone "-" are taken as
        // values.
        const bool isShort = !isLong && arg.size() > 1 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1]));
        if (!isLong && !isShort)
            continue;
        // A long name is cut at '=' ("--size=10x10" gives "--size"). A short one keeps two
        // characters, so "-qy" is checked as "-q".
        const std::string name(isLong ? arg.substr(0, arg.find('=')) : arg.substr(0, 2));
        if (std::find(known.begin(), known.end(), name) != known.end())
            continue;
        // Weighed in half edits: a letter dropped, added, changed or two
        // swapped is two; a name that one is the start of the other
        // ("--output" for "--out", "--form" for "--format") is three, so that
        // a name one slip away ("--from" for "--form") comes first.
        std::string nearest;
        // The weight must be below 2 × (max(2, len/3) + 1), counting the dashes. For "--sizes" (7
        // characters) that is 6, so two slips (weight 4) are suggested and three (6) are not.
        std::size_t best = 2 * (std::max<std::size_t>(2, name.size() / 3) + 1);
        for (const std::string& candidate : known) {
            // Both names must be longer than 3 characters, so "-o" or "--" never count as the
            // start of another name.
            const bool prefix = candidate.size() > 3 && name.size() > 3
                && (name.starts_with(candidate) || candidate.starts_with(name));
            const std::size_t weight = std::min(2 * EditDistance(name, candidate), prefix ? std::size_t{3} : std::numeric_limits<std::size_t>::max());
            // Strictly less, so on a tie the earlier name in known wins: "--help" first, then the
            // options in get_options' order.
            if (weight < best) {
                best = weight;
                nearest = candidate;
            }
        }
        // Only the first unknown option is reported; with nothing close enough, no suggestion is
        // added.
        return "unknown option " + name + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
    }
    return {};
}

} // namespace

bool ParseInteger(std::string_view text, std::int32_t& value)
{
    // An int32 out of range gives result_out_of_range. A leading '+' or a space stops from_chars
    // at the start.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used, so "12x" is refused.
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool ParseNumber(std::string_view text, double& value)
{
    // The fixed format takes no exponent, so "1e3" stops at 'e' and fails the end check below.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars still accepts "inf" and "nan", which isfinite refuses.
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

void AddSoftnessOption(CLI::App& command, std::string& text)
{
    command
        .add_option("--softness", text,
                    "each pixel fades in over this share of the run, from 0 (a hard edge, the default) to 1; "
                    "a crossfade always fades")
        ->type_name("S");
}

std::string ReadSoftness(const CLI::App& command, const std::string& text, double& softness)
{
    // Without --softness, the caller's value is left as it was.
    if (command.count("--softness") == 0)
        return {};
    // Both ends are allowed: "0" and "1" pass, "1.5" and "-0.1" do not.
    if (!ParseNumber(text, softness) || softness < 0 || softness > 1)
        return "bad value for --softness: '" + text + "'; expected a number from 0 to 1, such as 0.25";
    return {};
}

void AddMotionOptions(CLI::App& command, MotionText& text, const std::string& moving)
{
    // description("") keeps CLI11 from printing the allowed names a second time, since the help
    // line already gives them.
    command
        .add_option("--motion", text.kind,
                    "how " + moving + " moves through its time on screen: none (the default), ken-burns (zooming "
                    "in and out in turn, panning along a cropped picture), zoom-in, zoom-out or pan; "
                    "--zoom Z says how far, from 1 to 4 (default 1.15)")
        ->check(CLI::IsMember({"none", "ken-burns", "zoom-in", "zoom-out", "pan"}).description(""))
        ->type_name("KIND");
    // Told in --motion's line, so that a command's help stays within a screen.
    command.add_option("--zoom", text.zoom)->type_name("Z")->group("");
}

std::string ReadMotion(const CLI::App& command, const MotionText& text, MotionOptions& motion)
{
    // A given --motion has already passed the five-name check above, so the lookup is used without
    // a failure branch.
    motion.kind = *MotionKindNamed(text.kind);
    if (command.count("--zoom") > 0) {
        // ParseNumber has already refused NaN. The zoom must be at least 1 and at most MaxZoom.
        if (!ParseNumber(text.zoom, motion.zoom) || !(motion.zoom >= 1) || motion.zoom > MaxZoom)
            return "bad value for --zoom: '" + text.zoom + "'; expected a number from 1 to 4, such as 1.15";
    }
    return {};
}

bool ParseSize(std::string_view text, std::int32_t& width, std::int32_t& height)
{
    // Splits at the first lowercase 'x': "1920x1080" gives 1920 and 1080, while "1920X1080" and
    // "x1080" fail.
    const auto cross = text.find('x');
    return cross != std::string_view::npos && ParseInteger(text.substr(0, cross), width)
        && ParseInteger(text.substr(cross + 1), height);
}

std::string ReadCanvasSize(std::string_view text, std::int32_t& width, std::int32_t& height)
{
    // The product is taken in 64 bits, so two large sides cannot overflow int32 before they are
    // compared with MaxCanvasPixels.
    if (!ParseSize(text, width, height) || width < 1 || height < 1 || width > MaxCanvasSide || height > MaxCanvasSide
        || std::int64_t{width} * height > MaxCanvasPixels)
        return "bad value for --size: expected WxH, each side from 1 to " + std::to_string(MaxCanvasSide) + ", at most "
            + std::to_string(MaxCanvasPixels / 1'000'000) + " megapixels";
    return {};
}

bool IsSwitchFlag(std::string_view arg)
{
    // Only long forms can be switches here; "-q" never is.
    if (!arg.starts_with("--"))
        return false;
    arg.remove_prefix(2);
    return std::any_of(Catalogue.begin(), Catalogue.end(), [arg](const EffectInfo& effect) {
        const auto index = effect.OptionIndex(arg);
        // The option found must also be a Switch and carry exactly this name.
        return index && effect.optionSlots[*index].kind == OptionKind::Switch && effect.optionSlots[*index].name == arg;
    });
}

// Registers one CLI11 option for each distinct effect option name in the whole Catalogue, so that
// any effect's options parse. Read then refuses those the chosen effect does not take.
EffectArguments::EffectArguments(CLI::App& command, bool demo) : command_(command), demo_(demo)
{
    command.add_option("EFFECT", name_,
                       "the effect: " + EffectNames()
                           + (demo ? ", or demo (the seven runs of the window's demonstration)" : ""))
        ->required()
        ->type_name("");
    for (const EffectInfo& effect : Catalogue) {
        for (const EffectOption& option : effect.Options()) {
            // When effects share an option name, the first effect in Catalogue to have it supplies
            // its kind, help line and off name.
            if (std::any_of(slots_.begin(), slots_.end(),
                            [&option](const Slot& slot) { return slot.option->name == option.name; }))
                continue;
            Slot& slot = slots_.emplace_back(Slot{&option, nullptr});
            const std::string name = "--" + std::string(option.name);
            // A switch gets its name plus a "!--offName" alias, which CLI11 reads as setting the
            // value to false.
            if (option.kind == OptionKind::Switch) {
                // A switch given twice means what it meant the last time.
                slot.flag = command.add_flag(name + ",!--" + std::string(option.offName), slot.on, OptionHelp(option))
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            } else {
                // A count is a plain whole-number option, range-checked later by Set.
                slot.flag = command.add_option(name, slot.count, OptionHelp(option))->type_name("N");
            }
            slot.flag->group("Effect options");
        }
    }
}

std::string EffectArguments::Read(std::optional<EffectSettings>& effect) const
{
    const EffectInfo* info = FindEffect(name_);
    // "demo" is an effect name only for commands built with demo set.
    const bool demo = demo_ && name_ == "demo";
    if (!info && !demo)
        return "unknown effect '" + name_ + "'" + (demo_ ? "" : " for " + command_.get_name()) + "; expected "
            + EffectNames() + (demo_ ? ", demo" : "");
    std::optional<EffectSettings> settings;
    // For demo, settings stay empty, so the command receives no effect; export reads that empty
    // effect as demo.
    if (info)
        settings.emplace(info->id);
    for (const Slot& slot : slots_) {
        // Options not given are skipped, so the effect keeps its own defaults for them.
        if (slot.flag->count() == 0)
            continue;
        const EffectOption& option = *slot.option;
        const std::string shown = "--" + std::string(option.name);
        // Under demo, every effect option is refused, since there is no single effect to take it.
        if (!settings || !info->OptionIndex(option.name))
            return shown + (option.kind == OptionKind::Switch ? " or --" + std::string(option.offName) : "")
                + " does not apply to " + name_;
        // A switch is passed to Set as 1 for on and 0 for off.
        const std::int32_t value = option.kind == OptionKind::Switch ? (slot.on ? 1 : 0) : slot.count;
        // A true result from Set is taken as the value being out of the option's range.
        if (settings->Set(option.name, value))
            return "bad value for " + shown + ": " + std::to_string(value) + " is out of range ("
                + std::to_string(option.min) + " to " + std::to_string(option.max) + ")";
    }
    // The effect is written only after every option has passed, so on an error it is left
    // untouched.
    effect = settings;
    return {};
}

std::vector<std::string> ShowArguments(std::span<const std::string_view> args)
{
    // Options whose value follows them or comes after '='.
    constexpr std::string_view valued[] = {"-o", "--out", "--part", "--progress"};
    constexpr std::string_view flags[] = {"--skip-existing", "-q", "--quiet", "-y", "--overwrite", "-qy", "-yq"};
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // From "--" on, every word is kept, including the "--".
        if (arg == "--") {
            kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (std::find(flags, std::end(flags), arg) != std::end(flags))
            continue;
        // A valued option given as its own word drops the following word too; when it is last, the
        // loop simply ends.
        if (std::find(valued, std::end(valued), arg) != std::end(valued)) {
            ++i;
            continue;
        }
        // A long option is joined only with '=' ("--out=a.mp4"), a short one by any word beginning
        // with it ("-oa.mp4"). For example, {"sweep", "-o", "a.mp4", "--size", "9x9", "-q"} keeps
        // {"sweep", "--size", "9x9"}.
        const bool joined = std::any_of(std::begin(valued), std::end(valued), [arg](std::string_view name) {
            return name.starts_with("--") ? arg.starts_with(std::string(name) + "=") : arg.starts_with(name);
        });
        if (!joined)
            kept.emplace_back(arg);
    }
    return kept;
}

ParseResult ParseArguments(std::span<const std::string_view> args)
{
    // The subcommand named, for the error's pointer to its help.
    std::string named;
    // Captures named by reference, so errors raised after the subcommand is known also point to
    // its help.
    const auto fail = [&named](std::string message) { return ParseResult{std::nullopt, std::move(message), named}; };
    Command command;
    CLI::App app("Plays Varcanza's reveal effects off screen: traces their pixel order, exports a reveal or a "
                 "slideshow of pictures as an animation, a video or frames, and writes wipe maps for video editors.",
                 "varcanza-render");
    app.set_version_flag("--version", "varcanza-render " VARCANZA_VERSION);
    // Exactly one subcommand, so at most one finish runs below.
    app.require_subcommand(1, 1);
    // Wide enough for a flag with its opposite ("--by-rows,--by-columns") beside its line.
    app.get_formatter()->column_width(34);
    app.footer(R"(
Run "varcanza-render COMMAND --help" for a command's options.)");

    std::vector<std::pair<CLI::App*, FinishCommand>> subcommands;
    std::vector<std::string> names;
    for (const AddCommand add : Subcommands) {
        FinishCommand finish = add(app);
        // The subcommand just added is taken as the last in the app's list, which holds only
        // because the commands are added one at a time.
        CLI::App* added = app.get_subcommands({}).back();
        names.push_back(added->get_name());
        subcommands.emplace_back(added, std::move(finish));
        for (CLI::Option* option : added->get_options()) {
            // A flag given twice means what it meant once; a value given twice is refused.
            if (option->get_expected_max() == 0)
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }

    // A first word without '-' must be a command. "--help" and "--version" alone skip these checks
    // and go to CLI11.
    if (!args.empty() && !args[0].starts_with('-')) {
        if (std::find(names.begin(), names.end(), args[0]) == names.end())
            return fail("unknown command '" + std::string(args[0]) + "'; expected " + Alternatives(names));
        named = args[0];
        // Runs before CLI11, so a mistyped option gets this message instead of CLI11's one about
        // an extra positional or a missing required option.
        if (std::string error = UnknownOption(*app.get_subcommand(named), args.subspan(1)); !error.empty())
            return fail(std::move(error));
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed = Joined(args);
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::string text = app.help();
        // Drops trailing newlines until only one is left: "...\n\n\n" becomes "...\n".
        while (text.ends_with("\n\n"))
            text.pop_back();
        return {PrintText{std::move(text)}, {}, named};
    } catch (const CLI::CallForVersion&) {
        return {PrintText{app.version() + "\n"}, {}, named};
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // Keeps every error on one line, as ParseResult promises.
        std::replace(message.begin(), message.end(), '\n', ' ');
        // With no arguments at all, "missing command" replaces whatever CLI11 said.
        if (message.empty() || args.empty())
            message = "missing command";
        return fail(std::move(message));
    }
    for (const auto& [subcommand, finish] : subcommands) {
        if (subcommand->parsed()) {
            if (std::string error = finish(command); !error.empty())
                return fail(std::move(error));
            // Drops the command's name. Only options with an output.arguments member get it; the
            // others are left as they are.
            const auto arguments = ShowArguments(args.subspan(1));
            std::visit(
                [&arguments](auto& options) {
                    if constexpr (requires { options.output.arguments; })
                        options.output.arguments = arguments;
                },
                command);
            return {command, {}, named};
        }
    }
    return fail("missing command");
}

} // namespace varcanza::render
