#pragma once

// varcanza-render's command line: the command it asks for, one of trace,
// export, slideshow, render, wipe-map, beats and join with its options, or a text to print.

#include "beats.h"
#include "catalogue.h"
#include "export.h"
#include "join.h"
#include "slideshow_options.h"
#include "trace.h"
#include "wipe_map.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varcanza::render {

// --help or --version: the text printed on stdout.
struct PrintText {
    std::string text;
};

using Command = std::variant<PrintText, TraceOptions, ExportOptions, SlideshowOptions, WipeMapOptions, BeatsOptions,
                             JoinOptions, ShowDocumentOptions>;

// Reads the arguments after the program name; an error is one line that
// names what is wrong.
struct ParseResult {
    std::optional<Command> command;
    std::string error;
    std::string subcommand; // the subcommand given, if it is one
};

ParseResult ParseArguments(std::span<const std::string_view> args);

// A writing command's arguments (after its name) less those that say where
// the output goes and how the command reports (-o/--out, --part, --progress,
// --skip-existing, -q, -y): what makes the show, for its fingerprint.
std::vector<std::string> ShowArguments(std::span<const std::string_view> args);

} // namespace varcanza::render
