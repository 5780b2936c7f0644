/*
 * Declares the sound options on a subcommand and, after a parse, checks them and copies them into
 * a SlideshowOptions. The constructor binds each option to a text, list or flag member; Read then
 * resets options.sound and fills it from the tracks, the three times, the voices (split by
 * ReadVoice), --duck, the flags, --sync and --loudness, before it checks the options against each
 * other and against the output's kind. Read needs the parse done and options.output.kind already
 * set, and it returns the first error it finds, leaving `options` partly filled.
 */
#include "sound_arguments.h"

#include "subcommands.h"

#include "quoted_value.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace varcanza::render {

namespace {

// A day in seconds: the upper bound, inclusive, for --audio-start, --fade-in, --fade-out and a
// voice's start.
constexpr double MaxSoundSeconds = 86'400.0;
constexpr double MaxDuckDb = 60.0;
// The loudness --loudness may ask for, in LUFS.
constexpr double MinLoudness = -70;
constexpr double MaxLoudness = -5;

// The error_code overload does not throw, so a path whose check fails counts as missing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

// "FILE" or "FILE@SECONDS" into `voice`, or what is wrong. A file whose name
// has a '@' is taken whole when it exists; else what follows the last '@' is
// the start, and a bad one is named (unless it is plainly part of a name
// whose file is missing, which the mix names then).
std::string ReadVoice(const std::string& text, VoiceSettings& voice)
{
    // Set before any return, so each early return leaves the whole text as the file, starting at
    // 0.
    voice = {text, 0};
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0 || Exists(text))
        return {};
    const std::string start = text.substr(at + 1);
    double seconds = 0;
    if (ParseNumber(start, seconds) && seconds >= 0 && seconds <= MaxSoundSeconds) {
        voice = {text.substr(0, at), seconds};
        return {};
    }
    const bool timeLike = start.empty() || std::string_view("0123456789+-.").find(start.front()) != std::string_view::npos;
    if (!timeLike && !Exists(text.substr(0, at)))
        return {};
    return "bad start time for --voice '" + QuotedValue(text) + "': '" + QuotedValue(start)
        + "'; expected seconds into the show from 0 to 86400, such as 2.5";
}

} // namespace

// Times, --sync, --duck and --loudness are bound as text, so that Read can word a bad value in its
// own terms.
SoundArguments::SoundArguments(CLI::App& command) : command_(command)
{
    // TakeAll keeps each --audio in the order given, which is the order the files play in.
    command.add_option("--audio", tracks_,
                       "a sound file (MP3, Ogg, FLAC, WAV, M4A) for an .mp4 or .webm: it starts with the show and fades "
                       "out at its end; give --audio again for files that play in turn, crossfaded")
        ->type_name("FILE")
        ->expected(1)
        ->allow_extra_args(false) // one file a time: the pictures after it are not sound
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--audio-start", start_, "seconds into the first sound file where the music starts (default 0)")
        ->type_name("SECONDS");
    command.add_option("--fade-in", fadeIn_, "seconds over which the music rises at the show's start (default 0)")
        ->type_name("SECONDS");
    command.add_option("--fade-out", fadeOut_,
                       "seconds over which the music falls at the show's end, and at its own end when it ends first "
                       "(default 1)")
        ->type_name("SECONDS");
    command.add_flag("--audio-loop", loop_, "play music shorter than the show again, crossfaded at the seam");
    command.add_flag("--fit-to-audio", fit_, "stretch the holds so that the show lasts as long as the music");
    command.add_flag("--fit-to-music", fitMusic_,
                     "end the show with the music's last sound, the last picture coming in on its last phrase and "
                     "the others on its bars (or beats, with --sync beats)");
    command.add_flag("--loop-pictures", loopPictures_,
                     "with --fit-to-music, show the pictures again in turn for as many as the music has room for");
    // The empty description keeps CLI11's list of allowed values out of the help line.
    command.add_option("--sync", sync_,
                       "start every reveal on the music's beats, on the first beat of each bar, or on bars with a "
                       "new picture on each phrase; holds are rounded to them, and a list's hold=8b counts beats")
        ->check(CLI::IsMember({"beats", "bars", "phrases"}).description(""))
        ->type_name("beats|bars|phrases");
    command.add_option("--loudness", loudness_,
                       "the loudness the show's sound is brought to, in LUFS (EBU R128; default -14), its true peak "
                       "kept under -1 dBTP, each song first matched to the others; off: as the files are")
        ->type_name("LUFS|off");
    command.add_option("--voice", voices_,
                       "a sound spoken over the music (or alone), from SECONDS into the show (default 0), the music "
                       "lowered under it; give --voice again for more; it must end within the show")
        ->type_name("FILE[@SECONDS]")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_option("--duck", duck_, "decibels the music is lowered by while a voice is heard (default 12; 0: not at all)")
        ->type_name("DB");
}

