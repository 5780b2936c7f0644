/*
 * Reads and writes show documents as JSON, using nlohmann's ordered_json so that keys keep the
 * order they were written in. ReadShowDocument parses the text and then reads the top-level object
 * one section at a time: version, output, slides, reveals, words, sound, timing and plan. Each
 * reader wraps its object in Members, which records every key it was asked for, so that Finish can
 * reject any key left over. The first problem is thrown as BadDocument with a dotted path and
 * caught once at the top, where it becomes the read's error. WriteJson goes the other way, and
 * three public functions dump its result pretty, on one line, or canonically without the plan.
 */
#include "document.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <stdexcept>

namespace varcanza {

namespace {

using Json = nlohmann::ordered_json;

// The first thing wrong with a document, already worded.
struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value as a message quotes it: JSON, cut short past 40 characters.
std::string Quoted(const Json& value)
{
    // Dumped compact, on one line. The replace handler turns invalid UTF-8 in a string into the
    // replacement character, so quoting a bad value cannot itself throw.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A long value keeps 37 characters plus "...", which is exactly 40 characters; text of up to
    // 40 characters is quoted whole.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Never returns, so every reader's lines after a failed check run only for a good value. For
// example, it builds a message such as `output.fps: expected frames a second from 1 to 240, ...,
// got "abc"`.
[[noreturn]] void Bad(const std::string& path, const std::string& expected, const Json& value)
{
    throw BadDocument(path + ": expected " + expected + ", got " + Quoted(value));
}

// An object's members, each read once by name; what is left over is an unknown key.
class Members {
public:
    // The class keeps a reference to `object`, so a Members must not outlive the JSON it reads. A
    // non-object fails at once, and an empty path is named "the document" in the message.
    Members(const Json& object, std::string path) : object_(object), path_(std::move(path))
    {
        if (!object_.is_object())
            Bad(path_.empty() ? "the document" : path_, "an object", object_);
    }
    // Joins with a dot only below the top: key "version" at the top stays "version", and key
    // "look" under "slides[0]" becomes "slides[0].look".
    std::string PathOf(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    // The member, if present and not null.
    const Json* Get(const std::string& key)
    {
        // The key counts as seen even when it is absent or null, so a null member is both a known
        // key and "not given" to the caller.
        seen_.insert(key);
        const auto found = object_.find(key);
        return found == object_.end() || found->is_null() ? nullptr : &*found;
    }
    // Unlike Get, this is true for a member that is present but null, and it does not mark the key
    // as seen.
    bool Has(const std::string& key) const { return object_.contains(key); }
    // Must run after every Get for this object. Any key that was never asked for is reported, and
    // only the first one in the object's order.
    void Finish() const
    {
        // Only keys that are present are walked, so a key asked for but absent does no harm here.
        for (const auto& [key, value] : object_.items()) {
            if (!seen_.contains(key))
                throw BadDocument(PathOf(key) + ": unknown key (see docs/show-format.md)");
        }
    }

private:
    const Json& object_;
    std::string path_;
    std::set<std::string> seen_;
};

// Accepts integers and floats alike and checks that the value is finite. The range is inclusive at
// both ends, so the low and high bounds are themselves allowed.
double Number(const Json& value, const std::string& path, double low, double high, const std::string& expected)
{
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < low || value.get<double>() > high)
        Bad(path, expected, value);
    return value.get<double>();
}

std::int64_t Whole(const Json& value, const std::string& path, std::int64_t low, std::int64_t high,
                   const std::string& expected)
{
    // Only a JSON integer passes: 3 is accepted, but 3.0 (a float to the parser) is rejected even
    // when in range.
    if (!value.is_number_integer() || value.get<std::int64_t>() < low || value.get<std::int64_t>() > high)
        Bad(path, expected, value);
    return value.get<std::int64_t>();
}

std::string Text(const Json& value, const std::string& path, const std::string& expected = "a string")
{
    if (!value.is_string())
        Bad(path, expected, value);
    return value.get<std::string>();
}

bool Flag(const Json& value, const std::string& path)
{
    if (!value.is_boolean())
        Bad(path, "true or false", value);
    return value.get<bool>();
}

// Calls `read` only for a member that is present and not null, with the member's full path. An
// absent or null key leaves the target at its default.
template <typename Read>
void Optional(Members& members, const std::string& key, Read read)
{
    if (const Json* value = members.Get(key))
        read(*value, members.PathOf(key));
}

EffectSettings ReadEffect(const Json& value, const std::string& path)
{
    const std::string text = Text(value, path, "an effect such as \"sweep,by-columns\"");
    // ParseEffect's own wording is kept and placed after the path, so the message reads
    // "slides[2].effect: <its error>".
    ParsedEffect parsed = ParseEffect(text);
    if (!parsed.settings)
        throw BadDocument(path + ": " + parsed.error);
    return *parsed.settings;
}

// All three keys are optional and unset ones stay empty. Position must be one of three words;
// colour is taken as any string, with no check of the name here.
TextLook ReadLook(const Json& value, const std::string& path)
{
    Members members(value, path);
    TextLook look;
    Optional(members, "position", [&](const Json& v, const std::string& p) {
        const std::string position = Text(v, p, "\"top\", \"middle\" or \"bottom\"");
        if (position != "top" && position != "middle" && position != "bottom")
            Bad(p, "\"top\", \"middle\" or \"bottom\"", v);
        look.position = position;
    });
    Optional(members, "size", [&](const Json& v, const std::string& p) {
        // Number allows 0 through 0.5 inclusive, and the check below rejects 0 itself, so the
        // accepted range is above 0 up to 0.5. For example, 0.06 passes and 0 fails.
        look.size = Number(v, p, 0, 0.5, "a share of the frame's short side above 0 and at most 0.5, such as 0.06");
        if (*look.size <= 0)
            Bad(p, "a share of the frame's short side above 0 and at most 0.5, such as 0.06", v);
    });
    Optional(members, "colour", [&](const Json& v, const std::string& p) {
        look.colour = Text(v, p, "a colour name such as gold, or \"#rrggbb\"");
    });
    members.Finish();
    return look;
}

// Every key is written, with null for an unset one, so a written look always shows all three keys.
Json WriteLook(const TextLook& look)
{
    Json json = Json::object();
    json["position"] = look.position ? Json(*look.position) : Json(nullptr);
    json["size"] = look.size ? Json(*look.size) : Json(nullptr);
    json["colour"] = look.colour ? Json(*look.colour) : Json(nullptr);
    return json;
}

// Each of the four numbers must lie in 0 to 1e6 and is reported with its index, such as
// "focus[2]". X and Y may be 0, but width and height must be above 0.
RectF ReadBox(const Json& value, const std::string& path)
{
    const std::string expected = "null or [X, Y, W, H] in the picture's pixels";
    if (!value.is_array() || value.size() != 4)
        Bad(path, expected, value);
    double box[4];
    for (std::size_t i = 0; i < 4; ++i)
        box[i] = Number(value[i], path + "[" + std::to_string(i) + "]", 0, 1e6, "a number of pixels from 0");
    if (box[2] <= 0 || box[3] <= 0)
        Bad(path, "a box of a width and height above 0", value);
    return {box[0], box[1], box[2], box[3]};
}

FrameRate ReadFps(const Json& value, const std::string& path)
{
    const std::string expected = "frames a second from 1 to 240, such as 30 or \"30000/1001\"";
    // Read as --fps reads it, so that a rate is one fraction in lowest terms
    // however it is written: 29.97 is 30000/1001, "60/2" is 30.
    if (!value.is_string() && !value.is_number())
        Bad(path, expected, value);
    // A number is handed over as its JSON text, so ParseFrameRate reads 29.97 as "29.97", just as
    // it would on the command line.
    const std::optional<FrameRate> rate = ParseFrameRate(value.is_string() ? value.get<std::string>() : value.dump());
    // Checked as num > 240 * den so that no division is needed. For example, 30000/1001 passes
    // because 30000 is not more than 240240.
    if (!rate || rate->num > 240 * rate->den)
        Bad(path, expected, value);
    return *rate;
}

// A whole rate is written as a plain number (30), and any other rate as its fraction text, which
// ReadFps reads back.
Json WriteFps(const FrameRate& fps)
{
    if (fps.den == 1)
        return fps.num;
    return fps.Text();
}

// Each voice needs a non-empty file name; its start is optional, in seconds.
std::vector<DocumentVoice> ReadVoices(const Json& value, const std::string& path)
{
    if (!value.is_array())
        Bad(path, "a list of voices", value);
    std::vector<DocumentVoice> voices;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = path + "[" + std::to_string(i) + "]";
        Members members(value[i], at);
        DocumentVoice voice;
        const Json* file = members.Get("file");
        // A null file is reported as missing, because Get returns nullptr for null as well as for
        // an absent key.
        if (file == nullptr)
            throw BadDocument(at + ".file: missing: name the voice's sound file");
        voice.file = Text(*file, members.PathOf("file"), "a file name");
        if (voice.file.empty())
            Bad(members.PathOf("file"), "a file name", *file);
        Optional(members, "start", [&](const Json& v, const std::string& p) {
            voice.start = Number(v, p, 0, MaxDocumentSeconds, "seconds from 0 to 86400");
        });
        members.Finish();
        voices.push_back(std::move(voice));
    }
    return voices;
}

Json WriteVoices(const std::vector<DocumentVoice>& voices)
{
    Json json = Json::array();
    for (const DocumentVoice& voice : voices)
        json.push_back({{"file", voice.file}, {"start", voice.start}});
    return json;
}

// Only source is required. The other keys set optional fields, and the beat-hold rule for clips is
// checked once all keys have been read.
DocumentSlide ReadSlide(const Json& value, const std::string& path)
{
    Members members(value, path);
    DocumentSlide slide;
    const Json* source = members.Get("source");
    if (source == nullptr)
        throw BadDocument(path + ".source: missing: name the slide's picture or clip");
    slide.source = Text(*source, members.PathOf("source"), "a file name");
    if (slide.source.empty())
        Bad(members.PathOf("source"), "a file name", *source);
    Optional(members, "kind", [&](const Json& v, const std::string& p) {
        const std::string kind = Text(v, p, "\"picture\" or \"clip\"");
        if (kind != "picture" && kind != "clip")
            Bad(p, "\"picture\" or \"clip\"", v);
        slide.clip = kind == "clip";
    });
    Optional(members, "hold", [&](const Json& v, const std::string& p) {
        const std::string expected = "seconds or \"8b\"";
        // A number is a hold in seconds; a string is a hold counted in beats.
        if (v.is_number()) {
            slide.hold = Number(v, p, 0, MaxDocumentSeconds, "seconds from 0 to 86400, or \"8b\"");
            return;
        }
        if (!v.is_string())
            Bad(p, expected, v);
        const std::string text = v.get<std::string>();
        // The string must be at least 2 characters and end in 'b', and its first non-digit must be
        // that final 'b'. It may be at most 6 characters, so at most 5 digits and no overflow in
        // stoi, and the count must be at least 1. So "8b" passes, while "0b", "b", "8.5b", "8b8b"
        // and "123456b" fail.
        if (text.size() < 2 || text.back() != 'b' || text.find_first_not_of("0123456789") != text.size() - 1
            || text.size() > 6 || std::stoi(text) < 1)
            Bad(p, expected, v);
        // The beat count is stored in the same field as seconds; holdInBeats records which unit it
        // is in.
        slide.hold = std::stoi(text);
        slide.holdInBeats = true;
    });
    Optional(members, "effect", [&](const Json& v, const std::string& p) { slide.effect = ReadEffect(v, p); });
    Optional(members, "motion", [&](const Json& v, const std::string& p) {
        const auto kind = MotionKindNamed(Text(v, p, "a motion such as \"ken-burns\""));
        if (!kind)
            Bad(p, "none, ken-burns, zoom-in, zoom-out or pan", v);
        slide.motion = kind;
    });
    Optional(members, "zoom", [&](const Json& v, const std::string& p) {
        slide.zoom = Number(v, p, 1, MaxZoom, "a zoom from 1 to " + std::to_string(static_cast<int>(MaxZoom)));
    });
    Optional(members, "fit", [&](const Json& v, const std::string& p) {
        const auto fit = FitNamed(Text(v, p, "a fit such as \"cover\""));
        // A slide may not name Fit::None, even though FitNamed knows a name for it.
        if (!fit || *fit == Fit::None)
            Bad(p, "auto, cover, contain or blur", v);
        slide.fit = fit;
    });
    // Here null means something. A focus given as null sets focusSet with no box, which is not the
    // same as leaving the key out. Has must come first because Get returns nullptr for null.
    if (members.Has("focus")) {
        slide.focusSet = true;
        if (const Json* focus = members.Get("focus"))
            slide.focus = ReadBox(*focus, members.PathOf("focus"));
    }
    // focusKind is read whatever focus holds, but it is written back only when a focus box is set.
    Optional(members, "focusKind", [&](const Json& v, const std::string& p) {
        const std::string kind = Text(v, p, "\"faces\", \"salient\" or \"given\"");
        if (kind != "faces" && kind != "salient" && kind != "given")
            Bad(p, "\"faces\", \"salient\" or \"given\"", v);
        slide.focusKind = kind;
    });
    Optional(members, "caption", [&](const Json& v, const std::string& p) { slide.caption = Text(v, p); });
    Optional(members, "look", [&](const Json& v, const std::string& p) { slide.look = ReadLook(v, p); });
    Optional(members, "voice", [&](const Json& v, const std::string& p) { slide.voice = Text(v, p, "a file name"); });
    members.Finish();
    // Checked after Finish, so an unknown key in the same slide is reported before this rule. The
    // message rebuilds the "Nb" form, for example "8b".
    if (slide.holdInBeats && slide.clip)
        throw BadDocument(path + ".hold: a clip's hold is in seconds, got \"" + std::to_string(static_cast<int>(*slide.hold))
                          + "b\"");
    return slide;
}

Json WriteSlide(const DocumentSlide& slide)
{
    Json json = Json::object();
    json["source"] = slide.source;
    json["kind"] = slide.clip ? "clip" : "picture";
    // A hold is written in one of three forms: null when unset, "Nb" for beats, or a number of
    // seconds. These mirror what ReadSlide accepts.
    if (!slide.hold)
        json["hold"] = nullptr;
    else if (slide.holdInBeats)
        json["hold"] = std::to_string(static_cast<int>(*slide.hold)) + "b";
    else
        json["hold"] = *slide.hold;
    json["effect"] = slide.effect ? Json(EffectText(*slide.effect)) : Json(nullptr);
    json["motion"] = slide.motion ? Json(std::string(NameOf(*slide.motion))) : Json(nullptr);
    json["zoom"] = slide.zoom ? Json(*slide.zoom) : Json(nullptr);
    json["fit"] = slide.fit ? Json(std::string(NameOf(*slide.fit))) : Json(nullptr);
    // focus is written only when it was set, so on a round trip an absent key stays absent and a
    // null stays null.
    if (slide.focusSet)
        json["focus"] = slide.focus ? Json{slide.focus->x, slide.focus->y, slide.focus->width, slide.focus->height}
                                    : Json(nullptr);
    // focusKind is written only beside a real box, so a null focus drops any kind it had.
    if (slide.focusSet && slide.focus && !slide.focusKind.empty())
        json["focusKind"] = slide.focusKind;
    json["caption"] = slide.caption;
    json["look"] = WriteLook(slide.look);
    json["voice"] = slide.voice;
    return json;
}

// The caller has already checked that `value` is an array. Each cue needs start, end and non-blank
// text.
std::vector<DocumentCue> ReadCues(const Json& value, const std::string& path)
{
    std::vector<DocumentCue> cues;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = path + "[" + std::to_string(i) + "]";
        Members members(value[i], at);
        const auto time = [&](const std::string& key) {
            const Json* v = members.Get(key);
            if (v == nullptr)
                throw BadDocument(members.PathOf(key) + ": missing: give the cue's " + key + " in seconds");
            // Times are kept as whole milliseconds. For example, 1.5 becomes 1500.
            return std::llround(Number(*v, members.PathOf(key), 0, MaxDocumentSeconds, "seconds from 0 to 86400") * 1000);
        };
        DocumentCue cue;
        cue.startMs = time("start");
        cue.endMs = time("end");
        // The comparison is made after rounding. A start of 1.0 and an end of 1.0004 both become
        // 1000, so the cue is rejected as ending no later than it starts.
        if (cue.endMs <= cue.startMs)
            Bad(members.PathOf("end"), "a time after the cue's start", value[i]["end"]);
        const Json* text = members.Get("text");
        if (text == nullptr)
            throw BadDocument(members.PathOf("text") + ": missing: give the cue's words");
        cue.text = Text(*text, members.PathOf("text"));
        // Text made only of spaces, newlines and tabs counts as no words.
        if (cue.text.find_first_not_of(" \n\t") == std::string::npos)
            Bad(members.PathOf("text"), "the cue's words", *text);
        members.Finish();
        cues.push_back(std::move(cue));
    }
    return cues;
}

// Every key is optional, and one left out keeps output's existing value.
void ReadOutput(const Json& value, ShowDocument::Output& output)
{
    Members members(value, "output");
    Optional(members, "size", [&](const Json& v, const std::string& p) {
        const std::string expected = "[WIDTH, HEIGHT] from 1 to 16384";
        if (!v.is_array() || v.size() != 2)
            Bad(p, expected, v);
        // Width and height must both be JSON integers from 1 to 16384, and each is reported with
        // its index.
        output.width = static_cast<std::int32_t>(Whole(v[0], p + "[0]", 1, 16384, "a width from 1 to 16384"));
        output.height = static_cast<std::int32_t>(Whole(v[1], p + "[1]", 1, 16384, "a height from 1 to 16384"));
    });
    Optional(members, "fps", [&](const Json& v, const std::string& p) { output.fps = ReadFps(v, p); });
    Optional(members, "background", [&](const Json& v, const std::string& p) { output.background = Text(v, p); });
    Optional(members, "fit", [&](const Json& v, const std::string& p) {
        const auto fit = FitNamed(Text(v, p, "a fit such as \"cover\""));
        if (!fit || *fit == Fit::None)
            Bad(p, "auto, cover, contain or blur", v);
        output.fit = *fit;
    });
    Optional(members, "softness", [&](const Json& v, const std::string& p) {
        output.softness = Number(v, p, 0, 1, "a share of each reveal from 0 to 1");
    });
    Optional(members, "motion", [&](const Json& v, const std::string& p) {
        const auto kind = MotionKindNamed(Text(v, p, "a motion such as \"ken-burns\""));
        if (!kind)
            Bad(p, "none, ken-burns, zoom-in, zoom-out or pan", v);
        output.motion = *kind;
    });
    Optional(members, "zoom", [&](const Json& v, const std::string& p) {
        output.zoom = Number(v, p, 1, MaxZoom, "a zoom from 1 to " + std::to_string(static_cast<int>(MaxZoom)));
    });
    Optional(members, "seed", [&](const Json& v, const std::string& p) {
        // Only a non-negative integer passes, so -1 and 1.0 are rejected. The full unsigned 64-bit
        // range is kept.
        if (!v.is_number_unsigned())
            Bad(p, "a whole number from 0", v);
        output.seed = v.get<std::uint64_t>();
    });
    Optional(members, "focus", [&](const Json& v, const std::string& p) {
        const std::string focus = Text(v, p, "\"auto\" or \"none\"");
        if (focus != "auto" && focus != "none")
            Bad(p, "\"auto\" or \"none\"", v);
        // The string is stored as a flag: "auto" becomes true and "none" becomes false.
        output.findFocus = focus == "auto";
    });
    Optional(members, "crf", [&](const Json& v, const std::string& p) {
        output.crf = static_cast<int>(Whole(v, p, 0, 63, "a whole number from 0 to 63 (x264 up to 51)"));
    });
    Optional(members, "preset", [&](const Json& v, const std::string& p) { output.preset = Text(v, p); });
    Optional(members, "quality", [&](const Json& v, const std::string& p) {
        output.quality = static_cast<int>(Whole(v, p, 0, 100, "a whole number from 0 to 100"));
    });
    Optional(members, "loops", [&](const Json& v, const std::string& p) {
        // 0 is accepted and, by the message, means the output loops for ever.
        output.loops = static_cast<int>(Whole(v, p, 0, 65535, "a whole number from 0 (for ever) to 65535"));
    });
    members.Finish();
}

void ReadReveals(const Json& value, ShowDocument::Reveals& reveals)
{
    Members members(value, "reveals");
    Optional(members, "seconds", [&](const Json& v, const std::string& p) {
        reveals.seconds = Number(v, p, 0, MaxDocumentSeconds, "seconds from 0 to 86400");
    });
    Optional(members, "easing", [&](const Json& v, const std::string& p) {
        const auto easing = FindEasing(Text(v, p, "an easing such as \"ease-in-out\""));
        if (!easing)
            Bad(p, "linear, ease-in, ease-out or ease-in-out", v);
        reveals.easing = *easing;
    });
    // Each effect is read with its index in the path, so the first bad one is named exactly.
    Optional(members, "effects", [&](const Json& v, const std::string& p) {
        if (!v.is_array())
            Bad(p, "a list of effects", v);
        for (std::size_t i = 0; i < v.size(); ++i)
            reveals.effects.push_back(ReadEffect(v[i], p + "[" + std::to_string(i) + "]"));
    });
    Optional(members, "random", [&](const Json& v, const std::string& p) { reveals.random = Flag(v, p); });
    members.Finish();
}

void ReadWords(const Json& value, ShowDocument::Words& words)
{
    Members members(value, "words");
    Optional(members, "title", [&](const Json& v, const std::string& p) { words.title = Text(v, p); });
    Optional(members, "font", [&](const Json& v, const std::string& p) { words.font = Text(v, p); });
    Optional(members, "look", [&](const Json& v, const std::string& p) { words.look = ReadLook(v, p); });
    // A string is taken as a subtitle file's name, an array as inline cues, and anything else is
    // rejected. An empty array gives no cues.
    Optional(members, "subtitles", [&](const Json& v, const std::string& p) {
        if (v.is_string())
            words.subtitlesFile = v.get<std::string>();
        else if (v.is_array())
            words.subtitles = ReadCues(v, p);
        else
            Bad(p, "a SubRip or WebVTT file's name, or a list of cues", v);
    });
    members.Finish();
}

void ReadSound(const Json& value, ShowDocument::Sound& sound)
{
    Members members(value, "sound");
    Optional(members, "songs", [&](const Json& v, const std::string& p) {
        if (!v.is_array())
            Bad(p, "a list of sound files", v);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = p + "[" + std::to_string(i) + "]";
            sound.songs.push_back(Text(v[i], at, "a file name"));
            if (sound.songs.back().empty())
                Bad(at, "a file name", v[i]);
        }
    });
    // The four timing keys of sound share one range, 0 to 86400 seconds.
    const auto seconds = [&](const char* key, double& into) {
        Optional(members, key, [&](const Json& v, const std::string& p) {
            into = Number(v, p, 0, MaxDocumentSeconds, "seconds from 0 to 86400");
        });
    };
    seconds("start", sound.start);
    seconds("fadeIn", sound.fadeIn);
    seconds("fadeOut", sound.fadeOut);
    seconds("crossfade", sound.crossfade);
    Optional(members, "loop", [&](const Json& v, const std::string& p) { sound.loop = Flag(v, p); });
    Optional(members, "voices", [&](const Json& v, const std::string& p) { sound.voices = ReadVoices(v, p); });
    Optional(members, "duck", [&](const Json& v, const std::string& p) {
        sound.duck = Number(v, p, 0, 60, "decibels from 0 to 60");
    });
    Optional(members, "clips", [&](const Json& v, const std::string& p) { sound.clips = Flag(v, p); });
    // "off" clears the target, so no loudness is set, and WriteJson writes an unset loudness back
    // as "off". A number must lie in -70 to -5, and any other string is rejected.
    Optional(members, "loudness", [&](const Json& v, const std::string& p) {
        const char* const expected = "LUFS from -70 to -5, such as -14, or \"off\"";
        if (v.is_string() && v.get<std::string>() == "off")
            sound.loudness.reset();
        else if (v.is_number())
            sound.loudness = Number(v, p, -70, -5, expected);
        else
            Bad(p, expected, v);
    });
    members.Finish();
}

