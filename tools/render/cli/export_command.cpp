// varcanza-render export: a reveal written as an animation or as frames.

#include "command_line.h"

#include <filesystem>
#include <memory>

namespace varcanza::render {

namespace {

// Reads options.out.
std::string ReadOutput(ExportOptions& options)
{
    const std::string_view out = options.out;
    const std::string shown = "--out '" + options.out + "'";
    if (out.empty())
        return "empty value for --out";
    if (out == "-") {
        // A pipe takes a video, which a player can start on before its end.
        options.outputKind = OutputKind::Mp4;
        return {};
    }
    // A file by its ending, a folder or a pattern, in that order: so that
    // "100%.webp" and a folder named "a%d" are what they look like.
    static const std::pair<std::string_view, OutputKind> endings[]{
        {".webp", OutputKind::WebP}, {".gif", OutputKind::Gif}, {".mp4", OutputKind::Mp4}, {".webm", OutputKind::WebM}};
    for (const auto& [ending, kind] : endings) {
        if (EndsWithNoCase(out, ending)) {
            options.outputKind = kind;
            return {};
        }
    }
    std::error_code ignored;
    if (out.back() == '/' || std::filesystem::is_directory(std::filesystem::path(out), ignored)) {
        options.outputKind = OutputKind::PngFrames;
        options.pattern = {options.out + (out.back() == '/' ? "" : "/"), 4, ".png"};
        return {};
    }
    if (out.find('%') != std::string_view::npos) {
        std::string error;
        const auto pattern = ParseFramePattern(out, error);
        if (!pattern)
            return "bad pattern " + shown + ": " + error;
        options.outputKind = OutputKind::PngFrames;
        options.pattern = *pattern;
        return {};
    }
    return "bad " + shown + ": expected a name ending in .webp, .gif, .mp4 or .webm, a folder, or a PNG pattern such as frames/%04d.png";
}

// The values that CLI11 reads as text, for the export to read itself.
struct ExportText {
    std::string size, fit, fps = "30", duration, easing, hold, format, softness;
    std::optional<int> quality;
    std::optional<int> loops;
};

std::string ReadExportOptions(const CLI::App& command, const ExportText& text, ExportOptions& options)
{
    if (command.count("--from") > 0 && options.from.empty())
        return "empty value for --from";
    if (command.count("--to") > 0 && options.to.empty())
        return "empty value for --to";
    if (command.count("--size") > 0) {
        if (std::string error = ReadCanvasSize(text.size, options.width, options.height); !error.empty())
            return error;
    }
    if (command.count("--fit") > 0)
        options.fit = text.fit == "cover" ? Fit::Cover : text.fit == "contain" ? Fit::Contain : Fit::None;
    if (std::string error = ReadFrameRate(text.fps, options.fps); !error.empty())
        return error;
    const bool pictures = !options.from.empty() || !options.to.empty();
    if (command.count("--duration") > 0 && text.duration != "pace") {
        double seconds = 0;
        if (!ParseNumber(text.duration, seconds) || !(seconds > 0) || seconds > MaxDuration)
            return "bad value for --duration: expected a number of seconds above 0, at most 86400, or pace";
        options.duration = seconds;
    } else if (command.count("--duration") == 0 && pictures) {
        options.duration = PhotoDuration;
    }
    if (options.duration) {
        const auto frames = FrameTiming::FramesFor(*options.duration, options.fps);
        const std::string shown = command.count("--duration") > 0 ? "--duration " + text.duration : "the photo's 2 s";
        if (frames < 2)
            return shown + " at " + options.fps.Text() + " frames a second gives fewer than 2 frames";
        if (frames > MaxFrames)
            return shown + " at " + options.fps.Text() + " frames a second gives more than 100000 frames";
    }
    if (command.count("--easing") > 0) {
        options.easing = *FindEasing(text.easing);
        if (!options.duration)
            return "--easing needs a --duration: at the window's pace every step takes the same time";
    }
    if (std::string error = ReadSoftness(command, text.softness, options.softness); !error.empty())
        return error;
    if (options.softness > 0 && !options.effect)
        return "--softness applies to one effect, not to demo: the window's demonstration has hard edges";
    if (command.count("--hold") > 0) {
        if (!ParseNumber(text.hold, options.hold) || options.hold < 0 || options.hold > MaxDuration)
            return "bad value for --hold: expected a number of seconds from 0 to 86400";
        if (FrameTiming::FramesFor(options.hold, options.fps) > MaxFrames)
            return "--hold " + text.hold + " at " + options.fps.Text() + " frames a second gives more than 100000 frames";
    }
    if (auto error = ReadOutput(options); !error.empty())
        return error;
    if (command.count("--format") > 0) {
        if (options.out != "-")
            return "--format applies only to -o - (standard output); a file's name says its format";
        options.outputKind = text.format == "webm" ? OutputKind::WebM : OutputKind::Mp4;
    }
    return ReadAnimationOptions(text.quality, text.loops, options);
}

constexpr const char* ExportExamples = R"(
Examples:
  varcanza-render export sweep --from a.jpg --to b.jpg --size 1920x1080 --duration 2 -o reveal.mp4
  varcanza-render export demo -o demo.gif
)";

} // namespace

