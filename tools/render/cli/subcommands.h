#pragma once

// How varcanza-render's subcommands build their part of the command line
// (CLI11): each subcommand is a function that adds its options and returns
// the step that finishes reading them; they share the output's options, the
// effect argument with the catalogue's options, and number readers.

#include "command_line.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varcanza::render {

// Called after a parse in which its subcommand was given: finishes reading
// the options into `command`. Returns an error, or "".
using FinishCommand = std::function<std::string(Command& command)>;
// Adds a subcommand to the program's parser.
using AddCommand = FinishCommand (*)(CLI::App& program);

FinishCommand AddTraceCommand(CLI::App& program);
FinishCommand AddExportCommand(CLI::App& program);
FinishCommand AddSlideshowCommand(CLI::App& program);
FinishCommand AddWipeMapCommand(CLI::App& program);
FinishCommand AddBeatsCommand(CLI::App& program);
FinishCommand AddJoinCommand(CLI::App& program);
FinishCommand AddRenderCommand(CLI::App& program);

// --part I/N or auto/N into `output` (its kind read already), as slideshow
// and render read it (slideshow_command.cpp). Returns an error, or "".
std::string ReadPart(const std::string& text, OutputOptions& output);

// --to EDITOR, as slideshow and render declare it (slideshow_command.cpp).
void AddEditorOption(CLI::App& command, std::string& text);

// --to read into `editor` for an output of `kind` (an .mlt or .kdenlive -o
// needs it, unless the show is only planned). Returns an error, or "".
std::string ReadEditor(const CLI::App& command, const std::string& text, const OutputOptions& output, bool planned,
                       std::optional<EditorFlavour>& editor);

// Reads "--effects": effect names with their options, all separated by
// commas ("sweep,by-columns,interlace,passes=3" is two effects: an item that
// is not an effect's name is an option of the effect before it); a dissolve
// that names no seed takes `seed`, if given. Says why not.
std::string ParseEffectList(std::string_view text, std::vector<EffectSettings>& effects,
                            std::optional<std::int32_t> seed = std::nullopt);

bool ParseInteger(std::string_view text, std::int32_t& value);
// A decimal number without exponent ("1.5"), finite.
bool ParseNumber(std::string_view text, double& value);
// "WxH" of two integers.
bool ParseSize(std::string_view text, std::int32_t& width, std::int32_t& height);

// --bpm N: the octave of the tempo the beats are found at, declared and read
// alike by beats and slideshow (beats_command.cpp).
void AddBpmOption(CLI::App& command, std::string& text);
std::string ReadBpm(const CLI::App& command, const std::string& text, double& bpm);

// --softness: the share of a reveal's run over which each pixel fades in,
// declared and read alike by the subcommands that draw reveals.
void AddSoftnessOption(CLI::App& command, std::string& text);
std::string ReadSoftness(const CLI::App& command, const std::string& text, double& softness);

// --motion and --zoom: how pictures move through their time on screen,
// declared and read alike by export and slideshow; `moving` says whose.
struct MotionText {
    std::string kind = "none", zoom;
};
void AddMotionOptions(CLI::App& command, MotionText& text, const std::string& moving);
std::string ReadMotion(const CLI::App& command, const MotionText& text, MotionOptions& motion);

// The value of --size: a canvas within the limits. Returns an error, or "".
std::string ReadCanvasSize(std::string_view text, std::int32_t& width, std::int32_t& height);

// --progress (bar or json) and --skip-existing, for a machine that runs the
// command: declared alike by every command that writes.
struct ReportText {
    std::string progress = "bar";
    bool skipExisting = false;
};
// Unless `listed`, the help tells them in another option's line.
void AddReportOptions(CLI::App& command, ReportText& text, bool listed = true);
// Gives --progress, --skip-existing, --lossless, --preset and --zoom (those
// `command` has) lines of their own in its help, for a command with room for them.
void ListOwnLines(CLI::App& command);
// Reads them into `output` (its kind read already); returns an error, or "".
std::string ReadReportOptions(const ReportText& text, OutputOptions& output);

// The options that say what a writing command's output is, declared once for
// export and slideshow: -o/--out, --format, --size, --fit, --background,
// --fps, --loop, --quality, --lossless, --crf, --preset, -y/--overwrite and
// -q/--quiet.
class OutputArguments {
public:
    // `sizeHelp` tells what --size is and its default; `defaultSize` ("WxH")
    // is used without --size, or none; `defaultFit` names the fit the
    // command takes without --fit, for the help.
    OutputArguments(CLI::App& command, const std::string& sizeHelp, std::string defaultSize = {},
                    std::string_view defaultFit = "cover");
    OutputArguments(const OutputArguments&) = delete;
    OutputArguments& operator=(const OutputArguments&) = delete;

    // After a parse: the output's options, or the error.
    std::string Read(OutputOptions& output) const;

private:
    CLI::App& command_;
    OutputOptions given_; // the values CLI11 stores as they are
    std::string size_, fit_, fps_ = "30", format_, preset_;
    std::optional<int> loops_;
    std::string qualityText_, crfText_; // read by the tool, so that a bad value is told in its words
    bool lossless_ = false;
    ReportText report_;
};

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
