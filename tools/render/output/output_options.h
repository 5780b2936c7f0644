#pragma once

// What a writing command's output is: the file (or frames, or standard
// output) and its format, size, frame rate, background and how it is written.

#include "frame_pattern.h"
#include "placement.h"
#include "timing.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varcanza::render {

// Where the frames go, by the name of --out: one animated WebP or GIF, an
// H.264 MP4 or a VP9 WebM video, or a PNG a frame named by a pattern (a folder
// given alone means FOLDER/%04d.png); or a project for a video editor
// (.mlt, .kdenlive: slideshow --to), which has no frames of its own.
enum class OutputKind { WebP, Gif, Mp4, WebM, PngFrames, EditorProject };

// Words shown over a span of a video, in a subtitle track of its own.
struct TimedText {
    double start = 0; // seconds
    double end = 0;
    std::string text; // UTF-8, its lines joined by "\n"
};

struct OutputOptions {
    std::string out; // "-": standard output
    OutputKind kind = OutputKind::WebP;
    FramePattern pattern; // for PngFrames
    // The canvas's size; 0 x 0 when the command chooses it.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<Fit> fit;   // how a picture fills the canvas; without it, the command's default
    std::string background;   // a colour name Qt reads; empty for the default
    FrameRate fps{30};
    int loops = 0;            // how many times a GIF or WebP plays; 0: for ever
    std::optional<int> quality; // lossy WebP of this quality; lossless without it
    // A video's constant rate factor (x264 0 to 51, 0 lossless; libvpx 0 to 63);
    // none: the encoder's default.
    std::optional<int> crf;
    std::string preset; // x264's preset name (for VP9, a speed); empty: the default
    std::vector<TimedText> subtitles; // a video's subtitle track, rising by start
    bool quiet = false;       // no notes, no progress bar, no closing line
    bool overwrite = false;
    // One of `count` parts of the show, from 1 (--part I/N): frames
    // [floor((index - 1) * F / count), floor(index * F / count)) of its F.
    struct Part {
        int index = 0;
        int count = 0;
    };
    std::optional<Part> part;
    bool jsonProgress = false; // --progress json: JSON lines on stderr for a machine
    bool skipExisting = false; // --skip-existing: leave an output of the same show in place
    // The command's arguments that make what it draws (no output name, no
    // part, no way of reporting), for the show's fingerprint.
    std::vector<std::string> arguments;
    // Set by the render job: written into the output's metadata (key, value),
    // and the number of the first PNG frame.
    std::vector<std::pair<std::string, std::string>> tags;
    std::int64_t firstNumber = 0;
};

inline bool IsVideo(OutputKind kind) { return kind == OutputKind::Mp4 || kind == OutputKind::WebM; }

// The quality --quality gives a WebP when it is not asked for, nor --lossless.
inline constexpr int DefaultWebPQuality = 90;

// The highest --crf each video encoder takes.
inline constexpr int MaxH264Crf = 51;
inline constexpr int MaxVp9Crf = 63;

// x264's presets, fastest first; VP9 takes them as speeds (Vp9SpeedOf).
inline constexpr const char* VideoPresets[]{"ultrafast", "superfast", "veryfast", "faster", "fast",
                                            "medium",    "slow",      "slower",   "veryslow", "placebo"};

// Whether every frame is written at the frame rate (a video, PNG frames): a
// picture held is the same frame again. An animation (WebP, GIF) shows it
// once, for the time it is held.
inline bool HasSteadyRate(OutputKind kind) { return kind != OutputKind::WebP && kind != OutputKind::Gif; }

// The colour behind the pictures as --background asks (the default without
// it). Throws RenderError with status 2 for a name Qt does not read, or a
// see-through colour for an MP4, which has no transparency; `command` names
// the subcommand whose help the message points to.
QColor BackgroundOf(const OutputOptions& output, const std::string& command);

} // namespace varcanza::render
