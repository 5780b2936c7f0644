// The command line of varcanza-render render: a show document (as slideshow
// --plan prints it, hand-written or saved by the page), rendered with the
// output's options.

#include "subcommands.h"

#include <memory>

namespace varcanza::render {

namespace {

// Registers the render subcommand and returns a finish step that turns the parsed command line
// into a ShowDocumentOptions command. CLI11 writes option values into two shared objects:
// ShowDocumentOptions for typed values and RenderText for raw text. The finish step copies and
// checks them after parsing. Each output setting named on the command line is marked in
// GivenOutput, so that only those can replace the document's values. The raw string is the help
// footer.
constexpr const char* RenderExamples = R"(
Examples:
  varcanza-render slideshow a.jpg b.jpg c.jpg --audio song.mp3 --crf 0 --plan > show.json
  varcanza-render render show.json -o show.mp4
  varcanza-render render show.json --size 640x360 --fps 25 -o small.webm
  varcanza-render render show.json --part 2/3 -o part2.mp4

The document says the whole show (docs/show-format.md): its size, frame rate,
background and quality are the output's unless --size, --fps, --background,
--crf, --preset, --quality or --loop say otherwise; --fit sets every slide's
fit. Its files are taken relative to the document's folder. A document that
slideshow --plan printed keeps each picture's focus and the music's beats, so
that rendering it searches nothing again.
)";

// Raw text of these three options, checked only in the finish step, once the output kind is known.
struct RenderText {
    std::string part, plan, editor; // --part, --plan, --to
};

} // namespace

FinishCommand AddRenderCommand(CLI::App& program)
{
    // Shared so the storage CLI11 writes into outlives this function, since the returned lambda
    // holds the same objects.
    auto options = std::make_shared<ShowDocumentOptions>();
    auto text = std::make_shared<RenderText>();
    CLI::App* render = program.add_subcommand("render", "render a show document (JSON, as slideshow --plan prints it)");
    render->add_option("SHOW", options->document, "the show document, a .json file")->type_name("");
    auto output = std::make_shared<OutputArguments>(*render, "the show's size (default: the document's)", "", "the document's");
    // -o may be left out with --plan; the finish step requires it in every other case.
    render->get_option("--out")->required(false);
    render->add_option("--part", text->part,
                       "write only the I-th of N parts of the show (from 1), silent, for varcanza-render join; auto/N "
                       "takes I from JOB_COMPLETION_INDEX or SLURM_ARRAY_TASK_ID (from 0)")
        ->type_name("I/N");
    AddEditorOption(*render, text->editor);
    render->add_flag("--skip-bad", options->skipBad, "leave out a slide that cannot be read, with a note, instead of stopping");
    render->add_flag("--plan", text->plan, "print the show's plan on stdout instead of writing it: JSON, or a table with --plan=text");
    render->footer(RenderExamples);

    return [render, output, options, text](Command& command) {
        // Works on a copy, so the bound options stay as parsed.
        ShowDocumentOptions read = *options;
        if (render->count("SHOW") == 0)
            return std::string("render needs SHOW, the show document (a .json file, as slideshow --plan prints it)");
        if (read.document.empty())
            return std::string("empty value for SHOW");
        const bool given = render->count("--out") > 0;
        if (!given && render->count("--plan") == 0)
            return std::string("--out is required");
        if (std::string error = output->Read(read.output); !error.empty())
            return error;
        // With --plan and no -o, the show is planned as an MP4.
        if (!given)
            read.output.kind = OutputKind::Mp4;
        // Marks each output setting given on the command line; --lossless counts as a quality
        // setting too.
        GivenOutput& set = read.given;
        set.size = render->count("--size") > 0;
        set.fps = render->count("--fps") > 0;
        set.background = render->count("--background") > 0;
        set.fit = render->count("--fit") > 0;
        set.crf = render->count("--crf") > 0;
        set.preset = render->count("--preset") > 0;
        set.quality = render->count("--quality") > 0 || render->count("--lossless") > 0;
        set.loops = render->count("--loop") > 0;
        if (render->count("--plan") > 0) {
            // A bare --plan arrives as "true" and means JSON, as --plan=json does.
            if (text->plan != "true" && text->plan != "json" && text->plan != "text")
                return "bad value for --plan: '" + text->plan + "'; expected json (the default) or text, as --plan=text";
            if (read.output.out == "-")
                return std::string("--plan prints the plan on standard output: leave out -o -");
            read.plan = text->plan == "text" ? PlanFormat::Text : PlanFormat::Json;
        }
        // Comes after --plan is read, because a plan needs no --to even when -o names a project.
        if (std::string error = ReadEditor(*render, text->editor, read.output, read.plan.has_value(), read.editor);
            !error.empty())
            return error;
        // Comes after output->Read, because ReadPart checks the output's kind and -o.
        if (render->count("--part") > 0) {
            if (std::string error = ReadPart(text->part, read.output); !error.empty())
                return error;
        }
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
