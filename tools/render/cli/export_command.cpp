// The command line of varcanza-render export: the effect, the two pictures,
// the reveal's timing, and the output's options.

#include "subcommands.h"

#include <memory>

namespace varcanza::render {

namespace {

// The values that CLI11 reads as text, for the export to read itself.
struct ExportText {
    // focus starts as "auto", so a missing --focus means auto. The other texts are read only when
    // their option was given.
    std::string duration, easing, hold, softness, focus = "auto";
    MotionText motion;
};

// Needs the effect and the output to be read first, because it uses reveal.effect (empty for demo)
// and output.fps. The finish below keeps that order.
std::string ReadExportOptions(const CLI::App& command, const ExportText& text, ExportOptions& options)
{
    // An option given with an empty value is refused here, while an absent one leaves the default
    // pictures.
    if (command.count("--from") > 0 && options.from.empty())
        return "empty value for --from";
    if (command.count("--to") > 0 && options.to.empty())
        return "empty value for --to";
    const FrameRate fps = options.output.fps;
    RevealOptions& reveal = options.reveal;
    const bool pictures = !options.from.empty() || !options.to.empty();
    // "pace" leaves duration as it was, which means the window's pace unless a default set it.
    if (command.count("--duration") > 0 && text.duration != "pace") {
        double seconds = 0;
        // !(seconds > 0) refuses 0 and negatives. The upper limit is MaxDuration.
        if (!ParseNumber(text.duration, seconds) || !(seconds > 0) || seconds > MaxDuration)
            return "bad value for --duration: expected a number of seconds above 0, at most 86400, or pace";
        reveal.duration = seconds;
    } else if (command.count("--duration") == 0 && pictures) {
        reveal.duration = PhotoDuration;
    }
    if (reveal.duration) {
        // A timed run must come to at least 2 frames and at most MaxFrames at the chosen frame
        // rate.
        const auto frames = FrameTiming::FramesFor(*reveal.duration, fps);
        const std::string shown = command.count("--duration") > 0 ? "--duration " + text.duration : "the photo's 2 s";
        if (frames < 2)
            return shown + " at " + fps.Text() + " frames a second gives fewer than 2 frames";
        if (frames > MaxFrames)
            return shown + " at " + fps.Text() + " frames a second gives more than 100000 frames";
    }
    if (command.count("--easing") > 0) {
        // --easing was already checked against EasingNames, so FindEasing's result is used without
        // a test.
        reveal.easing = *FindEasing(text.easing);
        // Comes after the duration is settled, since a pace run has no spread for a curve to
        // shape.
        if (!reveal.duration)
            return "--easing needs a --duration: at the window's pace every step takes the same time";
    }
    if (std::string error = ReadSoftness(command, text.softness, reveal.softness); !error.empty())
        return error;
    // Runs after ReadSoftness; reveal.effect is empty only for demo.
    if (reveal.softness > 0 && !reveal.effect)
        return "--softness applies to one effect, not to demo: the window's demonstration has hard edges";
    if (std::string error = ReadMotion(command, text.motion, options.motion); !error.empty())
        return error;
    // The motion is refused for demo in the same way as the softness.
    if (options.motion.kind != MotionKind::None && !reveal.effect)
        return "--motion moves the pictures of one effect, not of demo: the window's demonstration stands still";
    if (text.focus != "auto" && text.focus != "none")
        return "bad value for --focus: '" + text.focus + "'; expected auto or none";
    // Only the two names are allowed; anything else has already returned an error above.
    options.findFocus = text.focus == "auto";
    if (command.count("--hold") > 0) {
        // 0 is allowed; only the upper limits in seconds and, next, in frames are checked.
        if (!ParseNumber(text.hold, options.hold) || options.hold < 0 || options.hold > MaxDuration)
            return "bad value for --hold: expected a number of seconds from 0 to 86400";
        if (FrameTiming::FramesFor(options.hold, fps) > MaxFrames)
            return "--hold " + text.hold + " at " + fps.Text() + " frames a second gives more than 100000 frames";
    }
    return {};
}

constexpr const char* ExportExamples = R"(Examples:
  varcanza-render export sweep --from a.jpg --to b.jpg --size 1920x1080 --motion ken-burns --hold 1 -o reveal.mp4
  varcanza-render export demo -o demo.gif
)";

} // namespace

FinishCommand AddExportCommand(CLI::App& program)
{
    // Held in shared pointers because CLI11 writes into their members and the returned closure
    // outlives this function.
    auto options = std::make_shared<ExportOptions>();
    auto text = std::make_shared<ExportText>();
    CLI::App* exporting = program.add_subcommand(
        "export", "write a reveal as an animated WebP or GIF, an MP4 or WebM video, or PNG frames");
    // true: this command offers demo as an effect.
    auto effect = std::make_shared<EffectArguments>(*exporting, true);
    exporting->add_option("--from", options->from, "the picture shown first (default: 01.jpg beside the program)")
        ->type_name("FILE");
    exporting->add_option("--to", options->to, "the picture that spreads over it (default: 02.jpg beside the program)")
        ->type_name("FILE");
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
    AddMotionOptions(*exporting, text->motion, "each picture");
    // What a cover or a camera move keeps whole: auto (the default), each
    // picture's faces, else its most salient region; or none, its middle.
    // Left out of the list, as --zoom is, so that the help fits a screen.
    exporting->add_option("--focus", text->focus)->type_name("HOW")->group("");
    exporting->add_option("--hold", text->hold, "keep the finished picture SECONDS at the end (default 0)")
        ->type_name("SECONDS");
    auto output = std::make_shared<OutputArguments>(
        *exporting, "the animation's size (default: the --from picture's, made to fit inside 1920x1080; "
                    "without --from and --to, the window's 397x263)");
    exporting->footer(ExportExamples);

    // Copies the parsed options, so a failed read leaves the bound values as CLI11 wrote them.
    return [exporting, effect, output, options, text](Command& command) {
        ExportOptions read = *options;
        if (std::string error = effect->Read(read.reveal.effect); !error.empty())
            return error;
        if (std::string error = output->Read(read.output); !error.empty())
            return error;
        // Export writes only media files, so an .mlt or .kdenlive --out is sent to slideshow.
        if (read.output.kind == OutputKind::EditorProject)
            return "bad --out '" + read.output.out + "': a project for a video editor comes from slideshow --to";
        if (std::string error = ReadExportOptions(*exporting, *text, read); !error.empty())
            return error;
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
