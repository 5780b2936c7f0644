#pragma once

// What varcanza-render's subcommands share in building their part of the
// command line (CLI11): reading numbers and sizes, and the effect argument
// with the catalogue's options. A subcommand is a function that adds its
// options to the parser and returns the check that finishes reading them; it
// is listed once, in command_line.cpp's Subcommands (with its Action and its
// options' place in Command, options.h).

#include "options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varcanza::render {

// Called after a parse in which its subcommand was given: finishes reading
// the options into the Command (its action too). Returns an error, or "".
using FinishCommand = std::function<std::string()>;
// Adds a subcommand to the program's parser; values go to `command`.
using AddCommand = FinishCommand (*)(CLI::App& program, Command& command);

FinishCommand AddTraceCommand(CLI::App& program, Command& command);
FinishCommand AddExportCommand(CLI::App& program, Command& command);
FinishCommand AddSlideshowCommand(CLI::App& program, Command& command);
FinishCommand AddWipeMapCommand(CLI::App& program, Command& command);
FinishCommand AddBeatsCommand(CLI::App& program, Command& command);

// Reads options.out into its kind (and pattern) as export does; returns an
// error, or "".
std::string ReadOutputKind(ExportOptions& options);

bool ParseInteger(std::string_view text, std::int32_t& value);
// A decimal number without exponent ("1.5"), finite.
bool ParseNumber(std::string_view text, double& value);
// "WxH" of two integers.
bool ParseSize(std::string_view text, std::int32_t& width, std::int32_t& height);

// The values of --size (a canvas within the limits) and --fps, for the
// subcommands that write frames; each returns an error, or "".
std::string ReadCanvasSize(std::string_view text, std::int32_t& width, std::int32_t& height);
std::string ReadFrameRate(std::string_view text, FrameRate& fps);
// --quality (WebP) and --loop (GIF, WebP), for the output options.out names
// (its kind read already).
std::string ReadAnimationOptions(std::optional<int> quality, std::optional<int> loops, ExportOptions& options);

// The EFFECT argument of a subcommand and the effects' options, made from the
// catalogue: a switch is a pair of flags "--NAME" / "--OFFNAME" (also
// "--NAME=false"), a count is "--NAME N". Each option may be given only to an
// effect that takes it.
class EffectArguments {
public:
    // `demo` lets EFFECT be "demo", the demonstration's runs in turn.
    EffectArguments(CLI::App& command, bool demo);
    EffectArguments(const EffectArguments&) = delete;
    EffectArguments& operator=(const EffectArguments&) = delete;

    // After a parse: the effect named, with the options given (nothing for
    // the demonstration), or the error.
    std::string Read(std::optional<EffectSettings>& effect) const;

private:
    struct Slot {
        const EffectOption* option;
        CLI::Option* flag;
        bool on = true;          // a switch's value
        std::int32_t count = 0;  // a count's value
    };

    CLI::App& command_;
    bool demo_;
    std::string name_;
    std::deque<Slot> slots_; // CLI11 keeps their addresses
};

// The switches' names as flags ("--by-rows"), which also take "true" or
// "false" as the next argument.
bool IsSwitchFlag(std::string_view arg);

} // namespace varcanza::render
