/*
 * Turns the command line into a Command for trace or export, or into help or version text.
 * ParseArguments builds a CLI11 app with two subcommands and binds their options straight into the
 * Command. Before parsing, it joins older "--flag true" spellings. After parsing, it checks the
 * effect name against the Effects table and refuses effect options the effect does not take. For
 * export it then checks the size, fit, duration, output and quality; for trace, the size. The
 * result holds either a Command or a single-line error.
 */
#include "options.h"

#include "timing.h"
#include "varcanza_info.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace varcanza::render {

namespace {

constexpr std::int32_t MaxTraceSide = 1'000'000;

template <class T>
bool ParseInteger(std::string_view text, T& value)
{
    // The whole text must be consumed, so "12x" is refused, and an out-of-range value fails with
    // an error code; a sign or leading space is not skipped.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool ParseNumber(std::string_view text, double& value)
{
    // The fixed format stops before an exponent, so "1e3" fails the end check. isfinite refuses
    // the infinity and NaN that from_chars can read.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

bool ParseSize(std::string_view text, std::int32_t& width, std::int32_t& height)
{
    // Splits at the first 'x': "4x3" gives 4 and 3, while "4x3x2" fails because "3x2" is not a
    // whole integer. Negative sides parse here and are refused by the callers' range checks.
    const auto cross = text.find('x');
    return cross != std::string_view::npos && ParseInteger(text.substr(0, cross), width)
        && ParseInteger(text.substr(cross + 1), height);
}

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    text.remove_prefix(text.size() - end.size());
    // Only `text` is lowered, so `end` must already be lowercase; "A.WEBP" matches ".webp".
    return std::equal(text.begin(), text.end(), end.begin(), end.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

struct EffectInfo {
    Effect effect;
    // The effect options, by long name, that CheckEffectOptions lets through for this effect.
    std::set<std::string_view> options; // the option names that belong to it
    // Such an effect is refused for trace in ParseArguments.
    bool exportOnly = false;
};

const std::map<std::string, EffectInfo>& Effects()
{
    // Keyed by the name typed on the command line; ParseArguments looks the name up here before
    // anything else uses it.
    static const std::map<std::string, EffectInfo> effects{
        {"sweep", {Effect::Sweep, {"--by-rows"}}},
        {"interlace", {Effect::Interlace, {"--passes", "--by-rows"}}},
        {"quadrant", {Effect::Quadrant, {}}},
        {"curtain", {Effect::Curtain, {"--from-sides"}}},
        {"split", {Effect::Split, {}}},
        {"demo", {Effect::Demo, {}, true}},
    };
    return effects;
}

// The boolean flags, each with its opposite; "--by-rows=false" is "--by-columns".
const std::map<std::string_view, std::string_view> BooleanFlags{{"--by-rows", "--by-columns"},
                                                                {"--from-sides", "--from-top-bottom"}};

// An older spelling, "--by-rows false", becomes "--by-rows=false"; a flag's
// value is otherwise written with '='.
std::vector<std::string> Joined(std::span<const std::string_view> args)
{
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Only a following "true" or "false" is taken, so "--by-rows a.jpg" stays as two
        // arguments.
        if (BooleanFlags.contains(args[i]) && i + 1 < args.size() && (args[i + 1] == "true" || args[i + 1] == "false")) {
            joined.push_back(std::string(args[i]) + "=" + std::string(args[i + 1]));
            ++i;
        } else {
            joined.emplace_back(args[i]);
        }
    }
    return joined;
}

// Reads options.out.
std::string ReadOutput(ExportOptions& options)
{
    const std::string_view out = options.out;
    const std::string shown = "--out '" + options.out + "'";
    // Checked first, because back() below needs at least one character.
    if (out.empty())
        return "empty value for --out";
    // A file by its ending, a folder or a pattern, in that order: so that
    // "100%.webp" and a folder named "a%d" are what they look like.
    static const std::pair<std::string_view, OutputKind> endings[]{
        {".webp", OutputKind::WebP}, {".gif", OutputKind::Gif}, {".mp4", OutputKind::Mp4}, {".webm", OutputKind::WebM}};
    for (const auto& [ending, kind] : endings) {
        if (EndsWithNoCase(out, ending)) {
            options.outputKind = kind;
            return {};
        }
    }
    // An error, such as a missing path, counts as "not a folder" instead of throwing.
    std::error_code ignored;
    // A trailing slash names a folder even before it exists. For an existing folder "frames",
    // frame 7 is written as "frames/0007.png".
    if (out.back() == '/' || std::filesystem::is_directory(std::filesystem::path(out), ignored)) {
        options.outputKind = OutputKind::PngFrames;
        // The folder's pattern is a width of 4 digits followed by ".png".
        options.pattern = {options.out + (out.back() == '/' ? "" : "/"), 4, ".png"};
        return {};
    }
    if (out.find('%') != std::string_view::npos) {
        std::string error;
        const auto pattern = ParseFramePattern(out, error);
        if (!pattern)
            return "bad pattern " + shown + ": " + error;
        options.outputKind = OutputKind::PngFrames;
        options.pattern = *pattern;
        return {};
    }
    return "bad " + shown + ": expected a name ending in .webp, .gif, .mp4 or .webm, a folder, or a PNG pattern such as frames/%04d.png";
}

ParseResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }

constexpr const char* EffectNames = "sweep, interlace, quadrant, curtain, split";

// The options that an effect takes, on `command`; the values go to `effect`.
void AddEffectOptions(CLI::App& command, EffectChoice& effect)
{
    // CLI11's "!" makes --by-columns the same option with the opposite value, so the last of the
    // two given wins.
    command.add_flag("--by-rows,!--by-columns", effect.byRows,
                     "sweep, interlace: row by row (the default) or column by column")
        ->group("Effect options");
    command.add_option("--passes", effect.passes, "interlace: every Nth line first, down to every line (default 5)")
        ->type_name("N")
        ->group("Effect options");
    command.add_flag("--from-sides,!--from-top-bottom", effect.fromSides,
                     "curtain: from the left and right edges (the default) or from the top and bottom")
        ->group("Effect options");
}

// The effect's own options: each given only to an effect that takes it.
std::string CheckEffectOptions(const CLI::App& command, const std::string& name)
{
    // at() finds the name, because ParseArguments refuses unknown names before calling this.
    const EffectInfo& info = Effects().at(name);
    for (const std::string_view option : {"--by-rows", "--passes", "--from-sides"}) {
        // A negated spelling counts toward its flag, so --by-columns given to quadrant is refused
        // too.
        if (command.get_option(std::string(option))->count() > 0 && !info.options.contains(option)) {
            std::string shown(option);
            // The message names both spellings, for example "--by-rows or --by-columns does not
            // apply to quadrant".
            if (const auto flag = BooleanFlags.find(option); flag != BooleanFlags.end())
                shown += " or " + std::string(flag->second);
            return shown + " does not apply to " + name;
        }
    }
    return {};
}

std::string ReadExportOptions(const CLI::App& command, const std::string& size, const std::string& fit,
                              const std::string& duration, ExportOptions& options)
{
    // An option given with an empty value is refused; leaving it out keeps the default picture.
    if (command.count("--from") > 0 && options.from.empty())
        return "empty value for --from";
    if (command.count("--to") > 0 && options.to.empty())
        return "empty value for --to";
    // The area is multiplied in 64 bits, so no side pair can overflow the product.
    if (command.count("--size") > 0
        && (!ParseSize(size, options.width, options.height) || options.width < 1 || options.height < 1
            || options.width > MaxExportSide || options.height > MaxExportSide
            || std::int64_t{options.width} * options.height > MaxExportPixels))
        return "bad value for --size: expected WxH, each side from 1 to 16384, at most 40 megapixels";
    if (command.count("--fit") > 0)
        options.fit = fit == "cover" ? Placement::Cover : fit == "contain" ? Placement::Contain : Placement::None;
    if (command.count("--duration") > 0) {
        double seconds = 0;
        // !(seconds > 0) refuses zero and negative values.
        if (!ParseNumber(duration, seconds) || !(seconds > 0) || seconds > MaxDuration)
            return "bad value for --duration: expected a number of seconds above 0, at most 86400";
        options.duration = seconds;
        // Parsing is complete here, so the final --fps is used whatever the order of the
        // arguments.
        const auto frames = FrameTiming::FramesFor(seconds, options.fps);
        if (frames < 2)
            return "--duration " + duration + " at " + std::to_string(options.fps)
                + " frames a second gives fewer than 2 frames";
        if (frames > MaxFrames)
            return "--duration " + duration + " at " + std::to_string(options.fps)
                + " frames a second gives more than 100000 frames";
    }
    if (auto error = ReadOutput(options); !error.empty())
        return error;
    // This must follow ReadOutput, which is what sets outputKind.
    if (options.quality && options.outputKind != OutputKind::WebP)
        return "--quality applies only to a .webp --out";
    return {};
}

constexpr const char* TraceExamples = R"(
Examples:
  varcanza-render trace sweep --by-rows --size 4x3
  varcanza-render trace interlace --passes=5 --by-columns --size 397x263 | head
)";

constexpr const char* ExportExamples = R"(
Examples:
  varcanza-render export sweep --from a.jpg --to b.jpg --size 1920x1080 --duration 2 -o reveal.mp4
  varcanza-render export demo -o demo.gif
)";

} // namespace

