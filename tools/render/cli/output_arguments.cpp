// The output's options, shared by export and slideshow.

#include "subcommands.h"

#include "quoted_value.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace varcanza::render {

namespace {

// Reads the kind of output (and the pattern of PNG frames) from --out.
std::string ReadOutputKind(OutputOptions& output)
{
    // A view of output.out, which stays unchanged for as long as this function runs.
    const std::string_view out = output.out;
    const std::string shown = "--out '" + output.out + "'";
    if (out.empty())
        return "empty value for --out";
    // A lone "-" means standard output; Read may switch it to WebM when --format is given.
    if (out == "-") {
        // A pipe takes a video, which a player can start on before its end.
        output.kind = OutputKind::Mp4;
        return {};
    }
    // A file by its ending, a folder or a pattern, in that order: so that
    // "100%.webp" and a folder named "a%d" are what they look like.
    static const std::pair<std::string_view, OutputKind> endings[]{
        {".webp", OutputKind::WebP}, {".gif", OutputKind::Gif}, {".mp4", OutputKind::Mp4}, {".webm", OutputKind::WebM},
        {".mlt", OutputKind::EditorProject}, {".kdenlive", OutputKind::EditorProject}};
    // The first ending that matches wins, with case ignored, so "a.GIF" is a GIF.
    for (const auto& [ending, kind] : endings) {
        if (EndsWithNoCase(out, ending)) {
            output.kind = kind;
            return {};
        }
    }
    std::error_code ignored;
    // A trailing '/' makes a folder even if it does not exist yet. A path whose status cannot be
    // read counts as not a folder.
    if (out.back() == '/' || std::filesystem::is_directory(std::filesystem::path(out), ignored)) {
        output.kind = OutputKind::PngFrames;
        // Adds a '/' only when the name lacks one.
        output.pattern = {output.out + (out.back() == '/' ? "" : "/"), 4, ".png"};
        return {};
    }
    if (out.find('%') != std::string_view::npos) {
        std::string error;
        // Anything else containing '%' must be a valid frame pattern, and the parser's own reason
        // is passed on.
        const auto pattern = ParseFramePattern(out, error);
        if (!pattern)
            return "bad pattern " + shown + ": " + error;
        output.kind = OutputKind::PngFrames;
        output.pattern = *pattern;
        return {};
    }
    return "bad " + shown
        + ": expected a name ending in .webp, .gif, .mp4 or .webm, a folder, or a PNG pattern such as frames/%04d.png";
}

} // namespace

void AddReportOptions(CLI::App& command, ReportText& text, bool listed)
{
    CLI::Option* progress
        = command
              .add_option("--progress", text.progress,
                          "bar (on a terminal, the default) or json: a JSON line on stderr about once a second and one "
                          "with the result, for a machine")
              ->type_name("HOW");
    CLI::Option* skip = command.add_flag("--skip-existing", text.skipExisting,
                                         "leave an output that is complete already and of the same show (its "
                                         "fingerprint) as it is, and end with status 0");
    // Hidden options still parse; an empty group only leaves them out of the help.
    if (!listed) {
        progress->group("");
        skip->group("");
    }
}

void ListOwnLines(CLI::App& command)
{
    // The group CLI11 lists an option in when none is given.
    const std::string group = command.get_option("--out")->get_group();
    const std::pair<const char*, const char*> lines[] = {
        {"--progress", "bar (on a terminal, the default) or json: a JSON line on stderr about once a second and one "
                       "with the result, for a machine"},
        {"--skip-existing", "leave an output that is complete already and of the same show (its fingerprint) as "
                            "it is, and end with status 0"},
        {"--lossless", "a .webp that keeps every pixel (instead of --quality)"},
        {"--preset", "x264's speed for an .mp4, ultrafast to placebo (default medium); a WebM's speed from 5 "
                     "(faster and above) to 0 (veryslow)"},
        {"--zoom", "how far the pictures zoom in a camera move, from 1 to 4 (default 1.15)"},
    };
    for (const auto& [name, help] : lines) {
        // Options the command lacks are skipped; the others are shown in --out's group with their
        // full line.
        if (CLI::Option* option = command.get_option_no_throw(name))
            option->group(group)->description(help);
    }
}

