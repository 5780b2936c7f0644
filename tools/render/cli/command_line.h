#pragma once

// varcanza-render's command line: the command it asks for, one of trace,
// export, slideshow, wipe-map and beats with its options, or a text to print.

#include "beats.h"
#include "catalogue.h"
#include "export.h"
#include "slideshow_options.h"
#include "trace.h"
#include "wipe_map.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace varcanza::render {

// --help or --version: the text printed on stdout.
struct PrintText {
    std::string text;
};

using Command = std::variant<PrintText, TraceOptions, ExportOptions, SlideshowOptions, WipeMapOptions, BeatsOptions>;

// Reads the arguments after the program name; an error is one line that
// names what is wrong.
struct ParseResult {
    std::optional<Command> command;
    std::string error;
    std::string subcommand; // the subcommand given, if it is one
};

ParseResult ParseArguments(std::span<const std::string_view> args);

} // namespace varcanza::render