// Pads only up to the width and never cuts digits: with width 4, frame 7 gives "0007" and frame
// 12345 gives "12345".
std::string FramePattern::Format(std::int64_t frame) const
{
    std::string number = std::to_string(frame);
    if (number.size() < static_cast<std::size_t>(width))
        number.insert(0, static_cast<std::size_t>(width) - number.size(), '0');
    return prefix + number + suffix;
}

std::optional<FramePattern> ParseFramePattern(std::string_view text, std::string& error)
{
    FramePattern pattern;
    bool seenNumber = false;
    // Characters go to the prefix until the number is found, and to the suffix after it.
    std::string* part = &pattern.prefix;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            part->push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            part->push_back('%');
            ++i;
            continue;
        }
        // %d or %0Nd
        std::size_t j = i + 1;
        int width = 0;
        // After "%0" exactly one digit from 1 to 9 must follow, so "%00d" fails here; "%010d" and
        // "%5d" fail at the 'd' check below.
        if (j < text.size() && text[j] == '0') {
            ++j;
            if (j < text.size() && text[j] >= '1' && text[j] <= '9')
                width = text[j++] - '0';
            else {
                error = "expected %d or %0Nd with N from 1 to 9";
                return std::nullopt;
            }
        }
        if (j >= text.size() || text[j] != 'd') {
            error = "expected %d or %0Nd with N from 1 to 9 (write %% for a percent sign)";
            return std::nullopt;
        }
        if (seenNumber) {
            error = "more than one frame number";
            return std::nullopt;
        }
        seenNumber = true;
        pattern.width = width;
        part = &pattern.suffix;
        // i lands on the 'd', and the loop's ++i moves past it.
        i = j;
    }
    if (!seenNumber) {
        error = "no frame number (%d or %0Nd)";
        return std::nullopt;
    }
    // "frames/%04d.png" gives prefix "frames/", width 4 and suffix ".png"; a name whose ".png"
    // sits before the number fails here.
    if (!EndsWithNoCase(pattern.suffix, ".png")) {
        error = "the name must end in .png";
        return std::nullopt;
    }
    // For example, "run%d/x.png" would put each frame in a different folder.
    if (pattern.suffix.find('/') != std::string::npos) {
        error = "the frame number must be in the file name, not in a folder name";
        return std::nullopt;
    }
    return pattern;
}

