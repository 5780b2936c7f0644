#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varcanza::render {

enum class Effect { Sweep, Interlace, Quadrant, Curtain, Split };

struct TraceOptions {
    Effect effect = Effect::Sweep;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool byRows = true;
    bool fromSides = true;
    std::int16_t passes = 0;
};

struct Command {
    bool help = false;
    TraceOptions trace;
};

// Reads the arguments after the program name; an error names what is wrong.
struct ParseResult {
    std::optional<Command> command;
    std::string error;
};

ParseResult ParseArguments(std::span<const std::string_view> args);

extern const char* const Usage;

} // namespace varcanza::render
