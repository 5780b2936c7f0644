// varcanza-render's command line on any arguments (one a line of the input):
// it never crashes or throws, and a command it accepts is whole.

#include "command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varcanza::render;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    // Splits the input at newlines into at most 64 arguments, each line one argument and an empty
    // line an empty argument: "a\n\nb" gives "a", "", "b", while "a\n" gives only "a", as the text
    // is then empty.
    while (!text.empty() && args.size() < 64) {
        const std::size_t end = text.find('\n');
        args.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    const ParseResult parsed = ParseArguments(args);
    // Aborts when both or neither are set: a parse yields exactly one of a command or an error.
    if (parsed.command.has_value() == !parsed.error.empty())
        std::abort();
    if (!parsed.command)
        return 0;
    const Command& command = *parsed.command;
    bool whole = true;
    if (const auto* exporting = std::get_if<ExportOptions>(&command)) {
        whole = !exporting->output.out.empty() && exporting->output.fps.num >= 1 && exporting->output.fps.den >= 1;
    } else if (const auto* show = std::get_if<SlideshowOptions>(&command)) {
        // A slideshow must name its pictures or a list, exactly one of the two.
        whole = !show->output.out.empty() && show->pictures.empty() != show->list.empty() && show->output.width >= 1
            && show->output.height >= 1 && show->hold >= 0 && show->reveals.seconds >= 0 && show->output.fps.num >= 1
            && show->output.fps.den >= 1;
    } else if (const auto* map = std::get_if<WipeMapOptions>(&command)) {
        // Only 8- or 16-bit wipe maps count as whole.
        whole = !map->out.empty() && map->width >= 1 && map->height >= 1 && (map->bits == 8 || map->bits == 16);
    } else if (const auto* trace = std::get_if<TraceOptions>(&command)) {
        whole = trace->width >= 0 && trace->height >= 0;
    } else {
        // Any other command is a PrintText, whose text must not be empty.
        whole = !std::get<PrintText>(command).text.empty();
    }
    if (!whole)
        std::abort();
    return 0;
}