void ReadTiming(const Json& value, ShowDocument::Timing& timing)
{
    Members members(value, "timing");
    Optional(members, "hold", [&](const Json& v, const std::string& p) {
        timing.hold = Number(v, p, 0, MaxDocumentSeconds, "seconds from 0 to 86400");
    });
    Optional(members, "sync", [&](const Json& v, const std::string& p) {
        const char* const expected = "\"none\", \"beats\", \"bars\" or \"phrases\"";
        timing.sync = Text(v, p, expected);
        if (timing.sync != "none" && timing.sync != "beats" && timing.sync != "bars" && timing.sync != "phrases")
            Bad(p, expected, v);
    });
    // A list of times in seconds, rising, of at least `least`; null: none.
    const auto times = [&](const char* name, const char* one, std::size_t least,
                           std::optional<std::vector<double>>& into) {
        Optional(members, name, [&](const Json& v, const std::string& p) {
            if (v.is_null()) {
                into.reset();
                return;
            }
            // beats needs at least 2 entries, while downbeats and phrases may be empty. For
            // example, least 2 gives "a list of at least 2 beats in seconds, rising".
            if (!v.is_array() || v.size() < least)
                Bad(p, std::string("a list of ") + (least > 0 ? "at least " + std::to_string(least) + " " : "") + one
                        + "s in seconds, rising",
                    v);
            std::vector<double> list;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string at = p + "[" + std::to_string(i) + "]";
                // Times may be negative, down to -86400, unlike the other seconds fields.
                list.push_back(Number(v[i], at, -MaxDocumentSeconds, MaxDocumentSeconds, "seconds"));
                // The list must be strictly rising: [0.5, 0.5] fails at [1], and the message
                // quotes the 0.5 before it.
                if (i > 0 && list[i] <= list[i - 1])
                    Bad(at, std::string("a time after the ") + one + " before (" + Quoted(v[i - 1]) + ")", v[i]);
            }
            into = std::move(list);
        });
    };
    times("beats", "beat", 2, timing.beats);
    times("downbeats", "downbeat", 0, timing.downbeats);
    times("phrases", "phrase", 0, timing.phrases);
    Optional(members, "bpm", [&](const Json& v, const std::string& p) {
        // 0 is allowed and, by the message, means the tempo is taken as found.
        timing.bpm = Number(v, p, 0, 400, "beats a minute from 0 (as found) to 400");
    });
    Optional(members, "fitToAudio", [&](const Json& v, const std::string& p) { timing.fitToAudio = Flag(v, p); });
    Optional(members, "fitToMusic", [&](const Json& v, const std::string& p) { timing.fitToMusic = Flag(v, p); });
    Optional(members, "loopPictures", [&](const Json& v, const std::string& p) { timing.loopPictures = Flag(v, p); });
    members.Finish();
}

