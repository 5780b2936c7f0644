// The command line of varcanza-render join: the parts of a show, the joined
// video, and the show's sound.

#include "subcommands.h"

#include "sound_arguments.h"

#include <memory>

namespace varcanza::render {

namespace {

constexpr const char* JoinExamples = R"(
Examples:
  varcanza-render slideshow holiday/ --size 1280x720 --part 1/3 -o part1.mp4    (and 2/3, 3/3 elsewhere)
  varcanza-render join part1.mp4 part2.mp4 part3.mp4 --audio song.mp3 --fade-out 2 -o holiday.mp4

The parts may be given in any order; each must be there once, all of one
show (the same settings and pictures: each part carries the show's
fingerprint). The pictures are copied as they are, without encoding them
again; the sound is the show's, encoded once over the whole length: give the
sound options the show was given. PNG frame parts need no join: the parts
write the show's frame numbers into one folder.
)";

// The sound options are held by a pointer so that they live, with the options they registered on
// join, as long as the closure that holds text.
struct JoinText {
    std::unique_ptr<SoundArguments> sound;
    ReportText report;
};

} // namespace

FinishCommand AddJoinCommand(CLI::App& program)
{
    auto options = std::make_shared<JoinOptions>();
    auto text = std::make_shared<JoinText>();
    CLI::App* join = program.add_subcommand(
        "join", "join the parts of a show written with slideshow --part into one video, with the show's sound");
    // Required, so at least one part is given; CLI11 collects every positional word into parts.
    join->add_option("PART", options->parts, "the parts (.mp4 or .webm), in any order")->required()->type_name("");
    join->add_option("-o,--out", options->output.out, "the joined video, x.mp4 or x.webm, as the parts are")
        ->required()
        ->type_name("PATH");
    text->sound = std::make_unique<SoundArguments>(*join);
    join->add_flag("-y,--overwrite", options->output.overwrite, "replace an existing output");
    join->add_flag("-q,--quiet", options->output.quiet, "no progress bar and no closing line");
    AddReportOptions(*join, text->report);
    join->footer(JoinExamples);

    return [options, text](Command& command) {
        JoinOptions read = *options;
        // Each part name must be non-empty.
        for (const std::string& part : read.parts) {
            if (part.empty())
                return std::string("an empty part name");
        }
        // A reference into read, so the kind and the report settings set below end up in the
        // command.
        OutputOptions& output = read.output;
        if (output.out.empty())
            return std::string("empty value for --out");
        // Case does not matter: "SHOW.MP4" is an MP4.
        if (EndsWithNoCase(output.out, ".mp4"))
            output.kind = OutputKind::Mp4;
        else if (EndsWithNoCase(output.out, ".webm"))
            output.kind = OutputKind::WebM;
        else
            return "bad --out '" + output.out + "': expected a name ending in .mp4 or .webm, as the parts are";
        // The sound's options as a slideshow reads them; those that time the show (--sync, --fit-to-audio) were
        // the parts' business, and are taken here only so that the show's options can be given as they were.
        SlideshowOptions show;
        // The output is copied into the temporary show so that the sound's read sees the joined
        // video's kind.
        show.output = output;
        if (std::string error = text->sound->Read(show); !error.empty())
            return error;
        // Only the sound is taken from the temporary show; its timing options are dropped.
        read.sound = show.sound;
        if (std::string error = ReadReportOptions(text->report, output); !error.empty())
            return error;
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
