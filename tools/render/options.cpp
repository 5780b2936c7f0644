#include "options.h"

#include "timing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace varcanza::render {

const char* const Usage = R"(usage: varcanza-render trace EFFECT [EFFECT OPTIONS] --size WxH
       varcanza-render export EFFECT [EFFECT OPTIONS] [--from FILE] [--to FILE]
                       [--fps N] [--duration SECONDS] [--quality Q] [--quiet] --out PATH
       varcanza-render --help

trace: runs a reveal effect over two panes whose inner area is W x H pixels and
prints every position the pixel copy is called with, in order, one "x y" a
line, including positions off the grid. Exit status 0 when the run ends, 1 when
it ends in an overflow (the positions visited so far are printed first), 2 for
bad arguments.

export: plays a reveal effect, or the whole demonstration, from one picture
onto another as the window's panes show them (397 x 263 pixels, each picture
at its own size from the top-left corner, cut off, or filled with the panes'
background colour) and writes it as an animated WebP or as one PNG a frame.
  EFFECT        as for trace, or demo: the demonstration's seven runs in their
                order, paced one after the other; each run starts from the
                untouched --to picture, as after the window's reload (a frame
                that falls on the end of a run shows it finished, the next one
                the next run under way); after the last run the animation
                loops back to its first frame, the untouched picture
  --from FILE   the picture that spreads (default: 02.jpg beside the program)
  --to FILE     the picture it covers (default: 01.jpg beside the program);
                both in any format Qt reads, at most 16384 pixels a side and
                40 megapixels
  --fps N       frames a second, from 1 to 1000 (default 30); browsers show
                frames shorter than 11 ms (above 90 fps) more slowly
  --duration SECONDS
                a run makes S pixel steps (points set on the lower pane, on
                it or off its edge; for demo, the seven runs' together).
                With --duration, they are spread evenly over F = round(SECONDS
                * N) frames (at least 2): frame k shows floor(k * S / (F - 1)).
                Without it, the window's pace of 52,000 steps a second: frame k
                shows min(S, floor(k * 52000 / N)) steps, and there are
                ceil(S * N / 52000) + 1 frames, the last showing the whole run.
                The first frame always shows the covered picture untouched and
                the last the finished reveal. Frame k starts at
                round(k * 1000 / N) ms and lasts until the next one starts.
  --quality Q   lossy WebP of quality Q, from 0 to 100 (default: lossless)
  --quiet       no progress bar (it is drawn only when stderr is a terminal)
  --out PATH    x.webp     an animated WebP that loops forever
                FOLDER     an existing folder, or any path ending in /:
                           writes FOLDER/0000.png, FOLDER/0001.png, ...;
                           the folder must exist
                PATTERN    such as frames/%04d.png: one %d or %0Nd for the
                           frame number from 0, %% for a percent sign, ending
                           in .png; its folder must exist
                Everything is written to temporary files beside the target and
                renamed at the end: on an error nothing is left behind.
Exit status 0 when written, 1 when a picture cannot be read, the output cannot
be written or the run ends in an overflow, 2 for bad arguments.

effects and their options:
  sweep      --by-rows=true|false
  interlace  --passes=N --by-rows=true|false     (N from -32768 to 32767)
  quadrant
  curtain    --from-sides=true|false
  split
  demo       (export only)

options take their value as --name=value or --name value.

trace options:
  --size WxH   the panes' inner size in pixels, each from 0 to 1000000
  --help       this text
)";

