// The command line of varcanza-render slideshow: the pictures or their list,
// the holds and reveals, the sound, and the output's options.

#include "subcommands.h"

#include "beat_list.h"
#include "demonstration.h"
#include "slide_list.h"
#include "sound_arguments.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>

namespace varcanza::render {

namespace {

// Registers the slideshow subcommand, turns its command line into a SlideshowOptions command, and
// holds the readers of --to and --part that the render command calls too. Parsing puts typed
// values straight into a shared SlideshowOptions and raw text into SlideshowText. The returned
// finish step copies the options, handles the -o of --plan=sheet and reads the output;
// ReadSlideshowOptions then checks and converts the raw text. Each reader returns its first error
// as a message, or an empty string. Order matters: the output comes first, the seed before effects
// and motion, the sound before beats and tempo, and --plan before --to.
struct SlideshowText {
    std::string easing, hold, transition, effects, seed, softness;
    MotionText motion;
    std::unique_ptr<SoundArguments> sound;
    // These equal the options' stated defaults, stay as they are when an option is absent, and
    // become enums or flags at the end of ReadSlideshowOptions.
    std::string sort = "taken", clipAudio = "none", focus = "auto";
    std::string part;
    std::string bpm, beats, plan;
    std::string textPosition, textSize, textColour;
    std::string editor; // --to
};

// --text-position, --text-size and --text-colour into `look`.
std::string ReadTextLook(const CLI::App& command, const SlideshowText& text, CaptionLook& look)
{
    // Each part of the look changes only when its option was given; the position needs no check
    // because --text-position is limited to top, middle and bottom at registration.
    if (command.count("--text-position") > 0)
        look.position = CaptionPositionNamed(text.textPosition);
    if (command.count("--text-size") > 0) {
        look.size = CaptionSizeOf(text.textSize);
        // An empty result means CaptionSizeOf refused the text; the message gives the accepted
        // range.
        if (!look.size)
            return "bad value for --text-size: '" + text.textSize
                + "'; expected a share of the frame's short side above 0 and at most 0.5, such as 0.06";
    }
    if (command.count("--text-colour") > 0) {
        look.colour = CaptionColourOf(text.textColour);
        if (!look.colour)
            return "bad value for --text-colour: '" + text.textColour + "'; expected a colour name such as gold, or #rrggbb";
    }
    return {};
}

std::string ReadSeconds(const CLI::App& command, const std::string& option, const std::string& text, double& seconds)
{
    if (command.count(option) == 0)
        return {};
    if (!ParseNumber(text, seconds) || seconds < 0 || seconds > MaxSlideSeconds)
        return "bad value for " + option + ": '" + text + "'; expected seconds from 0 to 86400, such as 2.5";
    return {};
}

// Checks and converts every slideshow option after parsing and returns the first error, or an
// empty string. The output must already be read, because ReadEditor, the --clip-audio test and
// ReadPart check its kind.
std::string ReadSlideshowOptions(const CLI::App& command, const SlideshowText& text, SlideshowOptions& options)
{
    // Exactly one source of pictures is allowed: both empty or both given is refused, and whether
    // --list is empty picks the message.
    if (options.pictures.empty() == options.list.empty())
        return options.list.empty() ? "no pictures: give them as arguments, or a list of them with --list FILE"
                                    : "give the pictures as arguments or with --list, not both";
    // An empty --list passes the test above only when pictures are also given, so it is caught
    // here.
    if (command.count("--list") > 0 && options.list.empty())
        return "empty value for --list";
    for (const std::string& picture : options.pictures) {
        if (picture.empty())
            return "an empty picture name";
    }
    SlideReveals& reveals = options.reveals;
    // The dereference relies on --easing being limited to EasingNames at registration.
    if (command.count("--easing") > 0)
        reveals.easing = *FindEasing(text.easing);
    if (std::string error = ReadSoftness(command, text.softness, reveals.softness); !error.empty())
        return error;
    if (auto error = ReadSeconds(command, "--hold", text.hold, options.hold); !error.empty())
        return error;
    if (auto error = ReadSeconds(command, "--transition", text.transition, reveals.seconds); !error.empty())
        return error;
    // Stays 0 unless --seed is given; random effects and the motion take it either way.
    std::uint64_t seed = 0;
    if (command.count("--seed") > 0) {
        // from_chars must consume the whole text, so '12x' and '-3' are both refused.
        const auto [end, ec] = std::from_chars(text.seed.data(), text.seed.data() + text.seed.size(), seed);
        if (text.seed.empty() || ec != std::errc{} || end != text.seed.data() + text.seed.size())
            return "bad value for --seed: '" + text.seed + "'; expected a whole number from 0";
        // A dissolve whose text gives no seed takes this one.
        if (seed <= static_cast<std::uint64_t>(InfoOf(EffectId::Dissolve).optionSlots[0].max))
            reveals.effectSeed = static_cast<std::int32_t>(seed);
    }
    if (command.count("--effects") > 0) {
        // random builds no list: it stores the seed in randomSeed and leaves effects as it was.
        if (text.effects == "random")
            reveals.randomSeed = seed;
        else if (auto error = ParseEffectList(text.effects, reveals.effects, reveals.effectSeed); !error.empty())
            return "bad value for --effects: " + error;
    }
    if (std::string error = ReadMotion(command, text.motion, options.motion); !error.empty())
        return error;
    // Set whether or not --seed was given, so ken-burns without it uses 0.
    options.motion.seed = seed;
    const bool dissolves = std::any_of(reveals.effects.begin(), reveals.effects.end(),
                                       [](const EffectSettings& effect) { return effect.Id() == EffectId::Dissolve; });
    const bool kenBurns = options.motion.kind == MotionKind::KenBurns;
    // A --seed that nothing uses is refused, but not with --list, whose lines may set an effect or
    // a motion.
    if (command.count("--seed") > 0 && !reveals.randomSeed && !dissolves && !kenBurns && options.list.empty())
        return "--seed applies only to --effects random, to a dissolve and to --motion ken-burns";
    // Refuses a seed too large for a dissolve (not stored above) when nothing else uses it; unlike
    // the previous check, this one applies with --list too.
    if (command.count("--seed") > 0 && !reveals.randomSeed && !reveals.effectSeed && !kenBurns)
        return "bad value for --seed: '" + text.seed + "'; a dissolve's seed goes from 0 to 2147483647";
    // A title made only of spaces and tabs counts as empty.
    if (command.count("--title") > 0 && options.title.find_first_not_of(" \t") == std::string::npos)
        return "empty value for --title";
    if (command.count("--beats") > 0) {
        if (text.beats.empty())
            return "empty value for --beats";
        // ReadBeatList gives either the times or an error message.
        BeatList list = ReadBeatList(text.beats);
        if (!list.error.empty())
            return list.error;
        options.beats = std::move(list.times);
    }
    if (std::string error = ReadTextLook(command, text, options.text); !error.empty())
        return error;
    if (command.count("--subtitles") > 0 && options.subtitles.empty())
        return "empty value for --subtitles";
    // The sound options may set sync, so the beat and tempo checks come after this call.
    if (std::string error = text.sound->Read(options); !error.empty())
        return error;
    // Beats of one's own are to cut on.
    if (options.beats && options.sync == BeatSync::None)
        options.sync = BeatSync::Beats;
    if (std::string error = ReadBpm(command, text.bpm, options.bpm); !error.empty())
        return error;
    // --bpm is checked against the sync only after own beats have set one: own beats exclude it,
    // and otherwise it needs --sync.
    if (command.count("--bpm") > 0 && options.beats)
        return "--bpm sets the tempo of the beats found in the music: leave it out with --beats";
    if (command.count("--bpm") > 0 && options.sync == BeatSync::None)
        return "--bpm needs --sync: it sets the tempo of the beats the show is cut on";
    if (command.count("--plan") > 0) {
        // CLI11 gives a flag without a value as "true".
        if (text.plan != "true" && text.plan != "json" && text.plan != "text" && text.plan != "sheet")
            return "bad value for --plan: '" + text.plan
                + "'; expected json (the default), text or sheet, as --plan=text";
        // Refused because both the plan and the output would then go to standard output.
        if (options.output.out == "-")
            return "--plan prints the plan on standard output: leave out -o -";
        options.plan = text.plan == "text" ? PlanFormat::Text : text.plan == "sheet" ? PlanFormat::Sheet : PlanFormat::Json;
    }
    if (std::string error = ReadEditor(command, text.editor, options.output, options.plan.has_value(), options.editor);
        !error.empty())
        return error;
    // --sort, --clip-audio and --focus are limited to their listed values, so each test's other
    // branch is the remaining value; for example, --focus none turns off finding focus.
    options.folderOrder = text.sort == "name" ? FolderOrder::Name : FolderOrder::Taken;
    options.clipAudio = text.clipAudio == "mix";
    options.findFocus = text.focus == "auto";
    // An editor project may carry clip sound; any other output that is not video may not.
    if (options.clipAudio && !IsVideo(options.output.kind) && options.output.kind != OutputKind::EditorProject)
        return "--clip-audio mix needs an .mp4 or .webm --out: a GIF, a WebP or PNG frames cannot carry sound";
    // --part comes last: ReadPart needs the output kind, and a part's silence rules out clip
    // sound.
    if (command.count("--part") > 0) {
        if (std::string error = ReadPart(text.part, options.output); !error.empty())
            return error;
        if (options.clipAudio)
            return "--part and --clip-audio mix do not go together: a part is silent, and join adds only the music";
    }
    return {};
}

// Help footer that CLI11 prints after the options; it holds the list-file syntax that the --list
// help points to with "see below".
constexpr const char* SlideshowExamples = R"(
Examples:
  varcanza-render slideshow holiday/*.jpg --audio song.mp3 -o holiday.mp4
  varcanza-render slideshow --list show.txt --hold 2 --transition 0.5 --easing ease-in-out -o show.webm
  varcanza-render slideshow a.jpg b.jpg c.jpg --effects sweep,curtain,from-top-bottom --size 640x360 -o show.gif

  varcanza-render slideshow holiday/ --sort name -o holiday.mp4
  varcanza-render slideshow a.jpg clip.mp4 b.jpg --clip-audio mix --audio song.mp3 -o show.mp4

A list has one picture a line, relative to the list's folder; '#' starts a
comment line; after the name, hold=SECONDS, effect=NAME[,OPTION[=VALUE]...],
motion=KIND, zoom=Z and fit=HOW set that picture's hold, the reveal that
brings it in, how it moves and how it fills the show; focus=X,Y,W,H, the
part of it (in its own pixels) that a crop or a camera move keeps whole;
voice=FILE speaks a sound over the music from its reveal in;
caption-position=, caption-size= and caption-colour= set its caption's look
as --text-* do; caption=TEXT, last, puts the rest of the line on it. With
--sync, hold=8b counts beats.

Titles and captions are wrapped at spaces and never cut: a text too long
for its lines (a title's 4, a caption's 3) is drawn smaller, down to half
its size, and one that fits even so is refused before anything is made.

A folder brings in the pictures and clips in it, in the order they were
taken: EXIF date taken, else the file's modification time, then the name. A
picture is a file Qt's image plugins recognise by its content (or .heic,
.heif, .avif); a clip is named .mp4, .m4v, .mov, .webm or .mkv. Hidden files
are left out; other files are passed over with one note.

A clip plays for its own length (a list line's hold= shortens it), placed as
a picture is; the reveal into it shows its first frame, the one out of it
its last. Cut on the beat, a clip ends on the last beat before its end.

--beats FILE cuts on times of one's own instead of the music's beats: one
time in seconds a line, rising, as `varcanza-render beats` prints them
('#' starts a comment line). It needs no --audio.

--plan prints the show's document (JSON, see docs/show-format.md) on stdout
instead of writing it: every slide with its reveal, focus and caption, the
words, the sound, the beats, and its plan (length, frames, when each slide
comes in and on which beat); `varcanza-render render` renders it again.
--plan=text prints the plan as a table. -o is then not needed (without it,
the show is planned as an MP4).
)";

} // namespace

// --part I/N or auto/N: the I-th of N parts of the show, I from 1; auto takes
// I from a batch system's array index, which counts from 0: Kubernetes'
// JOB_COMPLETION_INDEX (an Indexed Job) or Slurm's SLURM_ARRAY_TASK_ID
// (an array given as 0-(N-1)).
void AddEditorOption(CLI::App& command, std::string& text)
{
    // Limited to shotcut and kdenlive, so the else branch in ReadEditor means Shotcut; the empty
    // description keeps the check's own text out of the help.
    command
        .add_option("--to", text,
                    "write a project for a video editor instead of the show: shotcut (-o show.mlt) or kdenlive "
                    "(-o show.kdenlive), with Varcanza's own reveals as its transitions")
        ->check(CLI::IsMember({"shotcut", "kdenlive"}).description(""))
        ->type_name("EDITOR");
}

// Checks --to against the output kind and sets editor. --to needs a project output, and a project
// output without --to is refused unless a plan is printed instead (planned).
std::string ReadEditor(const CLI::App& command, const std::string& text, const OutputOptions& output, bool planned,
                       std::optional<EditorFlavour>& editor)
{
    if (command.count("--to") > 0) {
        if (output.kind != OutputKind::EditorProject)
            return "--to writes a project for a video editor: give -o a name ending in .mlt (Shotcut) or .kdenlive";
        editor = text == "kdenlive" ? EditorFlavour::Kdenlive : EditorFlavour::Shotcut;
    } else if (output.kind == OutputKind::EditorProject && !planned) {
        return "--out '" + output.out + "' is a project for a video editor: say which with --to shotcut or --to kdenlive";
    }
    return {};
}

std::string ReadPart(const std::string& text, OutputOptions& output)
{
    const auto slash = text.find('/');
    std::int32_t index = 0, count = 0;
    // Text before the slash, or empty when there is none; text without a slash fails the test
    // below before this is used.
    const std::string given = slash == std::string::npos ? std::string() : text.substr(0, slash);
    if (slash == std::string::npos || !ParseInteger(text.substr(slash + 1), count) || count < 1 || count > 10'000
        || (given != "auto" && !ParseInteger(given, index)))
        return "bad value for --part: '" + text + "'; expected I/N, the I-th of N parts (from 1/N to N/N), or auto/N";
    if (given == "auto") {
        const char* names[] = {"JOB_COMPLETION_INDEX", "SLURM_ARRAY_TASK_ID"};
        const char* name = nullptr;
        const char* value = nullptr;
        for (const char* candidate : names) {
            // JOB_COMPLETION_INDEX is tried first, and a variable set to an empty string is passed
            // over.
            if (const char* set = std::getenv(candidate); set != nullptr && *set != '\0') {
                name = candidate;
                value = set;
                break;
            }
        }
        if (value == nullptr)
            return "--part auto/" + std::to_string(count)
                + " takes the part from JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) or SLURM_ARRAY_TASK_ID "
                  "(a Slurm array), and neither is set";
        std::int32_t zeroBased = -1;
        if (!ParseInteger(value, zeroBased) || zeroBased < 0 || zeroBased >= count)
            return "--part auto/" + std::to_string(count) + ": " + name + " is '" + value + "', expected 0 to "
                + std::to_string(count - 1);
        // Turns the index that counts from 0 into I, which counts from 1.
        index = zeroBased + 1;
    }
    if (index < 1 || index > count)
        return "bad value for --part: '" + text + "'; I goes from 1 to N";
    // Only video files or PNG frames can be joined, so standard output and animations are refused.
    if (output.out == "-" || !(IsVideo(output.kind) || output.kind == OutputKind::PngFrames))
        return "--part needs an .mp4 or .webm file or PNG frames as --out: an animation cannot be joined";
    output.part = OutputOptions::Part{index, count};
    return {};
}

// Splits text into effects with their options and parses each one into effects, which is cleared
// first. An item that names a known effect starts a new effect, and any other item is an option of
// the effect before it; the first item starts one either way, so ParseEffect reports an unknown
// name. With sweep,X=1,curtain, where X=1 names no effect, the parts are 'sweep,X=1' and
// 'curtain'. Empty text, and a leading, trailing or doubled comma, are refused. After an error in
// the second loop, effects keeps the effects parsed before it.
std::string ParseEffectList(std::string_view text, std::vector<EffectSettings>& effects, std::optional<std::int32_t> seed)
{
    effects.clear();
    // Each effect's part of the text: its name and the options that follow it.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Uses <= so the text after the last comma is read too; a trailing comma therefore yields an
    // empty item.
    while (start <= text.size()) {
        // With no comma left, the item runs to the end and start moves past it, which ends the
        // loop.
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
        // Hands the command's seed to each effect through SeedUnlessGiven.
        SeedUnlessGiven(parsed, seed);
        effects.push_back(*parsed.settings);
    }
    return {};
}

// Registers the slideshow options and returns the finish step. Values go into a shared
// SlideshowOptions and SlideshowText, which the returned lambda keeps alive and copies each time
// it runs.
FinishCommand AddSlideshowCommand(CLI::App& program)
{
    auto options = std::make_shared<SlideshowOptions>();
    auto text = std::make_shared<SlideshowText>();
    CLI::App* show = program.add_subcommand(
        "slideshow", "write pictures in turn, a reveal between each two, as a video (with sound), a WebP, a GIF or PNG frames");
    show->add_option("PICTURE", options->pictures, "the pictures, clips and folders, in order")->type_name("");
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
    AddMotionOptions(*show, text->motion, "each picture");
    show->add_option("--title", options->title, "a title over the first picture")->type_name("TEXT");
    show->add_option("--font", options->font, "the title's and captions' font family (default: the system's sans-serif)")
        ->type_name("FAMILY");
    show->add_option("--text-position", text->textPosition,
                     "where captions go: top, middle or bottom (the default; subtitles then go to the top)")
        ->check(CLI::IsMember({"top", "middle", "bottom"}).description(""))
        ->type_name("WHERE");
    show->add_option("--text-size", text->textSize,
                     "the captions' letters as a share of the frame's short side (default 0.05; a title's are 9/5 of it); "
                     "a text too long for its lines is made smaller, down to half")
        ->type_name("S");
    show->add_option("--text-colour", text->textColour, "the letters' colour, such as gold or #ffd700 (default white)")
        ->type_name("COLOUR");
    show->add_option("--subtitles", options->subtitles,
                     "a SubRip (.srt) or WebVTT (.vtt) file: each cue drawn on the frames from its start to its end, "
                     "and in an .mp4 or .webm also a subtitle track that players can hide")
        ->type_name("FILE");
    show->add_option("--easing", text->easing,
                     "how each reveal's steps spread over its time: linear (the default), ease-in, ease-out or ease-in-out")
        ->check(CLI::IsMember(std::vector<std::string>(EasingNames.begin(), EasingNames.end())).description(""))
        ->type_name("CURVE");
    AddSoftnessOption(*show, text->softness);
    // Owned by text, so the storage for the sound options lives as long as the finish step;
    // ReadSlideshowOptions reads it.
    text->sound = std::make_unique<SoundArguments>(*show);
    show->add_option("--sort", text->sort,
                     "a folder's pictures as taken (the default) or by name, in natural order: img2 before img10")
        ->check(CLI::IsMember({"taken", "name"}).description(""))
        ->type_name("ORDER");
    show->add_flag("--recursive", options->recursive, "a folder's sub-folders too");
    show->add_option("--clip-audio", text->clipAudio,
                     "a clip's own sound: none (the default) or mix, heard under the music in an .mp4 or .webm")
        ->check(CLI::IsMember({"none", "mix"}).description(""))
        ->type_name("HOW");
    show->add_option("--focus", text->focus,
                     "what a cover or a camera move keeps whole: auto (the default), each picture's faces, else "
                     "its most salient region; or none, its middle")
        ->check(CLI::IsMember({"auto", "none"}).description(""))
        ->type_name("HOW");
    show->add_option("--part", text->part,
                     "write only the I-th of N parts of the show (from 1), silent, for varcanza-render join; auto/N "
                     "takes I from JOB_COMPLETION_INDEX or SLURM_ARRAY_TASK_ID (from 0)")
        ->type_name("I/N");
    show->add_flag("--skip-bad", options->skipBad,
                   "leave out a picture that cannot be read, with a note, instead of stopping");
    AddBpmOption(*show, text->bpm);
    show->add_option("--beats", text->beats,
                     "cut on the times in FILE (seconds, one a line, as `beats` prints them) instead of the music's "
                     "beats; --sync beats unless --sync says bars")
        ->type_name("FILE");
    AddEditorOption(*show, text->editor);
    show->add_flag("--plan", text->plan,
                   "print the show's plan on stdout instead of writing it: JSON, a table with --plan=text, or with "
                   "--plan=sheet -o NAME.png a storyboard picture");
    // Unlike render, which keeps the document's size, the size here defaults to 1920x1080.
    auto output = std::make_shared<OutputArguments>(*show, "the show's size (default 1920x1080)", "1920x1080", "auto");
    // A plan writes no output.
    show->get_option("--out")->required(false);
    show->footer(SlideshowExamples);
    ListOwnLines(*show);

    return [show, output, options, text](Command& command) {
        // Works on a copy, so the bound options stay as parsed.
        SlideshowOptions read = *options;
        // A storyboard's -o is its picture, not the show's output.
        if (show->count("--plan") > 0 && text->plan == "sheet") {
            if (show->count("--out") == 0)
                return std::string("--plan=sheet draws the show's storyboard: give -o NAME.png");
            // The name is saved before --out is cleared below.
            read.sheet = show->get_option("--out")->as<std::string>();
            if (!QString::fromStdString(read.sheet).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
                return "--plan=sheet draws a PNG picture: give -o NAME.png, not '" + read.sheet + "'";
            // Once --out is cleared, its count is 0 in what follows, so the show is planned as one
            // with no -o, which is an MP4.
            show->get_option("--out")->clear();
        }
        const bool given = show->count("--out") > 0;
        if (!given && show->count("--plan") == 0)
            return std::string("--out is required");
        // Read before ReadSlideshowOptions, whose checks depend on the output kind.
        if (std::string error = output->Read(read.output); !error.empty())
            return error;
        // A plan without an output is a video's.
        if (!given)
            read.output.kind = OutputKind::Mp4;
        if (std::string error = ReadSlideshowOptions(*show, *text, read); !error.empty())
            return error;
        command = std::move(read);
        return std::string();
    };
}

} // namespace varcanza::render
