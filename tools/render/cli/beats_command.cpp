// varcanza-render beats: the beats of a sound file, one time a line.

#include "subcommands.h"

#include <memory>

namespace varcanza::render {

namespace {

// Shown as the subcommand's help footer: the output formats and some examples.
constexpr const char* BeatsExamples = R"(
Prints each beat's time in seconds, one a line, and the tempo on stderr
("120.0 BPM"); with --json, one object on stdout instead:
{"bpm": 120.0, "beats": [0.512, 1.012, ...], "downbeats": [{"time": 0.512,
"strength": 0.71}, ...], "phrases": [{"time": 0.512, "strength": 1}, ...]}:
the first beat of each bar of four, and the downbeats where a phrase starts
(the harmony, the rhythm or the level changes), each with how clearly it
does, 0 to 1. The beats keep one steady grid through the song. Music with no steady beat (speech, silence, noise)
prints nothing but "no steady beat found" on stderr, with status 1.

A file of these times, edited by hand if need be, is what a slideshow's
--beats FILE reads.

Examples:
  varcanza-render beats song.mp3
  varcanza-render beats song.flac --audio-start 42.5 | head -4
  varcanza-render beats song.mp3 --bpm 70 > beats.txt
)";

} // namespace

void AddBpmOption(CLI::App& command, std::string& text)
{
    command.add_option("--bpm", text,
                       "the tempo's octave: where the beat found could be counted at half or double speed, the "
                       "one nearest N beats a minute (30 to 300)")
        ->type_name("N");
}

// Returns an empty string on success; without --bpm, bpm is left as the caller set it.
std::string ReadBpm(const CLI::App& command, const std::string& text, double& bpm)
{
    if (command.count("--bpm") > 0 && (!ParseNumber(text, bpm) || bpm < MinBpm || bpm > MaxBpm))
        return "bad value for --bpm: '" + text + "'; expected beats a minute from 30 to 300, such as 120";
    return {};
}

FinishCommand AddBeatsCommand(CLI::App& program)
{
    CLI::App* beats = program.add_subcommand(
        "beats", "print the beats of a sound file (MP3, Ogg, FLAC, WAV, M4A), one time in seconds a line");
    // The parser binds these options by reference, so they are held in shared pointers that the
    // returned closure keeps alive after this function returns.
    auto options = std::make_shared<BeatsOptions>();
    beats->add_option("FILE", options->audio, "the sound file")->required()->type_name("");
    // Taken as text so that it can be checked here with a message of its own.
    auto start = std::make_shared<std::string>();
    beats->add_option("--audio-start", *start, "seconds into the file where the music begins, as a slideshow's "
                                               "--audio-start (default 0): times count from there")
        ->type_name("SECONDS");
    auto bpm = std::make_shared<std::string>();
    AddBpmOption(*beats, *bpm);
    beats->add_flag("--json", options->json, "the tempo and the times as one JSON object on stdout");
    beats->footer(BeatsExamples);

    // Runs after parsing: validates a copy of the options and returns an error message, or an
    // empty string once command holds them.
    return [beats, options, start, bpm](Command& command) {
        BeatsOptions read = *options;
        if (read.audio.empty())
            return std::string("an empty sound file name");
        // Checked only when given; 86'400 seconds is one day.
        if (beats->count("--audio-start") > 0
            && (!ParseNumber(*start, read.start) || read.start < 0 || read.start > 86'400))
            return "bad value for --audio-start: '" + *start + "'; expected seconds from 0 to 86400, such as 42.5";
        if (std::string error = ReadBpm(*beats, *bpm, read.bpm); !error.empty())
            return error;
        // Assigned only once every check has passed, so a rejected command line leaves command
        // untouched.
        command = read;
        return std::string();
    };
}

} // namespace varcanza::render
