// varcanza-render's command line on any arguments (one a line of the input):
// it never crashes or throws, and a command it accepts is whole.

#include "options.h"
#include "slideshow_options.h"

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
    while (!text.empty() && args.size() < 64) {
        const std::size_t end = text.find('\n');
        args.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    const ParseResult parsed = ParseArguments(args);
    if (parsed.command.has_value() == !parsed.error.empty())
        std::abort();
    if (!parsed.command)
        return 0;
    const Command& command = *parsed.command;
    switch (command.action) {
    case Action::Export:
        if (command.exporting.out.empty() || command.exporting.fps.num < 1 || command.exporting.fps.den < 1)
            std::abort();
        break;
    case Action::Slideshow: {
        const SlideshowOptions* show = command.slideshow.get();
        if (show == nullptr || show->output.out.empty() || show->pictures.empty() == show->list.empty()
            || show->output.width < 1 || show->output.height < 1 || show->hold < 0 || show->transition < 0
            || show->output.fps.num < 1 || show->output.fps.den < 1)
            std::abort();
        break;
    }
    case Action::WipeMap: {
        const WipeMapOptions& map = command.wipeMap;
        if (map.out.empty() || map.width < 1 || map.height < 1 || (map.bits != 8 && map.bits != 16))
            std::abort();
        break;
    }
    case Action::Trace:
        if (command.trace.width < 0 || command.trace.height < 0)
            std::abort();
        break;
    case Action::Help:
    case Action::Version:
        if (command.text.empty())
            std::abort();
        break;
    }
    return 0;
}
