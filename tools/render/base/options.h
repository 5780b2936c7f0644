#pragma once

// What varcanza-render's command line asks for, read by ParseArguments. Each
// subcommand's options are built in a file of its own (trace_command.cpp,
// export_command.cpp); command_line.h holds what they share.

#include "catalogue.h"
#include "easing.h"
#include "frame_pattern.h"
#include "picture_limits.h"
#include "placement.h"
#include "timing.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varcanza::render {

struct TraceOptions {
    EffectSettings effect;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Where export writes, by the name of --out: one animated WebP or GIF, an
// H.264 MP4 or a VP9 WebM video, or a PNG a frame named by a pattern (a folder
// given alone means FOLDER/%04d.png).
enum class OutputKind { WebP, Gif, Mp4, WebM, PngFrames };

struct ExportOptions {
    // The effect with its options; empty for the demonstration's runs in turn.
    std::optional<EffectSettings> effect = EffectSettings();
    // The picture shown first, which the reveal covers (the effects' Dst).
    std::string from; // empty: LowerPictureName beside the program
    // The picture that spreads over it (the effects' Src).
    std::string to; // empty: UpperPictureName beside the program
    // The animation's size; without it, the panes' when neither picture is
    // given, else the --from picture's, upright, made to fit inside
    // PhotoBounds (never enlarged).
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<Fit> fit;       // without it: None on the panes' size, else Cover
    std::string background;       // a colour name Qt reads; empty for the default
    FrameRate fps{30};
    // The run's length in seconds; without it, the window's pace. With a
    // picture given, PhotoDuration unless --duration says otherwise
    // ("--duration pace": the window's pace).
    std::optional<double> duration;
    Easing easing = Easing::Linear; // how the steps spread over the duration
    double hold = 0.0;              // seconds the finished picture stays at the end
    int loops = 0;                  // how many times a GIF or WebP plays; 0: for ever
    std::optional<int> quality;     // lossy WebP; lossless without it
    bool quiet = false;
    bool overwrite = false;

    std::string out;
    OutputKind outputKind = OutputKind::WebP;
    FramePattern pattern; // for PngFrames
};

// A wipe map for video editors (see wipe_map.h): one effect's to a .pgm or
// .png file, or with --all every effect's into a folder.
enum class WipeMapFormat { Pgm, Png };

struct WipeMapOptions {
    std::optional<EffectSettings> effect; // empty for --all
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bits = 16;       // 16 or 8
    bool invert = false; // the order backwards
    WipeMapFormat format = WipeMapFormat::Pgm;
    std::string out; // the file, or for --all the folder
    bool overwrite = false;
    bool quiet = false;
};

// The beats of a sound file (beats_command.cpp).
struct BeatsOptions {
    std::string audio;
    double start = 0; // seconds into it where the music is taken to begin
};

// Help and Version print `text` on stdout.
enum class Action { Help, Version, Trace, Export, Slideshow, WipeMap, Beats };

struct SlideshowOptions;

struct Command {
    Action action = Action::Help;
    std::string text;
    TraceOptions trace;
    ExportOptions exporting;
    std::shared_ptr<SlideshowOptions> slideshow; // slideshow_options.h
    WipeMapOptions wipeMap;
    BeatsOptions beats;
};

// Reads the arguments after the program name; an error is one line that
// names what is wrong.
struct ParseResult {
    std::optional<Command> command;
    std::string error;
    std::string subcommand; // the subcommand given, if it is one
};

ParseResult ParseArguments(std::span<const std::string_view> args);

inline constexpr double MaxDuration = 86'400.0;
// What a photo's export is made to by default: the --from picture fitted
// inside a 1080p screen, and a reveal a viewer can follow.
inline constexpr std::int32_t PhotoBoundsWidth = 1920;
inline constexpr std::int32_t PhotoBoundsHeight = 1080;
inline constexpr double PhotoDuration = 2.0;
inline constexpr std::int64_t MaxFrames = 100'000;

} // namespace varcanza::render