// Writes every plan field, with a slide's beat as null when it has none.
Json WritePlan(const DocumentPlan& plan)
{
    Json slides = Json::array();
    for (const DocumentPlan::Slide& slide : plan.slides)
        slides.push_back({{"start", slide.start},
                          {"hold", slide.hold},
                          {"transition", slide.transition},
                          {"beat", slide.beat ? Json(*slide.beat) : Json(nullptr)}});
    return {{"length", plan.length}, {"frames", plan.frames}, {"beats", plan.beats},
            {"downbeats", plan.downbeats}, {"phrases", plan.phrases},
            {"slides", slides},      {"voices", WriteVoices(plan.voices)}};
}

// Keys and number ranges are still checked, but a beats, downbeats, phrases or slides value that
// is not an array is skipped without error.
DocumentPlan ReadPlan(const Json& value)
{
    // What a plan says is taken as written: it is never needed to render the show.
    DocumentPlan plan;
    Members members(value, "plan");
    Optional(members, "length", [&](const Json& v, const std::string& p) { plan.length = Number(v, p, 0, 1e9, "seconds"); });
    Optional(members, "frames", [&](const Json& v, const std::string& p) { plan.frames = Whole(v, p, 0, INT64_MAX, "frames"); });
    // Pairs each key with the vector it fills, so the three lists share one reader.
    for (const auto& times : {std::pair{"beats", &plan.beats}, std::pair{"downbeats", &plan.downbeats},
                              std::pair{"phrases", &plan.phrases}}) {
        std::vector<double>* into = times.second;
        Optional(members, times.first, [&](const Json& v, const std::string& p) {
            // The loop stops at once for a non-array, which is what makes the skipping above
            // silent.
            for (std::size_t i = 0; v.is_array() && i < v.size(); ++i)
                into->push_back(Number(v[i], p + "[" + std::to_string(i) + "]", -1e9, 1e9, "seconds"));
        });
    }
    Optional(members, "slides", [&](const Json& v, const std::string& p) {
        for (std::size_t i = 0; v.is_array() && i < v.size(); ++i) {
            // Each planned slide is its own Members, so an unknown key inside one is still an
            // error.
            Members slide(v[i], p + "[" + std::to_string(i) + "]");
            DocumentPlan::Slide planned;
            Optional(slide, "start", [&](const Json& s, const std::string& q) { planned.start = Number(s, q, 0, 1e9, "seconds"); });
            Optional(slide, "hold", [&](const Json& s, const std::string& q) { planned.hold = Number(s, q, 0, 1e9, "seconds"); });
            Optional(slide, "transition", [&](const Json& s, const std::string& q) {
                planned.transition = Number(s, q, 0, 1e9, "seconds");
            });
            Optional(slide, "beat", [&](const Json& s, const std::string& q) {
                planned.beat = static_cast<std::size_t>(Whole(s, q, 0, INT64_MAX, "a beat's number"));
            });
            slide.Finish();
            plan.slides.push_back(planned);
        }
    });
    Optional(members, "voices", [&](const Json& v, const std::string& p) { plan.voices = ReadVoices(v, p); });
    members.Finish();
    return plan;
}

