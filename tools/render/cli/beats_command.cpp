// varcanza-render beats: the beats of a sound file, one time a line.

#include "subcommands.h"

#include <memory>

namespace varcanza::render {

namespace {

constexpr const char* BeatsExamples = R"(
Prints each beat's time in seconds, one a line, and the tempo on stderr
("120.0 BPM"). Music with no steady beat (speech, silence, noise) prints no
times and a note instead; the status is 0 either way.

Examples:
  varcanza-render beats song.mp3
  varcanza-render beats song.flac --audio-start 42.5 | head -4
)";

} // namespace

FinishCommand AddBeatsCommand(CLI::App& program)
{
    CLI::App* beats = program.add_subcommand(
        "beats", "print the beats of a sound file (MP3, Ogg, FLAC, WAV, M4A), one time in seconds a line");
    auto options = std::make_shared<BeatsOptions>();
    beats->add_option("FILE", options->audio, "the sound file")->required()->type_name("");
    auto start = std::make_shared<std::string>();
    beats->add_option("--audio-start", *start, "seconds into the file where the music begins, as a slideshow's "
                                               "--audio-start (default 0): times count from there")
        ->type_name("SECONDS");
    beats->footer(BeatsExamples);

    return [beats, options, start](Command& command) {
        BeatsOptions read = *options;
        if (read.audio.empty())
            return std::string("an empty sound file name");
        if (beats->count("--audio-start") > 0
            && (!ParseNumber(*start, read.start) || read.start < 0 || read.start > 86'400))
            return "bad value for --audio-start: '" + *start + "'; expected seconds from 0 to 86400, such as 42.5";
        command = read;
        return std::string();
    };
}

} // namespace varcanza::render
