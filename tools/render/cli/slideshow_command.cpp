// The command line of varcanza-render slideshow: the pictures or their list,
// the holds and reveals, the sound, and the output's options.

#include "subcommands.h"

#include "demonstration.h"
#include "slide_list.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace varcanza::render {

namespace {

struct SlideshowText {
    std::string easing, hold, transition, effects, seed, softness, motion = "none", zoom;
};

std::string ReadSeconds(const CLI::App& command, const std::string& option, const std::string& text, double& seconds)
{
    if (command.count(option) == 0)
        return {};
    if (!ParseNumber(text, seconds) || seconds < 0 || seconds > MaxSlideSeconds)
        return "bad value for " + option + ": '" + text + "'; expected seconds from 0 to 86400, such as 2.5";
    return {};
}

std::string ReadSlideshowOptions(const CLI::App& command, const SlideshowText& text, SlideshowOptions& options)
{
    const OutputOptions& output = options.output;
    if (options.pictures.empty() == options.list.empty())
        return options.list.empty() ? "no pictures: give them as arguments, or a list of them with --list FILE"
                                    : "give the pictures as arguments or with --list, not both";
    if (command.count("--list") > 0 && options.list.empty())
        return "empty value for --list";
    for (const std::string& picture : options.pictures) {
        if (picture.empty())
            return "an empty picture name";
    }
    SlideReveals& reveals = options.reveals;
    if (command.count("--easing") > 0)
        reveals.easing = *FindEasing(text.easing);
    if (std::string error = ReadSoftness(command, text.softness, reveals.softness); !error.empty())
        return error;
    if (auto error = ReadSeconds(command, "--hold", text.hold, options.hold); !error.empty())
        return error;
    if (auto error = ReadSeconds(command, "--transition", text.transition, reveals.seconds); !error.empty())
        return error;
    std::uint64_t seed = 0;
    if (command.count("--seed") > 0) {
        const auto [end, ec] = std::from_chars(text.seed.data(), text.seed.data() + text.seed.size(), seed);
        if (text.seed.empty() || ec != std::errc{} || end != text.seed.data() + text.seed.size())
            return "bad value for --seed: '" + text.seed + "'; expected a whole number from 0";
        // A dissolve whose text gives no seed takes this one.
        if (seed <= static_cast<std::uint64_t>(InfoOf(EffectId::Dissolve).optionSlots[0].max))
            reveals.effectSeed = static_cast<std::int32_t>(seed);
    }
    if (command.count("--effects") > 0) {
        if (text.effects == "random")
            reveals.randomSeed = seed;
        else if (auto error = ParseEffectList(text.effects, reveals.effects, reveals.effectSeed); !error.empty())
            return "bad value for --effects: " + error;
    }
    options.motion.kind = *MotionKindNamed(text.motion);
    options.motion.seed = seed;
    if (command.count("--zoom") > 0) {
        if (!ParseNumber(text.zoom, options.motion.zoom) || !(options.motion.zoom >= 1) || options.motion.zoom > MaxZoom)
            return "bad value for --zoom: '" + text.zoom + "'; expected a number from 1 to 4, such as 1.15";
    }
    const bool dissolves = std::any_of(reveals.effects.begin(), reveals.effects.end(),
                                       [](const EffectSettings& effect) { return effect.Id() == EffectId::Dissolve; });
    const bool kenBurns = options.motion.kind == MotionKind::KenBurns;
    if (command.count("--seed") > 0 && !reveals.randomSeed && !dissolves && !kenBurns && options.list.empty())
        return "--seed applies only to --effects random, to a dissolve and to --motion ken-burns";
    if (command.count("--seed") > 0 && !reveals.randomSeed && !reveals.effectSeed && !kenBurns)
        return "bad value for --seed: '" + text.seed + "'; a dissolve's seed goes from 0 to 2147483647";
    if (command.count("--title") > 0 && options.title.find_first_not_of(" \t") == std::string::npos)
        return "empty value for --title";
    if (command.count("--audio") > 0 && options.audio.empty())
        return "empty value for --audio";
    if (!options.audio.empty() && !IsVideo(output.kind))
        return "--audio needs an .mp4 or .webm --out: a GIF, a WebP or PNG frames cannot carry sound";
    if (options.audio.empty() && (options.audioLoop || options.fitToAudio))
        return std::string(options.audioLoop ? "--audio-loop" : "--fit-to-audio") + " needs --audio";
    if (options.audioLoop && options.fitToAudio)
        return "--audio-loop and --fit-to-audio do not go together: a show fitted to the sound never runs past it";
    return {};
}

constexpr const char* SlideshowExamples = R"(
Examples:
  varcanza-render slideshow holiday/*.jpg --audio song.mp3 -o holiday.mp4
  varcanza-render slideshow --list show.txt --hold 2 --transition 0.5 --easing ease-in-out -o show.webm
  varcanza-render slideshow a.jpg b.jpg c.jpg --effects sweep,curtain,from-top-bottom --size 640x360 -o show.gif

A list has one picture a line, relative to the list's folder; '#' starts a
comment line; after the name, hold=SECONDS, effect=NAME[,OPTION[=VALUE]...],
motion=KIND, zoom=Z and fit=HOW set that picture's hold, the reveal that
brings it in, how it moves and how it fills the show; caption=TEXT, last,
puts the rest of the line on it.
)";

} // namespace

std::string ParseEffectList(std::string_view text, std::vector<EffectSettings>& effects, std::optional<std::int32_t> seed)
{
    effects.clear();
    // Each effect's part of the text: its name and the options that follow it.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        if (item.empty())
            return "an empty name between commas";
        if (FindEffect(item) != nullptr || parts.empty())
            parts.emplace_back(item);
        else
            parts.back() += "," + std::string(item);
        start = comma + 1;
    }
    for (const std::string& part : parts) {
        ParsedEffect parsed = ParseEffect(part);
        if (!parsed.settings)
            return parsed.error;
        SeedUnlessGiven(parsed, seed);
        effects.push_back(*parsed.settings);
    }
    return {};
}

FinishCommand AddSlideshowCommand(CLI::App& program)
{
    auto options = std::make_shared<SlideshowOptions>();
    auto text = std::make_shared<SlideshowText>();
    CLI::App* show = program.add_subcommand(
        "slideshow", "write pictures in turn, a reveal between each two, as a video (with sound), a WebP, a GIF or PNG frames");
    show->add_option("PICTURE", options->pictures, "the pictures, in order")->type_name("");
    show->add_option("--list", options->list, "a text file of the pictures, one a line (see below)")->type_name("FILE");
    show->add_option("--hold", text->hold, "seconds each picture is shown whole (default 3)")->type_name("SECONDS");
    show->add_option("--transition", text->transition, "seconds of each reveal (default 1)")->type_name("SECONDS");
    show->add_option("--effects", text->effects,
                     "the reveals in turn, such as sweep,curtain,from-top-bottom (options follow their effect), or "
                     "random (default: the window's demonstration in turn)")
        ->type_name("LIST");
    show->add_option("--seed", text->seed,
                     "with --effects random or --motion ken-burns, the same seed gives the same show (default 0); "
                     "a dissolve whose effect text gives no seed takes it")
        ->type_name("N");
    show->add_option("--motion", text->motion,
                     "how each picture moves through its time on screen: none (the default), ken-burns (zooming in "
                     "and out in turn, panning along a cropped picture), zoom-in, zoom-out or pan")
        ->check(CLI::IsMember({"none", "ken-burns", "zoom-in", "zoom-out", "pan"}).description(""))
        ->type_name("KIND");
    show->add_option("--zoom", text->zoom, "how far a moving picture zooms, from 1 to 4 (default 1.15)")
        ->type_name("Z");
    show->add_option("--title", options->title, "a title over the first picture")->type_name("TEXT");
    show->add_option("--font", options->font, "the title's and captions' font family (default: the system's sans-serif)")
        ->type_name("FAMILY");
    show->add_option("--easing", text->easing,
                     "how each reveal's steps spread over its time: linear (the default), ease-in, ease-out or ease-in-out")
        ->check(CLI::IsMember(std::vector<std::string>(EasingNames.begin(), EasingNames.end())).description(""))
        ->type_name("CURVE");
    AddSoftnessOption(*show, text->softness);
    show->add_option("--audio", options->audio, "a sound file (MP3, Ogg, FLAC, WAV, M4A) for an .mp4 or .webm: "
                                               "it starts with the show and fades out at its end")
        ->type_name("FILE");
    show->add_flag("--audio-loop", options->audioLoop, "play a sound shorter than the show again from its start");
    show->add_flag("--fit-to-audio", options->fitToAudio, "stretch the holds so that the show lasts as long as the sound");
    show->add_flag("--skip-bad", options->skipBad,
                   "leave out a picture that cannot be read, with a note, instead of stopping");
    auto output = std::make_shared<OutputArguments>(*show, "the show's size (default 1920x1080)", "1920x1080", "auto");
    show->footer(SlideshowExamples);

    return [show, output, options, text](Command& command) {
        SlideshowOptions read = *options;
        if (std::string error = output->Read(read.output); !error.empty())
            return error;
        if (std::string error = ReadSlideshowOptions(*show, *text, read); !error.empty())
            return error;
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
