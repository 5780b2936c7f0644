#include "options.h"

#include <charconv>
#include <map>
#include <set>

namespace varcanza::render {

const char* const Usage = R"(usage: varcanza-render trace EFFECT [OPTIONS] --size WxH

Runs a reveal effect over two panes whose inner area is W x H pixels and prints
every position the pixel copy is called with, in order, one "x y" a line,
including positions off the grid. Exit status 0 when the run ends, 1 when it
ends in an overflow (the positions visited so far are printed first), 2 for bad
arguments.

effects and their options:
  sweep      --by-rows=true|false
  interlace  --passes=N --by-rows=true|false     (N from -32768 to 32767)
  quadrant
  curtain    --from-sides=true|false
  split

common options:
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

struct EffectInfo {
    Effect effect;
    std::set<std::string_view> options; // besides --size
};

const std::map<std::string_view, EffectInfo>& Effects()
{
    static const std::map<std::string_view, EffectInfo> effects{
        {"sweep", {Effect::Sweep, {"--by-rows"}}},
        {"interlace", {Effect::Interlace, {"--passes", "--by-rows"}}},
        {"quadrant", {Effect::Quadrant, {}}},
        {"curtain", {Effect::Curtain, {"--from-sides"}}},
        {"split", {Effect::Split, {}}},
    };
    return effects;
}

ParseResult Fail(std::string message) { return {std::nullopt, std::move(message)}; }

} // namespace

ParseResult ParseArguments(std::span<const std::string_view> args)
{
    for (const auto arg : args) {
        if (arg == "--help" || arg == "-h")
            return {Command{.help = true, .trace = {}}, {}};
    }
    if (args.empty())
        return Fail("missing command");
    if (args[0] != "trace")
        return Fail("unknown command '" + std::string(args[0]) + "'");
    if (args.size() < 2)
        return Fail("missing effect");

    const auto found = Effects().find(args[1]);
    if (found == Effects().end())
        return Fail("unknown effect '" + std::string(args[1]) + "'");
    const EffectInfo& info = found->second;

    std::map<std::string_view, std::string_view> values;
    for (std::size_t i = 2; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::string_view value;
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return Fail("missing value for '" + std::string(name) + "'");
        }
        if (name != "--size" && !info.options.contains(name))
            return Fail("unknown option '" + std::string(name) + "' for " + std::string(args[1]));
        if (!values.emplace(name, value).second)
            return Fail("option '" + std::string(name) + "' given twice");
    }

    TraceOptions trace{.effect = info.effect};
    for (const auto name : info.options) {
        if (!values.contains(name))
            return Fail("missing option '" + std::string(name) + "'");
    }
    if (!values.contains("--size"))
        return Fail("missing option '--size'");
    if (!ParseSize(values["--size"], trace.width, trace.height))
        return Fail("bad size '" + std::string(values["--size"]) + "': expected WxH, each from 0 to 1000000");
    if (values.contains("--by-rows") && !ParseBool(values["--by-rows"], trace.byRows))
        return Fail("bad value for --by-rows: expected true or false");
    if (values.contains("--from-sides") && !ParseBool(values["--from-sides"], trace.fromSides))
        return Fail("bad value for --from-sides: expected true or false");
    if (values.contains("--passes") && !ParseInteger(values["--passes"], trace.passes))
        return Fail("bad value for --passes: expected a whole number from -32768 to 32767");

    return {Command{.help = false, .trace = trace}, {}};
}

} // namespace varcanza::render
