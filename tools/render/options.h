#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varcanza::render {

// Demo (only for export) is the demonstration's seven runs in their order.
enum class Effect { Sweep, Interlace, Quadrant, Curtain, Split, Demo };

// An effect with its arguments; those it does not take keep their defaults.
struct EffectChoice {
    Effect effect = Effect::Sweep;
    bool byRows = true;
    bool fromSides = true;
    std::int16_t passes = 0;
};

struct TraceOptions : EffectChoice {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Where export writes: one animated WebP file, or a PNG a frame named by a
// pattern (a folder given alone means FOLDER/%04d.png).
enum class OutputKind { WebP, PngFrames };

// A file name with one frame number in it: prefix, the number (zero-padded to
// `width` digits, if any) and suffix.
struct FramePattern {
    std::string prefix;
    int width = 0;
    std::string suffix;

    std::string Format(std::int64_t frame) const;
};

// Reads a pattern such as "frames/%04d.png": exactly one %d or %0Nd (N from 1
// to 9), "%%" for a percent sign, nothing else after a '%'; it must end in
// ".png". Returns nothing, with the reason, otherwise.
std::optional<FramePattern> ParseFramePattern(std::string_view text, std::string& error);

struct ExportOptions : EffectChoice {
    std::string from; // empty: 02.jpg beside the program
    std::string to;   // empty: 01.jpg beside the program
    int fps = 30;
    std::optional<double> duration; // seconds
    std::optional<int> quality;     // lossy WebP; lossless without it
    bool quiet = false;

    std::string out;
    OutputKind outputKind = OutputKind::WebP;
    FramePattern pattern; // for PngFrames
};

enum class Action { Help, Trace, Export };

struct Command {
    Action action = Action::Help;
    TraceOptions trace;
    ExportOptions exporting;
};

// Reads the arguments after the program name; an error names what is wrong.
struct ParseResult {
    std::optional<Command> command;
    std::string error;
};

ParseResult ParseArguments(std::span<const std::string_view> args);

extern const char* const Usage;

inline constexpr int MinFps = 1;
inline constexpr int MaxFps = 1000;
inline constexpr double MaxDuration = 86'400.0;
inline constexpr std::int64_t MaxFrames = 100'000;

} // namespace varcanza::render
