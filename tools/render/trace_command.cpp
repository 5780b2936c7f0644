// varcanza-render trace: an effect's pixel order, one "x y" a line.

#include "command_line.h"

#include <memory>

namespace varcanza::render {

namespace {

// The largest side --size accepts; the message below repeats this number.
constexpr std::int32_t MaxTraceSide = 1'000'000;

constexpr const char* TraceExamples = R"(
Examples:
  varcanza-render trace sweep --by-rows --size 4x3
  varcanza-render trace interlace --passes=5 --by-columns --size 397x263 | head
)";

} // namespace

FinishCommand AddTraceCommand(CLI::App& program, Command& command)
{
    CLI::App* trace
        = program.add_subcommand("trace", "print every position an effect's pixel copy visits, one \"x y\" a line");
    // Held in shared pointers because the returned function runs after this one returns and still
    // reads what CLI11 parsed into them.
    auto effect = std::make_shared<EffectArguments>(*trace, false);
    auto size = std::make_shared<std::string>();
    trace->add_option("--size", *size, "the panes' inner size, each side from 0 to 1000000")->required()->type_name("WxH");
    trace->footer(TraceExamples);

    // Runs once the command line is parsed; an empty string means success, any other string is the
    // message. `command` is captured by reference and must outlive the call.
    return [&command, effect, size] {
        TraceOptions& options = command.trace;
        std::optional<EffectSettings> settings;
        if (std::string error = effect->Read(settings); !error.empty())
            return error;
        options.effect = *settings;
        // Each side may be 0, and a negative side is refused even when ParseSize accepts it.
        if (!ParseSize(*size, options.width, options.height) || options.width < 0 || options.height < 0
            || options.width > MaxTraceSide || options.height > MaxTraceSide)
            return "bad size '" + *size + "': expected WxH, each from 0 to 1000000";
        // The action is set only after every check has passed.
        command.action = Action::Trace;
        return std::string();
    };
}

} // namespace varcanza::render