FinishCommand AddExportCommand(CLI::App& program, Command& command)
{
    ExportOptions& options = command.exporting;
    auto text = std::make_shared<ExportText>();
    CLI::App* exporting = program.add_subcommand(
        "export", "write a reveal as an animated WebP or GIF, an MP4 or WebM video, or PNG frames");
    auto effect = std::make_shared<EffectArguments>(*exporting, true);
    exporting
        ->add_option("-o,--out", options.out,
                     "x.webp, x.gif, x.mp4 (H.264), x.webm (VP9), or PNG frames: a folder or a pattern such as frames/%04d.png")
        ->required()
        ->type_name("PATH");
    exporting->add_option("--format", text->format, "with -o -: a video to standard output, mp4 (fragmented, the default) or webm")
        ->check(CLI::IsMember({"mp4", "webm"}).description(""))
        ->type_name("VIDEO");
    exporting->add_option("--from", options.from, "the picture shown first (default: 01.jpg beside the program)")
        ->type_name("FILE");
    exporting->add_option("--to", options.to, "the picture that spreads over it (default: 02.jpg beside the program)")
        ->type_name("FILE");
    exporting
        ->add_option("--size", text->size,
                     "the animation's size (default: the --from picture's, made to fit inside 1920x1080; "
                     "without --from and --to, the window's 397x263)")
        ->type_name("WxH");
    exporting
        ->add_option("--fit", text->fit,
                     "how the pictures fill it: cover (the default), contain, or none (own size from the top-left corner)")
        ->check(CLI::IsMember({"cover", "contain", "none"}).description(""))
        ->type_name("HOW");
    exporting
        ->add_option("--background", options.background,
                     "the colour behind the pictures, such as white, #336699 or transparent (default #efefef)")
        ->type_name("COLOUR");
    exporting->add_option("--fps", text->fps, "frames a second, from 1 to 1000, such as 30 (the default), 24.5 or 29.97")
        ->type_name("N");
    exporting
        ->add_option("--duration", text->duration,
                     "spread the run over SECONDS, or pace: the window's 52,000 pixel steps a second "
                     "(default: 2 with --from or --to, else pace)")
        ->type_name("SECONDS");
    exporting
        ->add_option("--easing", text->easing,
                     "how the steps spread over --duration: linear (the default), ease-in, ease-out or ease-in-out")
        ->check(CLI::IsMember(std::vector<std::string>(EasingNames.begin(), EasingNames.end())).description(""))
        ->type_name("CURVE");
    AddSoftnessOption(*exporting, text->softness);
    exporting->add_option("--hold", text->hold, "keep the finished picture SECONDS at the end (default 0)")
        ->type_name("SECONDS");
    exporting->add_option("--loop", text->loops, "GIF and WebP: play N times, 0 for ever (the default)")
        ->check(CLI::Range(0, 65535).description(""))
        ->type_name("N");
    exporting->add_option("--quality", text->quality, "lossy WebP of quality 0 to 100 (default: lossless)")
        ->check(CLI::Range(0, 100).description(""))
        ->type_name("Q");
    exporting->add_flag("-y,--overwrite", options.overwrite, "replace an existing output (and an earlier run's frames)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    exporting->add_flag("-q,--quiet", options.quiet, "no progress bar and no closing line")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    exporting->footer(ExportExamples);

    return [&command, exporting, effect, text] {
        ExportOptions& options = command.exporting;
        if (std::string error = effect->Read(options.effect); !error.empty())
            return error;
        if (std::string error = ReadExportOptions(*exporting, *text, options); !error.empty())
            return error;
        command.action = Action::Export;
        return std::string();
    };
}

std::string ReadOutputKind(ExportOptions& options) { return ReadOutput(options); }

} // namespace varcanza::render