ParseResult ParseArguments(std::span<const std::string_view> args)
{
    Command command;
    std::string effectName;
    std::string traceSize;
    std::string exportSize, fit, duration;
    std::optional<int> quality;
    ExportOptions& options = command.exporting;
    // The default of 5 passes is set on both option sets, so an interlace run without --passes
    // uses 5.
    command.trace.passes = 5;
    options.passes = 5;

    CLI::App app("Plays Varcanza's reveal effects off screen: traces their pixel order or exports them "
                 "as animations.",
                 "varcanza-render");
    app.set_version_flag("--version", "varcanza-render " VARCANZA_VERSION);
    // Exactly one subcommand, so after parsing only one of trace or export has parsed().
    app.require_subcommand(1, 1);
    app.footer(R"(
Run "varcanza-render COMMAND --help" for a command's options.)");

    CLI::App* trace = app.add_subcommand("trace", "print every position an effect's pixel copy visits, one \"x y\" a line");
    trace->add_option("EFFECT", effectName, std::string("the effect: ") + EffectNames)->required()->type_name("");
    AddEffectOptions(*trace, command.trace);
    trace->add_option("--size", traceSize, "the panes' inner size, each side from 0 to 1000000")
        ->required()
        ->type_name("WxH");
    trace->footer(TraceExamples);

    CLI::App* exporting
        = app.add_subcommand("export", "write a reveal as an animated WebP or GIF, an MP4 or WebM video, or PNG frames");
    exporting->add_option("EFFECT", effectName, std::string("the effect: ") + EffectNames + ", or demo (the seven runs of the window's demonstration)")
        ->required()
        ->type_name("");
    AddEffectOptions(*exporting, options);
    exporting->add_option("-o,--out", options.out,
                          "x.webp, x.gif, x.mp4 (H.264), x.webm (VP9), or PNG frames: a folder or a pattern such as frames/%04d.png")
        ->required()
        ->type_name("PATH");
    exporting->add_option("--from", options.from, "the picture shown first (default: 01.jpg beside the program)")
        ->type_name("FILE");
    exporting->add_option("--to", options.to, "the picture that spreads over it (default: 02.jpg beside the program)")
        ->type_name("FILE");
    exporting->add_option("--size", exportSize,
                          "the animation's size (default: the --from picture's own; without --from and --to, "
                          "the window's 397x263)")
        ->type_name("WxH");
    exporting->add_option("--fit", fit, "how the pictures fill it: cover (the default), contain, or none (own size from the top-left corner)")
        ->check(CLI::IsMember({"cover", "contain", "none"}).description(""))
        ->type_name("HOW");
    exporting->add_option("--background", options.background, "the colour behind the pictures, such as white or #336699 (default #efefef)")
        ->type_name("COLOUR");
    exporting->add_option("--fps", options.fps, "frames a second, from 1 to 1000 (default 30)")
        ->check(CLI::Range(MinFps, MaxFps).description(""))
        ->type_name("N");
    exporting->add_option("--duration", duration,
                          "spread the run evenly over SECONDS (default: the window's pace, 52,000 pixel steps a second)")
        ->type_name("SECONDS");
    exporting->add_option("--quality", quality, "lossy WebP of quality 0 to 100 (default: lossless)")->check(CLI::Range(0, 100).description(""))
        ->type_name("Q");
    exporting->add_flag("-y,--overwrite", options.overwrite, "replace an existing output (and an earlier run's frames)");
    exporting->add_flag("-q,--quiet", options.quiet, "no progress bar and no closing line");
    exporting->footer(ExportExamples);

    for (CLI::App* sub : {trace, exporting}) {
        for (CLI::Option* option : sub->get_options()) {
            // A flag given twice means what it meant once; a value given twice is refused.
            if (option->get_expected_max() == 0 || option->get_name() == "--by-rows" || option->get_name() == "--from-sides"
                || option->get_name() == "--quiet" || option->get_name() == "--overwrite")
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }

    // A first word that is neither an option nor a known command gets this message instead of
    // CLI11's.
    if (!args.empty() && !args[0].starts_with('-') && args[0] != "trace" && args[0] != "export")
        return Fail("unknown command '" + std::string(args[0]) + "'; expected trace or export");
    std::vector<std::string> reversed = Joined(args);
    // CLI11's parse of a string vector reads it from the back, so the arguments are passed in
    // reverse order.
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        command.action = Action::Help;
        command.text = app.help();
        // Trailing blank lines are trimmed so the text ends in a single newline.
        while (command.text.ends_with("\n\n"))
            command.text.pop_back();
        return {command, {}};
    } catch (const CLI::CallForVersion&) {
        command.action = Action::Version;
        command.text = app.version() + "\n";
        return {command, {}};
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // CLI11's messages can run over several lines; the result must be one line.
        std::replace(message.begin(), message.end(), '\n', ' ');
        // With no arguments, the missing subcommand is reported as "missing command".
        if (message.empty() || args.empty())
            message = "missing command";
        return Fail(std::move(message));
    }

    const bool isExport = exporting->parsed();
    CLI::App& used = isExport ? *exporting : *trace;
    const auto found = Effects().find(effectName);
    // demo is refused for trace, and the message lists demo only for export.
    if (found == Effects().end() || (found->second.exportOnly && !isExport))
        return Fail("unknown effect '" + effectName + "'" + (isExport ? "" : " for trace") + "; expected "
                    + EffectNames + (isExport ? ", demo" : ""));
    if (auto error = CheckEffectOptions(used, effectName); !error.empty())
        return Fail(std::move(error));

    if (isExport) {
        command.action = Action::Export;
        options.effect = found->second.effect;
        // quality is kept outside the options until here, so ReadExportOptions sees only what the
        // command line gave.
        options.quality = quality;
        if (auto error = ReadExportOptions(used, exportSize, fit, duration, options); !error.empty())
            return Fail(std::move(error));
        return {command, {}};
    }

    command.action = Action::Trace;
    TraceOptions& traced = command.trace;
    traced.effect = found->second.effect;
    // Trace allows a side of 0, whereas export requires at least 1.
    if (!ParseSize(traceSize, traced.width, traced.height) || traced.width < 0 || traced.height < 0
        || traced.width > MaxTraceSide || traced.height > MaxTraceSide)
        return Fail("bad size '" + traceSize + "': expected WxH, each from 0 to 1000000");
    return {command, {}};
}

} // namespace varcanza::render