// withPlan adds the plan section when the document has one. withoutFiles blanks every file name,
// so that documents differing only in their files write the same text.
Json WriteJson(const ShowDocument& document, bool withPlan, bool withoutFiles)
{
    const auto file = [withoutFiles](const std::string& name) { return withoutFiles ? std::string() : name; };
    Json json = Json::object();
    json["version"] = document.version;
    const ShowDocument::Output& output = document.output;
    json["output"] = {
        {"size", {output.width, output.height}},
        {"fps", WriteFps(output.fps)},
        {"background", output.background},
        {"fit", std::string(NameOf(output.fit))},
        {"softness", output.softness},
        {"motion", std::string(NameOf(output.motion))},
        {"zoom", output.zoom},
        {"seed", output.seed},
        {"focus", output.findFocus ? "auto" : "none"},
        {"crf", output.crf ? Json(*output.crf) : Json(nullptr)},
        {"preset", output.preset},
        {"quality", output.quality ? Json(*output.quality) : Json(nullptr)},
        {"loops", output.loops ? Json(*output.loops) : Json(nullptr)},
    };
    Json slides = Json::array();
    // Each slide is taken by value, so blanking its names changes only the copy that is written.
    for (DocumentSlide slide : document.slides) {
        slide.source = file(slide.source);
        if (!slide.voice.empty())
            slide.voice = file(slide.voice);
        slides.push_back(WriteSlide(slide));
    }
    json["slides"] = slides;
    Json effects = Json::array();
    for (const EffectSettings& effect : document.reveals.effects)
        effects.push_back(EffectText(effect));
    json["reveals"] = {{"seconds", document.reveals.seconds},
                       {"easing", std::string(NameOf(document.reveals.easing))},
                       {"effects", effects},
                       {"random", document.reveals.random}};
    const ShowDocument::Words& words = document.words;
    // Inline cues win over a file name, and with neither the key is null. Milliseconds are divided
    // back to seconds, so 1500 is written as 1.5.
    Json subtitles = nullptr;
    if (!words.subtitles.empty()) {
        subtitles = Json::array();
        for (const DocumentCue& cue : words.subtitles)
            subtitles.push_back({{"start", static_cast<double>(cue.startMs) / 1000.0},
                                 {"end", static_cast<double>(cue.endMs) / 1000.0},
                                 {"text", cue.text}});
    } else if (!words.subtitlesFile.empty()) {
        subtitles = file(words.subtitlesFile);
    }
    json["words"] = {{"title", words.title}, {"font", words.font}, {"look", WriteLook(words.look)}, {"subtitles", subtitles}};
    const ShowDocument::Sound& sound = document.sound;
    Json songs = Json::array();
    for (const std::string& song : sound.songs)
        songs.push_back(file(song));
    // Voices are copied for the same reason, so the document's own names stay untouched.
    std::vector<DocumentVoice> voices = sound.voices;
    for (DocumentVoice& voice : voices)
        voice.file = file(voice.file);
    json["sound"] = {{"songs", songs},         {"start", sound.start}, {"fadeIn", sound.fadeIn},
                     {"fadeOut", sound.fadeOut}, {"crossfade", sound.crossfade}, {"loop", sound.loop},
                     {"voices", WriteVoices(voices)}, {"duck", sound.duck}, {"clips", sound.clips},
                     {"loudness", sound.loudness ? Json(*sound.loudness) : Json("off")}};
    const ShowDocument::Timing& timing = document.timing;
    json["timing"] = {{"hold", timing.hold},
                      {"sync", timing.sync},
                      {"beats", timing.beats ? Json(*timing.beats) : Json(nullptr)},
                      {"downbeats", timing.downbeats ? Json(*timing.downbeats) : Json(nullptr)},
                      {"phrases", timing.phrases ? Json(*timing.phrases) : Json(nullptr)},
                      {"bpm", timing.bpm},
                      {"fitToAudio", timing.fitToAudio},
                      {"fitToMusic", timing.fitToMusic},
                      {"loopPictures", timing.loopPictures}};
    // The plan is written only when asked for and when the document has one.
    if (withPlan && document.plan)
        json["plan"] = WritePlan(*document.plan);
    return json;
}

} // namespace