std::string ReadReportOptions(const ReportText& text, OutputOptions& output)
{
    // Any value but these two is refused, including an empty one.
    if (text.progress != "bar" && text.progress != "json")
        return "bad value for --progress: '" + QuotedValue(text.progress) + "'; expected bar or json";
    output.jsonProgress = text.progress == "json";
    output.skipExisting = text.skipExisting;
    // Standard output is refused even though its kind is Mp4, since only a file can be found
    // complete later.
    if (output.skipExisting && (output.out == "-" || !(IsVideo(output.kind) || output.kind == OutputKind::PngFrames)))
        return "--skip-existing needs an .mp4 or .webm file or PNG frames as --out: only they carry the show's "
               "fingerprint";
    return {};
}

// The default size is stored in size_, so Read parses it like a given --size.
OutputArguments::OutputArguments(CLI::App& command, const std::string& sizeHelp, std::string defaultSize,
                                 std::string_view defaultFit)
    : command_(command), size_(std::move(defaultSize))
{
    command
        .add_option("-o,--out", given_.out,
                    "x.webp, x.gif, x.mp4 (H.264), x.webm (VP9), or PNG frames: a folder or a pattern such as "
                    "frames/%04d.png; missing folders are made")
        ->required()
        ->type_name("PATH");
    command.add_option("--format", format_, "with -o -: a video to standard output, mp4 (fragmented, the default) or webm")
        ->check(CLI::IsMember({"mp4", "webm"}).description(""))
        ->type_name("VIDEO");
    command.add_option("--size", size_, sizeHelp)->type_name("WxH");
    command
        .add_option("--fit", fit_,
                    "how the pictures fill it: cover, contain, blur (contained over a blurred fill of itself), auto "
                    "(cover when that cuts at most a quarter of a side, else blur), or none (own size from the "
                    "top-left corner); default "
                        + std::string(defaultFit))
        ->check(CLI::IsMember({"cover", "contain", "blur", "auto", "none"}).description(""))
        ->type_name("HOW");
    command
        .add_option("--background", given_.background,
                    "the colour behind the pictures, such as white, #336699 or transparent (default #efefef)")
        ->type_name("COLOUR");
    command.add_option("--fps", fps_, "frames a second, from 1 to 1000, such as 30 (the default), 24.5 or 29.97")
        ->type_name("N");
    command.add_option("--loop", loops_, "GIF and WebP: play N times, 0 for ever (the default)")
        ->check(CLI::Range(0, 65535).description(""))
        ->type_name("N");
    // --lossless and --preset are told in the lines of --quality and --crf,
    // so that the help stays within a screen.
    command
        .add_option("--quality", qualityText_, "lossy WebP of quality 0 to 100 (default 90); --lossless keeps every pixel")
        ->type_name("Q");
    command.add_flag("--lossless", lossless_)->group("");
    command
        .add_option("--crf", crfText_,
                    "a video's constant rate factor, lower for better and larger: MP4 0 to 51 (default 23; 0 keeps "
                    "every pixel, as RGB), WebM 0 to 63 (default 32); --preset NAME is x264's, ultrafast to placebo "
                    "(default medium), a WebM's speed from 5 (faster and above) to 0 (veryslow)")
        ->type_name("N");
    command.add_option("--preset", preset_)->type_name("NAME")->group("");
    command.add_flag("-y,--overwrite", given_.overwrite, "replace an existing output (and an earlier run's frames)");
    // Told in -q's line, so that a command's help stays within a screen.
    command.add_flag("-q,--quiet", given_.quiet,
                     "no progress bar and no closing line; --progress json: JSON lines on stderr for a machine; "
                     "--skip-existing: leave a complete output of the same show as it is");
    AddReportOptions(command, report_, false);
}