std::string SoundArguments::Read(SlideshowOptions& options) const
{
    SoundSettings& sound = options.sound;
    // Starts from defaults, so nothing from an earlier Read carries over.
    sound = SoundSettings{};
    for (const std::string& track : tracks_) {
        if (track.empty())
            return "empty value for --audio";
    }
    sound.tracks = tracks_;
    // An option that was not given keeps its default. The range is checked before the need for
    // --audio, so "--fade-in -1" without --audio reports the bad value, while "--fade-in 2"
    // without --audio reports "--fade-in needs --audio".
    const auto seconds = [&](const char* option, const std::string& text, double& value) -> std::string {
        if (command_.count(option) == 0)
            return {};
        if (!ParseNumber(text, value) || value < 0 || value > MaxSoundSeconds)
            return std::string("bad value for ") + option + ": '" + text
                + "'; expected seconds from 0 to 86400, such as 2.5";
        if (sound.Empty())
            return std::string(option) + " needs --audio";
        return {};
    };
    // Pairs each option's name with its text member and its field; the first error stops the loop.
    for (const auto& [option, text, value] : {std::tuple{"--audio-start", &start_, &sound.start},
                                              std::tuple{"--fade-in", &fadeIn_, &sound.fadeIn},
                                              std::tuple{"--fade-out", &fadeOut_, &sound.fadeOut}}) {
        if (std::string error = seconds(option, *text, *value); !error.empty())
            return error;
    }
    for (const std::string& voice : voices_) {
        // A voice beginning with '@', such as "@3", names no file.
        if (voice.empty() || voice.front() == '@')
            return "empty value for --voice";
        VoiceSettings read;
        if (std::string error = ReadVoice(voice, read); !error.empty())
            return error;
        sound.voices.push_back(read);
    }
    if (command_.count("--duck") > 0) {
        if (!ParseNumber(duck_, sound.duckDb) || sound.duckDb < 0 || sound.duckDb > MaxDuckDb)
            return "bad value for --duck: '" + duck_ + "'; expected decibels from 0 to 60, such as 12";
        // A list can give voices of its own, so --duck is also accepted when options.list is not
        // empty.
        if (sound.voices.empty() && options.list.empty())
            return "--duck needs --voice (or a list's voice=): it lowers the music under a voice";
    }
    // An editor project may carry voices, just as an .mp4 or .webm may.
    if (!sound.voices.empty() && !IsVideo(options.output.kind) && options.output.kind != OutputKind::EditorProject)
        return "--voice needs an .mp4 or .webm --out: a GIF, a WebP or PNG frames cannot carry sound";
    sound.loop = loop_;
    options.fitToAudio = fit_;
    // An empty sync_ (no --sync) gives None; IsMember has already ruled out any other text.
    options.sync = sync_ == "beats"   ? BeatSync::Beats
                 : sync_ == "bars"    ? BeatSync::Bars
                 : sync_ == "phrases" ? BeatSync::Phrases
                                      : BeatSync::None;
    options.fitToMusic = fitMusic_;
    options.loopPictures = loopPictures_;
    // "off" removes the loudness target; any other text is parsed straight into the optional's
    // value and must lie between -70 and -5.
    if (command_.count("--loudness") > 0) {
        if (loudness_ == "off")
            sound.loudness.reset();
        else if (!ParseNumber(loudness_, *sound.loudness) || *sound.loudness < MinLoudness || *sound.loudness > MaxLoudness)
            return "bad value for --loudness: '" + loudness_ + "'; expected LUFS from -70 to -5, such as -14, or off";
    }
    if (fitMusic_ && sound.Empty())
        return "--fit-to-music needs --audio";
    // fit_ is tested first, so with all three flags the message names --fit-to-audio.
    if (fitMusic_ && (fit_ || loop_))
        return std::string("--fit-to-music and ") + (fit_ ? "--fit-to-audio" : "--audio-loop")
            + " do not go together: the show already ends with the music";
    if (loopPictures_ && !fitMusic_)
        return "--loop-pictures needs --fit-to-music: the music says how many pictures there are room for";
    // Checked after the --fit-to-music rules, so their messages come first when several rules
    // fail.
    if (!sound.Empty() && !IsVideo(options.output.kind) && options.output.kind != OutputKind::EditorProject)
        return "--audio needs an .mp4 or .webm --out: a GIF, a WebP or PNG frames cannot carry sound";
    if (sound.Empty() && loop_)
        return "--audio-loop needs --audio";
    // A show may be fitted to its voices alone.
    if (sound.Empty() && fit_ && sound.voices.empty())
        return "--fit-to-audio needs --audio or --voice: the show is fitted to the sound";
    // A --beats file supplies beats without any music, so --sync is accepted with it.
    if (sound.Empty() && options.sync != BeatSync::None && !options.beats)
        return "--sync needs --audio: the beats are the music's (or --beats FILE's)";
    if (loop_ && fit_)
        return "--audio-loop and --fit-to-audio do not go together: a show fitted to the sound never runs past it";
    return {};
}

} // namespace varcanza::render