// Writes the effect's name, then each option after a comma. A switch is written as its on or off
// name according to whether its value is non-zero; any other option is written as name=value.
std::string EffectText(const EffectSettings& effect)
{
    std::string text(effect.Info().name);
    for (std::size_t i = 0; i < effect.Info().optionCount; ++i) {
        const EffectOption& option = effect.Info().optionSlots[i];
        text += ',';
        if (option.kind == OptionKind::Switch)
            text += effect.Value(i) != 0 ? option.name : option.offName;
        else
            text += std::string(option.name) + "=" + std::to_string(effect.Value(i));
    }
    return text;
}

// Errors come in two stages: text that will not parse becomes "not JSON: ..." and a bad document
// becomes BadDocument's message. The document is filled in only when everything passes.
DocumentRead ReadShowDocument(std::string_view text)
{
    DocumentRead read;
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without its prefix.
        std::string what = error.what();
        if (const auto at = what.find("] "); at != std::string::npos)
            what = what.substr(at + 2);
        read.error = "not JSON: " + what;
        return read;
    }
    try {
        Members members(json, "");
        ShowDocument document;
        // version is read first and is required. It must be an integer of at least 1, and one
        // above ShowDocumentVersion gets its own message pointing to a newer renderer.
        const Json* version = members.Get("version");
        if (version == nullptr)
            throw BadDocument("version: missing: a show document starts with \"version\": "
                              + std::to_string(ShowDocumentVersion));
        if (!version->is_number_integer() || version->get<std::int64_t>() < 1)
            Bad("version", "a whole number from 1", *version);
        if (version->get<std::int64_t>() > ShowDocumentVersion)
            throw BadDocument("version: " + version->dump() + " is newer than this program reads (up to "
                              + std::to_string(ShowDocumentVersion) + "): render it with a newer varcanza-render");
        document.version = static_cast<int>(version->get<std::int64_t>());
        if (const Json* output = members.Get("output"))
            ReadOutput(*output, document.output);
        // slides is the only other required section, and it must be a non-empty array. Each slide
        // is read with its index in the path.
        const Json* slides = members.Get("slides");
        if (slides == nullptr)
            throw BadDocument("slides: missing: a show has at least one slide");
        if (!slides->is_array() || slides->empty())
            Bad("slides", "a list of at least one slide", *slides);
        for (std::size_t i = 0; i < slides->size(); ++i)
            document.slides.push_back(ReadSlide((*slides)[i], "slides[" + std::to_string(i) + "]"));
        if (const Json* reveals = members.Get("reveals"))
            ReadReveals(*reveals, document.reveals);
        if (const Json* words = members.Get("words"))
            ReadWords(*words, document.words);
        if (const Json* sound = members.Get("sound"))
            ReadSound(*sound, document.sound);
        if (const Json* timing = members.Get("timing"))
            ReadTiming(*timing, document.timing);
        if (const Json* plan = members.Get("plan"))
            document.plan = ReadPlan(*plan);
        // Runs after every section has been read, so an error inside a section is reported before
        // an unknown top-level key.
        members.Finish();
        read.document = std::move(document);
    } catch (const BadDocument& error) {
        read.error = error.what();
    }
    return read;
}

