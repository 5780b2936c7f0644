// The command line of varcanza-render wipe-map: an effect's order as a grey
// picture for video editors' wipes (see wipe_map.h).

#include "subcommands.h"

#include <filesystem>
#include <memory>

namespace varcanza::render {

namespace {

constexpr const char* WipeMapExamples = R"(
Examples:
  varcanza-render wipe-map curtain --from-top-bottom --size 1920x1080 -o curtain.pgm
  varcanza-render wipe-map interlace --passes 3 --by-columns --size 1920x1080 --depth 8 -o interlace.png
  varcanza-render wipe-map --all -o lumas/
)";

// Options kept as text until the finish step; the size defaults to 1920x1080 and an empty format
// means pgm.
struct WipeMapText {
    std::string size = "1920x1080", format;
    bool all = false;
};

// Reads the size first, then the output. With --all, --out must end in '/' or be an existing
// folder, and the format is png only if it was asked for. Without --all, --format is refused and
// the extension picks the format regardless of case, so "Curtain.PNG" gives Png.
std::string ReadWipeMapOptions(const CLI::App& command, const WipeMapText& text, WipeMapOptions& options)
{
    if (std::string error = ReadCanvasSize(text.size, options.width, options.height); !error.empty())
        return error;
    if (options.out.empty())
        return "empty value for --out";
    const std::string shown = "--out '" + options.out + "'";
    if (text.all) {
        // A folder check that fails counts as "not a folder".
        std::error_code ignored;
        if (options.out.back() != '/' && !std::filesystem::is_directory(std::filesystem::path(options.out), ignored))
            return "bad " + shown + ": --all writes into a folder (end the name with '/')";
        options.format = text.format == "png" ? WipeMapFormat::Png : WipeMapFormat::Pgm;
        return {};
    }
    if (command.count("--format") > 0)
        return "--format applies only to --all; a map's name gives its format";
    if (EndsWithNoCase(options.out, ".pgm"))
        options.format = WipeMapFormat::Pgm;
    else if (EndsWithNoCase(options.out, ".png"))
        options.format = WipeMapFormat::Png;
    else
        return "bad " + shown + ": expected a name ending in .pgm or .png";
    return {};
}

} // namespace

FinishCommand AddWipeMapCommand(CLI::App& program)
{
    CLI::App* wipeMap = program.add_subcommand(
        "wipe-map", "write an effect's order as a grey picture (.pgm or .png) for video editors' wipes: black first");
    auto effect = std::make_shared<EffectArguments>(*wipeMap, false);
    // EFFECT, or --all for every one.
    wipeMap->get_option("EFFECT")->required(false);
    auto text = std::make_shared<WipeMapText>();
    // Held by shared pointers so that the returned step, which outlives this function, still owns
    // what CLI11 writes into.
    auto options = std::make_shared<WipeMapOptions>();
    wipeMap->add_flag("--all", text->all,
                      "every effect with its useful options into the folder --out, named for an editor's list");
    wipeMap
        ->add_option("--size", text->size,
                     "the map's size (the project's; default 1920x1080), each side from 1 to 16384, at most 40 megapixels")
        ->type_name("WxH");
    wipeMap->add_option("-o,--out", options->out, "a .pgm (binary, maxval 65535) or .png (grey) file; with --all, a folder; missing folders are made")
        ->required()
        ->type_name("PATH");
    wipeMap->add_option("--depth", options->bits, "bits a sample: 16 (the default) or 8 for hosts that read only 8")
        ->check(CLI::IsMember({8, 16}).description(""))
        ->type_name("BITS");
    wipeMap->add_flag("--invert", options->invert, "the order backwards: white first (pixels never reached stay white)");
    wipeMap->add_option("--format", text->format, "with --all: pgm (the default) or png")
        ->check(CLI::IsMember({"pgm", "png"}).description(""))
        ->type_name("FORMAT");
    wipeMap->add_flag("-y,--overwrite", options->overwrite, "replace existing maps");
    wipeMap->add_flag("-q,--quiet", options->quiet, "no closing line");
    wipeMap->footer(WipeMapExamples);

    return [wipeMap, effect, text, options](Command& command) {
        // A copy, so the effect and format read here are never written back into the bound
        // options.
        WipeMapOptions read = *options;
        const bool named = wipeMap->count("EFFECT") > 0;
        if (text->all) {
            if (named)
                return std::string("give an EFFECT or --all, not both");
            // Any effect option given together with --all is refused, naming the first one found.
            for (const CLI::Option* option : wipeMap->get_options()) {
                if (option->get_group() == "Effect options" && option->count() > 0)
                    return option->get_name() + " does not apply to --all";
            }
            read.effect.reset();
        } else {
            if (!named)
                return std::string("give an EFFECT or --all");
            if (std::string error = effect->Read(read.effect); !error.empty())
                return error;
            // An effect that fades every pixel at once has no order to turn into grey levels.
            if (read.effect && read.effect->Info().fades)
                return std::string(read.effect->Info().name)
                    + std::string(" changes every pixel together: it has no order to map (an editor's own dissolve "
                                  "or crossfade plays it)");
        }
        // Read after the effect, so the effect's errors come first.
        if (std::string error = ReadWipeMapOptions(*wipeMap, *text, read); !error.empty())
            return error;
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