namespace {

constexpr std::int32_t MaxSide = 1'000'000;

template <class T>
bool ParseInteger(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool ParseNumber(std::string_view text, double& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

bool ParseBool(std::string_view text, bool& value)
{
    if (text == "true")
        value = true;
    else if (text == "false")
        value = false;
    else
        return false;
    return true;
}

bool ParseSize(std::string_view text, std::int32_t& width, std::int32_t& height)
{
    const auto cross = text.find('x');
    return cross != std::string_view::npos && ParseInteger(text.substr(0, cross), width)
        && ParseInteger(text.substr(cross + 1), height) && width >= 0 && height >= 0 && width <= MaxSide
        && height <= MaxSide;
}

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    text.remove_prefix(text.size() - end.size());
    return std::equal(text.begin(), text.end(), end.begin(), end.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

struct EffectInfo {
    Effect effect;
    std::set<std::string_view> options;
    bool exportOnly = false;
};

const std::map<std::string_view, EffectInfo>& Effects()
{
    static const std::map<std::string_view, EffectInfo> effects{
        {"sweep", {Effect::Sweep, {"--by-rows"}}},
        {"interlace", {Effect::Interlace, {"--passes", "--by-rows"}}},
        {"quadrant", {Effect::Quadrant, {}}},
        {"curtain", {Effect::Curtain, {"--from-sides"}}},
        {"split", {Effect::Split, {}}},
        {"demo", {Effect::Demo, {}, true}},
    };
    return effects;
}

const std::set<std::string_view> TraceOptionNames{"--size"};
const std::set<std::string_view> ExportOptionNames{"--from", "--to", "--fps", "--duration", "--quality", "--out"};
const std::set<std::string_view> ExportFlags{"--quiet"};

ParseResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }

std::string ReadEffectOptions(const EffectInfo& info, std::map<std::string_view, std::string_view>& values,
                              EffectChoice& effect)
{
    for (const auto name : info.options) {
        if (!values.contains(name))
            return "missing option '" + std::string(name) + "'";
    }
    if (values.contains("--by-rows") && !ParseBool(values["--by-rows"], effect.byRows))
        return "bad value for --by-rows: expected true or false";
    if (values.contains("--from-sides") && !ParseBool(values["--from-sides"], effect.fromSides))
        return "bad value for --from-sides: expected true or false";
    if (values.contains("--passes") && !ParseInteger(values["--passes"], effect.passes))
        return "bad value for --passes: expected a whole number from -32768 to 32767";
    return {};
}

std::string ReadOutput(std::string_view out, ExportOptions& options)
{
    options.out = std::string(out);
    const std::string shown = "--out '" + options.out + "'";
    if (out.empty())
        return "empty value for --out";
    // A file ending in .webp, a folder or a pattern, in that order: so that
    // "100%.webp" and a folder named "a%d" are what they look like.
    if (EndsWithNoCase(out, ".webp")) {
        options.outputKind = OutputKind::WebP;
        return {};
    }
    std::error_code ignored;
    if (out.back() == '/' || std::filesystem::is_directory(std::filesystem::path(out), ignored)) {
        options.outputKind = OutputKind::PngFrames;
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
    return "bad " + shown + ": expected a .webp file, a folder or a PNG pattern such as frames/%04d.png";
}

std::string ReadExportOptions(std::map<std::string_view, std::string_view>& values, ExportOptions& options)
{
    if (values.contains("--from"))
        options.from = std::string(values["--from"]);
    if (values.contains("--to"))
        options.to = std::string(values["--to"]);
    if (options.from.empty() && values.contains("--from"))
        return "empty value for --from";
    if (options.to.empty() && values.contains("--to"))
        return "empty value for --to";
    if (values.contains("--fps")
        && (!ParseInteger(values["--fps"], options.fps) || options.fps < MinFps || options.fps > MaxFps))
        return "bad value for --fps: expected a whole number from 1 to 1000";
    if (values.contains("--duration")) {
        double duration = 0;
        if (!ParseNumber(values["--duration"], duration) || !(duration > 0) || duration > MaxDuration)
            return "bad value for --duration: expected a number of seconds above 0, at most 86400";
        options.duration = duration;
        const auto frames = FrameTiming::FramesFor(duration, options.fps);
        if (frames < 2)
            return "--duration " + std::string(values["--duration"]) + " at " + std::to_string(options.fps)
                + " frames a second gives fewer than 2 frames";
        if (frames > MaxFrames)
            return "--duration " + std::string(values["--duration"]) + " at " + std::to_string(options.fps)
                + " frames a second gives more than 100000 frames";
    }
    if (values.contains("--quality")) {
        int quality = 0;
        if (!ParseInteger(values["--quality"], quality) || quality < 0 || quality > 100)
            return "bad value for --quality: expected a whole number from 0 to 100";
        options.quality = quality;
    }
    if (!values.contains("--out"))
        return "missing option '--out'";
    if (auto error = ReadOutput(values["--out"], options); !error.empty())
        return error;
    if (options.quality && options.outputKind != OutputKind::WebP)
        return "--quality applies only to a .webp --out";
    return {};
}

} // namespace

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
        i = j;
    }
    if (!seenNumber) {
        error = "no frame number (%d or %0Nd)";
        return std::nullopt;
    }
    if (!EndsWithNoCase(pattern.suffix, ".png")) {
        error = "the name must end in .png";
        return std::nullopt;
    }
    if (pattern.suffix.find('/') != std::string::npos) {
        error = "the frame number must be in the file name, not in a folder name";
        return std::nullopt;
    }
    return pattern;
}

ParseResult ParseArguments(std::span<const std::string_view> args)
{
    for (const auto arg : args) {
        if (arg == "--help" || arg == "-h")
            return {Command{}, {}}; // Action::Help
    }
    if (args.empty())
        return Fail("missing command");
    const bool exporting = args[0] == "export";
    if (args[0] != "trace" && !exporting)
        return Fail("unknown command '" + std::string(args[0]) + "'");
    if (args.size() < 2)
        return Fail("missing effect");

    const auto found = Effects().find(args[1]);
    if (found == Effects().end() || (found->second.exportOnly && !exporting))
        return Fail("unknown effect '" + std::string(args[1]) + "'" + (exporting ? "" : " for trace"));
    const EffectInfo& info = found->second;
    const auto& commandOptions = exporting ? ExportOptionNames : TraceOptionNames;

    std::map<std::string_view, std::string_view> values;
    std::set<std::string_view> flags;
    for (std::size_t i = 2; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::string_view value;
        if (exporting && ExportFlags.contains(name)) {
            if (!flags.insert(name).second)
                return Fail("option '" + std::string(name) + "' given twice");
            continue;
        }
        const auto eq = name.find('=');
        if (eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (!commandOptions.contains(name) && !info.options.contains(name)) {
            if (exporting && ExportFlags.contains(name))
                return Fail("option '" + std::string(name) + "' takes no value");
            return Fail("unknown option '" + std::string(name) + "' for " + std::string(args[0]) + " "
                        + std::string(args[1]));
        }
        if (eq == std::string_view::npos) {
            if (i + 1 >= args.size())
                return Fail("missing value for '" + std::string(name) + "'");
            value = args[++i];
        }
        if (!values.emplace(name, value).second)
            return Fail("option '" + std::string(name) + "' given twice");
    }

    EffectChoice effect{.effect = info.effect};
    if (auto error = ReadEffectOptions(info, values, effect); !error.empty())
        return Fail(std::move(error));

    Command command;
    if (exporting) {
        command.action = Action::Export;
        ExportOptions& options = command.exporting;
        static_cast<EffectChoice&>(options) = effect;
        options.quiet = flags.contains("--quiet");
        if (auto error = ReadExportOptions(values, options); !error.empty())
            return Fail(std::move(error));
        return {command, {}};
    }

    command.action = Action::Trace;
    TraceOptions& trace = command.trace;
    static_cast<EffectChoice&>(trace) = effect;
    if (!values.contains("--size"))
        return Fail("missing option '--size'");
    if (!ParseSize(values["--size"], trace.width, trace.height))
        return Fail("bad size '" + std::string(values["--size"]) + "': expected WxH, each from 0 to 1000000");
    return {command, {}};
}

} // namespace varcanza::render