std::string WriteShowDocument(const ShowDocument& document)
{
    // Pretty-printed with a two-space indent and ended with a newline, with the plan included and
    // file names kept.
    return WriteJson(document, true, false).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ShowDocumentLine(const ShowDocument& document)
{
    // The same content as WriteShowDocument, on one line and with no newline at the end.
    return WriteJson(document, true, false).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string CanonicalShowText(const ShowDocument& document, bool withoutFiles)
{
    // Leaves out the plan and, when asked, the file names. Because ordered_json keeps the order in
    // which WriteJson adds keys, equal documents give equal text.
    return WriteJson(document, false, withoutFiles).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Lists the files in a fixed order: each slide's source followed by its voice if it has one, then
// the songs, then the sound's voices, then the subtitle file. Duplicates are kept.
std::vector<std::string> DocumentFiles(const ShowDocument& document)
{
    std::vector<std::string> files;
    for (const DocumentSlide& slide : document.slides) {
        files.push_back(slide.source);
        if (!slide.voice.empty())
            files.push_back(slide.voice);
    }
    files.insert(files.end(), document.sound.songs.begin(), document.sound.songs.end());
    for (const DocumentVoice& voice : document.sound.voices)
        files.push_back(voice.file);
    // The subtitle file is listed only when there are no inline cues, the same choice WriteJson
    // makes.
    if (document.words.subtitles.empty() && !document.words.subtitlesFile.empty())
        files.push_back(document.words.subtitlesFile);
    return files;
}

} // namespace varcanza