std::string OutputArguments::Read(OutputOptions& output) const
{
    // Starts from the values CLI11 wrote directly; the checks below add or refuse the rest.
    output = given_;
    // Whole numbers, read here so that a bad one is told in the tool's words.
    std::optional<int> quality, crf;
    if (command_.count("--quality") > 0) {
        std::int32_t value = 0;
        if (!ParseInteger(qualityText_, value) || value < 0 || value > 100)
            return "bad value for --quality: '" + QuotedValue(qualityText_)
                + "'; expected a whole number from 0 to 100, such as 90";
        quality = value;
    }
    // Only whether the value is a whole number is checked here; its range depends on the output
    // kind, which is known only further down.
    if (command_.count("--crf") > 0) {
        std::int32_t value = 0;
        if (!ParseInteger(crfText_, value))
            return "bad value for --crf: '" + QuotedValue(crfText_)
                + "'; expected a whole number, such as 23 (an MP4 takes 0 to 51, a WebM 0 to 63)";
        crf = value;
    }
    // With no --size and an empty default, the width and height stay as given_ holds them.
    if (command_.count("--size") > 0 || !size_.empty()) {
        if (std::string error = ReadCanvasSize(size_, output.width, output.height); !error.empty())
            return error;
    }
    if (command_.count("--fit") > 0)
        output.fit = FitNamed(fit_);
    // Always parsed, whether or not --fps was given.
    const auto rate = ParseFrameRate(fps_);
    if (!rate)
        return "bad value for --fps: '" + fps_
            + "'; expected frames a second from 1 to 1000, such as 30, 24.5, 29.97 or 30000/1001";
    output.fps = *rate;
    // Without --out (where the command allows it: a plan), the output is planned as an MP4.
    if (command_.count("--out") == 0)
        output.kind = OutputKind::Mp4;
    else if (std::string error = ReadOutputKind(output); !error.empty())
        return error;
    if (command_.count("--format") > 0) {
        // --format is allowed only with standard output, where no name gives the format.
        if (output.out != "-")
            return "--format applies only to -o - (standard output); a file's name says its format";
        output.kind = format_ == "webm" ? OutputKind::WebM : OutputKind::Mp4;
    }
    if (quality && output.kind != OutputKind::WebP)
        return "--quality applies only to a .webp --out";
    if (lossless_ && output.kind != OutputKind::WebP)
        return "--lossless applies only to a .webp --out (an .mp4 keeps every pixel with --crf 0)";
    if (lossless_ && quality)
        return "--lossless and --quality do not go together: --quality makes a lossy WebP";
    // A lossy WebP gets the given quality, or DefaultWebPQuality when none was given.
    if (output.kind == OutputKind::WebP && !lossless_)
        output.quality = quality.value_or(DefaultWebPQuality);
    // Either option needs a video kind; when both are given, the message names --crf.
    if (crf || !preset_.empty()) {
        const char* option = crf ? "--crf" : "--preset";
        if (!IsVideo(output.kind))
            return std::string(option) + " applies only to an .mp4 or .webm --out";
    }
    if (crf) {
        // The limit follows the kind: MaxH264Crf for MP4, MaxVp9Crf for WebM.
        const int most = output.kind == OutputKind::Mp4 ? MaxH264Crf : MaxVp9Crf;
        if (*crf < 0 || *crf > most)
            return "bad value for --crf: '" + crfText_ + "'; " + (output.kind == OutputKind::Mp4 ? "an MP4" : "a WebM")
                + " takes 0 to " + std::to_string(most);
        output.crf = crf;
    }
    // The name is checked only when --preset was given; VideoPresets holds the allowed names.
    if (command_.count("--preset") > 0
        && std::find(std::begin(VideoPresets), std::end(VideoPresets), preset_) == std::end(VideoPresets))
        return "bad value for --preset: '" + preset_
            + "'; expected one of x264's: ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow "
              "or placebo";
    // Stored even when empty, which means no preset was asked for.
    output.preset = preset_;
    // loops_ is empty unless --loop was given, and it only applies to GIF and WebP.
    if (loops_) {
        if (output.kind != OutputKind::WebP && output.kind != OutputKind::Gif)
            return "--loop applies only to a .gif or .webp --out";
        output.loops = *loops_;
    }
    // Last, because its --skip-existing check needs the final kind and --out.
    return ReadReportOptions(report_, output);
}

} // namespace varcanza::render
