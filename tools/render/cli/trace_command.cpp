// The command line of varcanza-render trace: an effect's pixel order, one
// "x y" a line.

#include "subcommands.h"
#include "memory_pane.h"

#include <memory>

namespace varcanza::render {

namespace {

constexpr std::int32_t MaxTraceSide = 1'000'000;

bool Overflows(const EffectSettings& effect, std::int32_t width, std::int32_t height)
{
    try {
        CountSteps(width, height, [&effect](TracePane& Src, TracePane& Dst) { PlayEffect(effect, Src, Dst); });
        return false;
    } catch (const Overflow&) {
        return true;
    }
}

// The effects scan with 16-bit counters, as the window's do: a side beyond
// about 32767 overflows them, a few lines less for some effects (an interlace
// of N passes, N - 1 lines less in height), more for others. What a side
// allows does not depend on the other side, so a pane one pixel across
// finds it, before a line is printed. Says which side is too large and how
// large it may be.
std::string CheckSides(const EffectSettings& effect, std::int32_t width, std::int32_t height)
{
    for (const bool across : {true, false}) {
        const std::int32_t side = across ? width : height;
        const auto pane = [&](std::int32_t n) {
            return across ? Overflows(effect, n, std::min(height, 1)) : Overflows(effect, std::min(width, 1), n);
        };
        if (!pane(side))
            continue;
        std::int32_t fits = 0, fails = side; // the largest side found to work, the smallest found not to
        while (fails - fits > 1) {
            const std::int32_t middle = fits + (fails - fits) / 2;
            (pane(middle) ? fails : fits) = middle;
        }
        return effect.Describe() + " overflows its 16-bit counters at a " + (across ? "width" : "height") + " of "
            + std::to_string(side) + "; it takes at most " + std::to_string(fits);
    }
    return {};
}

constexpr const char* TraceExamples = R"(
Examples:
  varcanza-render trace sweep --by-rows --size 4x3
  varcanza-render trace interlace --passes=5 --by-columns --size 397x263 | head
)";

} // namespace

FinishCommand AddTraceCommand(CLI::App& program)
{
    CLI::App* trace
        = program.add_subcommand("trace", "print every position an effect's pixel copy visits, one \"x y\" a line");
    auto effect = std::make_shared<EffectArguments>(*trace, false);
    auto size = std::make_shared<std::string>();
    trace
        ->add_option("--size", *size,
                     "the panes' inner size; the effects count in 16 bits, so a side may be at most about 32767 "
                     "(a few lines less for interlace, more for curtain's width)")
        ->required()
        ->type_name("WxH");
    trace->footer(TraceExamples);

    return [effect, size](Command& command) {
        TraceOptions options;
        std::optional<EffectSettings> settings;
        if (std::string error = effect->Read(settings); !error.empty())
            return error;
        options.effect = *settings;
        if (!ParseSize(*size, options.width, options.height) || options.width < 0 || options.height < 0
            || options.width > MaxTraceSide || options.height > MaxTraceSide)
            return "bad size '" + *size + "': expected WxH, each from 0 to 1000000";
        if (std::string error = CheckSides(options.effect, options.width, options.height); !error.empty())
            return error;
        command = options;
        return std::string();
    };
}

} // namespace varcanza::render
