// The show document read and written by the engine: what is written reads
// back as it was; its canonical form is the show's, whatever the order of
// its keys or its spacing, and moves with any of its numbers; a bad value is
// refused in one line that names its JSON path and the value.

#include "document.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varcanza {
namespace {

using Json = nlohmann::ordered_json;

// A document that sets every setting away from its default, a plan included.
const char* const FullDocument = R"({
  "version": 1,
  "output": {"size": [64, 36], "fps": "30000/1001", "background": "#102030", "fit": "cover", "softness": 0.25,
             "motion": "zoom-in", "zoom": 1.5, "seed": 7, "focus": "none", "crf": 18, "preset": "fast",
             "quality": 80, "loops": 2},
  "slides": [
    {"source": "a.png", "hold": 1.5, "effect": "interlace,passes=3,by-columns", "motion": "pan", "zoom": 2.5,
     "fit": "contain", "focus": [1.5, 2, 30, 40], "caption": "Harbour \u00e0 l'aube",
     "look": {"position": "top", "size": 0.06, "colour": "gold"}, "voice": "said.wav"},
    {"source": "b.png", "hold": "4b", "focus": null},
    {"source": "c.mp4", "kind": "clip", "hold": 2.25}
  ],
  "reveals": {"seconds": 0.75, "easing": "ease-in", "effects": ["sweep", "curtain"], "random": true},
  "words": {"title": "Summer", "font": "Serif", "look": {"position": "middle", "size": 0.05, "colour": "#ff0000"},
            "subtitles": [{"start": 0.5, "end": 1.25, "text": "First"}, {"start": 2.125, "end": 3, "text": "Two\nlines"}]},
  "sound": {"songs": ["m.wav", "n.wav"], "start": 1.5, "fadeIn": 0.5, "fadeOut": 2.5, "crossfade": 0.75, "loop": true,
            "voices": [{"file": "v.wav", "start": 2.5}], "duck": 18, "clips": true},
  "timing": {"hold": 3.5, "sync": "bars", "beats": [0.25, 0.75, 1.25, 1.75], "bpm": 120, "fitToAudio": true},
  "plan": {"length": 9.5, "frames": 285, "beats": [0.25, 0.75],
           "slides": [{"start": 0, "hold": 1.5, "transition": 0.75, "beat": 2}],
           "voices": [{"file": "said.wav", "start": 1.5}]}
})";

// Reads a document and records a test failure carrying the reader's own error message when the
// document is refused. A refused read still returns a default ShowDocument, so the checks that
// follow fail on their values instead of stopping on an empty optional.
ShowDocument Read(const std::string& text)
{
    const DocumentRead read = ReadShowDocument(text);
    EXPECT_TRUE(read.document.has_value()) << read.error;
    return read.document.value_or(ShowDocument{});
}

// The same JSON with every object's keys in reverse order.
Json Reversed(const Json& value)
{
    // Arrays are rebuilt item by item in their own order, because list order carries meaning: the
    // slides, beats and subtitles. Recursing into each item still reverses the keys of objects
    // nested inside lists, such as each slide.
    if (value.is_array()) {
        Json array = Json::array();
        for (const Json& item : value)
            array.push_back(Reversed(item));
        return array;
    }
    // Numbers, strings, booleans and null have no keys, so they are returned as they are.
    if (!value.is_object())
        return value;
    // Json is ordered_json, which keeps keys in the order they are inserted. Inserting the members
    // from last to first therefore writes them reversed. With a json type that sorts its keys, the
    // reversal would be lost.
    Json object = Json::object();
    // The members are gathered into a vector first, so they can be walked from the end by reverse
    // iterators.
    std::vector<std::pair<std::string, Json>> members;
    for (const auto& [key, item] : value.items())
        members.emplace_back(key, Reversed(item));
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        object[it->first] = it->second;
    return object;
}

// Round trip: the written text must be a fixed point of reading and writing. The compact line form
// must carry the same document, plan included.
TEST(ShowDocument, WhatIsWrittenReadsBackAsItWas)
{
    // FullDocument moves every setting away from its default, so a setting dropped or mangled on
    // the way through shows up as a difference.
    const ShowDocument full = Read(FullDocument);
    const std::string written = WriteShowDocument(full);
    const ShowDocument again = Read(written);
    // The written text, read and written again, must come out byte for byte the same.
    EXPECT_EQ(WriteShowDocument(again), written);
    EXPECT_EQ(ShowDocumentLine(again), ShowDocumentLine(full));
    // The line a part carries reads back to the same document, its plan included.
    EXPECT_EQ(WriteShowDocument(Read(ShowDocumentLine(full))), written);

    // Each value as it was given, not merely as it was written.
    EXPECT_EQ(again.output.fps.num, 30000);
    // "30000/1001" keeps its numerator and denominator as given.
    EXPECT_EQ(again.output.fps.den, 1001);
    EXPECT_EQ(again.output.seed, 7u);
    // "focus": "none" in the output turns the focus search off.
    EXPECT_FALSE(again.output.findFocus);
    EXPECT_EQ(again.output.quality, 80);
    EXPECT_EQ(again.output.loops, 2);
    ASSERT_EQ(again.slides.size(), 3u);
    // An effect with options reads back as the same text, in the order it was given.
    EXPECT_EQ(EffectText(*again.slides[0].effect), "interlace,passes=3,by-columns");
    EXPECT_EQ(again.slides[0].caption, "Harbour \u00e0 l'aube");
    ASSERT_TRUE(again.slides[0].focus.has_value());
    EXPECT_EQ(again.slides[0].focus->x, 1.5);
    EXPECT_EQ(again.slides[0].focus->height, 40);
    EXPECT_EQ(again.slides[0].look.position, "top");
    // A focus given as null is the middle, searched for nowhere; one left out is searched for.
    EXPECT_TRUE(again.slides[1].focusSet);
    EXPECT_FALSE(again.slides[1].focus.has_value());
    EXPECT_FALSE(again.slides[2].focusSet);
    // The hold "4b" reads as the number 4 with holdInBeats set, not as seconds.
    EXPECT_TRUE(again.slides[1].holdInBeats);
    EXPECT_EQ(again.slides[1].hold, 4);
    EXPECT_TRUE(again.slides[2].clip);
    ASSERT_EQ(again.words.subtitles.size(), 2u);
    // Subtitle times are held in whole milliseconds: 2.125 s gives 2125 and 3 s gives 3000.
    EXPECT_EQ(again.words.subtitles[1].startMs, 2125);
    EXPECT_EQ(again.words.subtitles[1].endMs, 3000);
    EXPECT_EQ(again.words.subtitles[1].text, "Two\nlines");
    EXPECT_TRUE(again.sound.clips);
    EXPECT_EQ(again.sound.duck, 18);
    EXPECT_EQ(again.timing.sync, "bars");
    EXPECT_EQ(again.timing.beats, (std::vector<double>{0.25, 0.75, 1.25, 1.75}));
    ASSERT_TRUE(again.plan.has_value());
    EXPECT_EQ(again.plan->frames, 285);
    // A plan slide's beat is unsigned, hence 2u.
    EXPECT_EQ(again.plan->slides.at(0).beat, 2u);
    EXPECT_EQ(again.plan->voices.at(0).file, "said.wav");

    // The least document takes every default, and writes them out.
    const ShowDocument least = Read(R"({"version": 1, "slides": [{"source": "a.png"}]})");
    // The least document, written out with its defaults, must itself read back to the same text.
    EXPECT_EQ(WriteShowDocument(Read(WriteShowDocument(least))), WriteShowDocument(least));
    // Quality, loops and a slide's hold stay empty when left out. They are not filled with a
    // number.
    EXPECT_FALSE(least.output.quality.has_value());
    EXPECT_FALSE(least.output.loops.has_value());
    EXPECT_FALSE(least.slides[0].hold.has_value());
}

// Key order, spacing and how a number is spelt make no other show; the plan
// and, when asked, the files' names are no part of it.
TEST(ShowDocument, TheCanonicalFormIsTheShows)
{
    // The canonical form takes a flag. Given false it includes file names; given true it leaves
    // them out (compare the moved files below).
    const ShowDocument full = Read(FullDocument);
    const std::string canonical = CanonicalShowText(full, false);
    const Json reversed = Reversed(Json::parse(FullDocument));
    // The keys reversed at every level, once pretty-printed with an indent of 4 and once compact,
    // must give the same canonical text as the original.
    EXPECT_EQ(CanonicalShowText(Read(reversed.dump(4)), false), canonical);
    EXPECT_EQ(CanonicalShowText(Read(reversed.dump()), false), canonical);

    Json respelt = Json::parse(FullDocument);
    respelt["output"]["zoom"] = 15e-1;
    respelt["timing"]["hold"] = 3.50;
    // The plan is erased here, so matching the canonical text shows that the plan is no part of
    // the show.
    respelt.erase("plan");
    EXPECT_EQ(CanonicalShowText(Read(respelt.dump()), false), canonical);

    // A frame rate is one fraction however it is written, and the one --fps reads.
    for (const char* fps : {"30", "30.0", "\"30\"", "\"60/2\"", "\"30/1\""})
        EXPECT_EQ(Read(std::string(R"({"version": 1, "slides": [{"source": "a.png"}], "output": {"fps": )") + fps + "}}")
                      .output.fps,
                  FrameRate(30))
            << fps;
    // A decimal 29.97 and the unreduced "60000/2002" must both read as the fraction 30000/1001.
    for (const char* fps : {"29.97", "\"30000/1001\"", "\"60000/2002\""})
        EXPECT_EQ(Read(std::string(R"({"version": 1, "slides": [{"source": "a.png"}], "output": {"fps": )") + fps + "}}")
                      .output.fps,
                  FrameRate(30000, 1001))
            << fps;
    // The decimal 12.5 must read as the fraction 25/2.
    EXPECT_EQ(Read(R"({"version": 1, "slides": [{"source": "a.png"}], "output": {"fps": 12.5}})").output.fps, FrameRate(25, 2));

    // A setting left out is its default written out.
    EXPECT_EQ(CanonicalShowText(Read(R"({"version": 1, "slides": [{"source": "a.png"}]})"), false),
              CanonicalShowText(Read(R"({"version": 1, "slides": [{"source": "a.png", "kind": "picture", "caption": ""}],
                                          "output": {"fit": "auto", "softness": 0, "focus": "auto"},
                                          "sound": {"duck": 12, "loop": false}, "timing": {"sync": "none"}})"),
                                false));

    // Two file names are changed: one relative path and one absolute path.
    Json moved = Json::parse(FullDocument);
    moved["slides"][0]["source"] = "elsewhere/a.png";
    moved["sound"]["songs"][1] = "/music/n.wav";
    // With file names included, the moved files give another show. With them left out (true), the
    // show is the same as the original.
    EXPECT_NE(CanonicalShowText(Read(moved.dump()), false), canonical);
    EXPECT_EQ(CanonicalShowText(Read(moved.dump()), true), CanonicalShowText(full, true));
    // The expected file list follows this order: each slide's source and then its voice, then the
    // songs, then the sound's voices.
    EXPECT_EQ(DocumentFiles(Read(moved.dump())),
              (std::vector<std::string>{"elsewhere/a.png", "said.wav", "b.png", "c.mp4", "m.wav", "/music/n.wav", "v.wav"}));
}

// Every number of the document, whole ones moved by one and others by a
// thousandth, gives another canonical form, files named or not.
TEST(ShowDocument, EveryNumberMovesTheCanonicalForm)
{
    // Each number of FullDocument is nudged in turn, and every nudge must change both canonical
    // forms.
    const Json base = Json::parse(FullDocument);
    const ShowDocument document = Read(FullDocument);
    const std::string canonical = CanonicalShowText(document, false);
    const std::string withoutFiles = CanonicalShowText(document, true);
    std::vector<Json::json_pointer> numbers;
    // The lambda takes itself as its first argument so that it can recurse. It skips "/version",
    // which must stay 1, and it does not descend into "/plan", which is no part of the canonical
    // form.
    const auto collect = [&](auto& self, const Json& value, const Json::json_pointer& at) -> void {
        if (value.is_number() && at.to_string() != "/version")
            numbers.push_back(at);
        else if (value.is_object() && at.to_string() != "/plan")
            for (const auto& [key, item] : value.items())
                self(self, item, at / key);
        else if (value.is_array())
            for (std::size_t i = 0; i < value.size(); ++i)
                self(self, value[i], at / i);
    };
    collect(collect, base, Json::json_pointer());
    // A floor on the count found. A walk that silently found few numbers would pass the loop below
    // with nothing to check.
    ASSERT_GE(numbers.size(), 30u); // the walk found the document's numbers
    for (const Json::json_pointer& at : numbers) {
        Json moved = base;
        // Whole JSON numbers go up by one (crf 18 to 19, width 64 to 65). Others go up by a
        // thousandth (softness 0.25 to 0.251). Every such nudge of FullDocument still lies in
        // range and keeps beats and cue times rising.
        if (moved[at].is_number_integer())
            moved[at] = moved[at].get<std::int64_t>() + 1;
        else
            moved[at] = moved[at].get<double>() + 0.001;
        const DocumentRead read = ReadShowDocument(moved.dump());
        // A refused nudge stops the test with its path, because the canonical comparisons below
        // would be meaningless on a default document.
        ASSERT_TRUE(read.document.has_value()) << at.to_string() << ": " << read.error;
        EXPECT_NE(CanonicalShowText(*read.document, false), canonical) << at.to_string();
        // With file names left out too, each number must still move the form, so names cannot be
        // what tells the shows apart.
        EXPECT_NE(CanonicalShowText(*read.document, true), withoutFiles) << at.to_string();
    }
    // The numbers that are not JSON numbers: a frame rate's parts and a hold in beats.
    for (const auto& [at, value] : std::vector<std::pair<std::string, Json>>{
             {"/output/fps", "30001/1001"}, {"/output/fps", "30000/1002"}, {"/slides/1/hold", "5b"}}) {
        // Numbers held inside strings escape the walk above: the fps fraction's numerator and
        // denominator, and the count in a beat hold, moved from "4b" to "5b".
        Json moved = base;
        moved[Json::json_pointer(at)] = value;
        EXPECT_NE(CanonicalShowText(Read(moved.dump()), false), canonical) << at << " " << value;
    }
}

// A document read to its end: a bad value's message names its JSON path and
// the value, in one line; the first fault is the one told.
struct BadCase {
    // The name labels a failing case in the test output.
    const char* name;
    // Spliced in after {"version": 1, and followed by a closing brace. Any case without "slides"
    // would be refused for that instead.
    const char* document; // the members after "version" and "slides"
    // Checked as a prefix of the error. So "zoom under 1" pins only the text up to "from 1 to ",
    // and a long value's message ends at its cut and "...".
    const char* message;
};

// Several cases put a good slide before the bad one, so the path must carry the right index, such
// as slides[1].
const BadCase BadCases[] = {
    {"hold of a wrong type", R"("slides": [{"source": "a.png", "hold": "x"}])", R"(slides[0].hold: expected seconds or "8b", got "x")"},
    {"hold in other than beats", R"("slides": [{"source": "a.png", "hold": "8x"}])", R"(slides[0].hold: expected seconds or "8b", got "8x")"},
    {"hold of no beats", R"("slides": [{"source": "a.png", "hold": "0b"}])", R"(slides[0].hold: expected seconds or "8b", got "0b")"},
    {"negative hold", R"("slides": [{"source": "a.png"}, {"source": "b.png", "hold": -1}])",
     R"(slides[1].hold: expected seconds from 0 to 86400, or "8b", got -1)"},
    {"clip held in beats", R"("slides": [{"source": "c.mp4", "kind": "clip", "hold": "4b"}])",
     R"(slides[0].hold: a clip's hold is in seconds, got "4b")"},
    {"unknown key of a slide", R"("slides": [{"source": "a.png", "colour": "red"}])",
     "slides[0].colour: unknown key (see docs/show-format.md)"},
    {"unknown key of the document", R"("slides": [{"source": "a.png"}], "colour": "red")",
     "colour: unknown key (see docs/show-format.md)"},
    {"unknown key of the output", R"("slides": [{"source": "a.png"}], "output": {"fps": 30, "frames": 3})",
     "output.frames: unknown key (see docs/show-format.md)"},
    {"no source", R"("slides": [{"hold": 1}])", "slides[0].source: missing: name the slide's picture or clip"},
    {"no slides", R"("slides": [])", "slides: expected a list of at least one slide, got []"},
    {"unknown effect", R"("slides": [{"source": "a.png"}, {"source": "b.png", "effect": "wobble"}])",
     "slides[1].effect: unknown effect 'wobble'"},
    {"effect option out of range", R"("slides": [{"source": "a.png"}, {"source": "b.png", "effect": "interlace,passes=40000"}])",
     "slides[1].effect: passes=40000 is out of range (-32768 to 32767)"},
    {"effect option unknown", R"("slides": [{"source": "a.png"}], "reveals": {"effects": ["sweep", "sweep,speed=2"]})",
     "reveals.effects[1]: sweep has no option 'speed'"},
    {"fps 0", R"("slides": [{"source": "a.png"}], "output": {"fps": 0})",
     R"(output.fps: expected frames a second from 1 to 240, such as 30 or "30000/1001", got 0)"},
    {"fps over 240", R"("slides": [{"source": "a.png"}], "output": {"fps": "241/1"})",
     R"(output.fps: expected frames a second from 1 to 240, such as 30 or "30000/1001", got "241/1")"},
    {"fps of no rate", R"("slides": [{"source": "a.png"}], "output": {"fps": "30/0"})",
     R"(output.fps: expected frames a second from 1 to 240, such as 30 or "30000/1001", got "30/0")"},
    {"fps of more places than a thousandth", R"("slides": [{"source": "a.png"}], "output": {"fps": 29.9701})",
     R"(output.fps: expected frames a second from 1 to 240, such as 30 or "30000/1001", got 29.9701)"},
    {"fps negative", R"("slides": [{"source": "a.png"}], "output": {"fps": "-30"})",
     R"(output.fps: expected frames a second from 1 to 240, such as 30 or "30000/1001", got "-30")"},
    {"width 0", R"("slides": [{"source": "a.png"}], "output": {"size": [0, 36]})",
     "output.size[0]: expected a width from 1 to 16384, got 0"},
    {"height of a wrong type", R"("slides": [{"source": "a.png"}], "output": {"size": [64, "36"]})",
     R"(output.size[1]: expected a height from 1 to 16384, got "36")"},
    {"crf too high", R"("slides": [{"source": "a.png"}], "output": {"crf": 64})",
     "output.crf: expected a whole number from 0 to 63 (x264 up to 51), got 64"},
    {"quality too high", R"("slides": [{"source": "a.png"}], "output": {"quality": 101})",
     "output.quality: expected a whole number from 0 to 100, got 101"},
    {"quality not whole", R"("slides": [{"source": "a.png"}], "output": {"quality": 80.5})",
     "output.quality: expected a whole number from 0 to 100, got 80.5"},
    {"negative loops", R"("slides": [{"source": "a.png"}], "output": {"loops": -1})",
     "output.loops: expected a whole number from 0 (for ever) to 65535, got -1"},
    {"negative seed", R"("slides": [{"source": "a.png"}], "output": {"seed": -1})", "output.seed: expected a whole number from 0, got -1"},
    {"softness over 1", R"("slides": [{"source": "a.png"}], "output": {"softness": 1.5})",
     "output.softness: expected a share of each reveal from 0 to 1, got 1.5"},
    {"fade longer than a day", R"("slides": [{"source": "a.png"}], "sound": {"fadeIn": 86401})",
     "sound.fadeIn: expected seconds from 0 to 86400, got 86401"},
    {"crossfade negative", R"("slides": [{"source": "a.png"}], "sound": {"crossfade": -0.5})",
     "sound.crossfade: expected seconds from 0 to 86400, got -0.5"},
    {"duck too deep", R"("slides": [{"source": "a.png"}], "sound": {"duck": 61})", "sound.duck: expected decibels from 0 to 60, got 61"},
    {"voice with no file", R"("slides": [{"source": "a.png"}], "sound": {"voices": [{"start": 1}]})",
     "sound.voices[0].file: missing: name the voice's sound file"},
    {"text size 0", R"("slides": [{"source": "a.png", "look": {"size": 0}}])",
     "slides[0].look.size: expected a share of the frame's short side above 0 and at most 0.5, such as 0.06, got 0"},
    {"position unknown", R"("slides": [{"source": "a.png"}], "words": {"look": {"position": "left"}})",
     R"(words.look.position: expected "top", "middle" or "bottom", got "left")"},
    {"cue ends before it starts", R"("slides": [{"source": "a.png"}], "words": {"subtitles": [{"start": 2, "end": 1, "text": "x"}]})",
     "words.subtitles[0].end: expected a time after the cue's start, got 1"},
    {"cue without words", R"("slides": [{"source": "a.png"}], "words": {"subtitles": [{"start": 1, "end": 2, "text": " "}]})",
     R"(words.subtitles[0].text: expected the cue's words, got " ")"},
    {"focus of no width", R"("slides": [{"source": "a.png", "focus": [0, 0, 0, 10]}])",
     "slides[0].focus: expected a box of a width and height above 0, got [0,0,0,10]"},
    {"focus negative", R"("slides": [{"source": "a.png", "focus": [-1, 0, 5, 10]}])",
     "slides[0].focus[0]: expected a number of pixels from 0, got -1"},
    {"zoom under 1", R"("slides": [{"source": "a.png", "zoom": 0.5}])", "slides[0].zoom: expected a zoom from 1 to "},
    {"easing unknown", R"("slides": [{"source": "a.png"}], "reveals": {"easing": "bouncy"})",
     R"(reveals.easing: expected linear, ease-in, ease-out or ease-in-out, got "bouncy")"},
    {"sync unknown", R"("slides": [{"source": "a.png"}], "timing": {"sync": "bar"})",
     R"(timing.sync: expected "none", "beats", "bars" or "phrases", got "bar")"},
    {"beats falling", R"("slides": [{"source": "a.png"}], "timing": {"beats": [1, 0.5]})",
     "timing.beats[1]: expected a time after the beat before (1), got 0.5"},
    {"downbeats falling", R"("slides": [{"source": "a.png"}], "timing": {"downbeats": [0, 2, 1.5]})",
     "timing.downbeats[2]: expected a time after the downbeat before (2), got 1.5"},
    {"phrases not a list", R"("slides": [{"source": "a.png"}], "timing": {"phrases": 4})",
     "timing.phrases: expected a list of phrases in seconds, rising, got 4"},
    {"loudness too loud", R"("slides": [{"source": "a.png"}], "sound": {"loudness": -3})",
     "sound.loudness: expected LUFS from -70 to -5, such as -14, or \"off\", got -3"},
    {"loudness a word", R"("slides": [{"source": "a.png"}], "sound": {"loudness": "loud"})",
     R"(sound.loudness: expected LUFS from -70 to -5, such as -14, or "off", got "loud")"},
    {"loop flag of a wrong type", R"("slides": [{"source": "a.png"}], "timing": {"loopPictures": 1})",
     "timing.loopPictures: expected true or false, got 1"},
    {"flag of a wrong type", R"("slides": [{"source": "a.png"}], "timing": {"fitToAudio": "yes"})",
     R"(timing.fitToAudio: expected true or false, got "yes")"},
    {"a long value cut short", R"("slides": [{"source": "a.png"}], "words": {"title": ["a long title given as a list of words"]})",
     R"(words.title: expected a string, got ["a long title given as a list of wor...)"},
};

// Every case must be refused with no document, must start with its message, and must hold no
// newline, so the error stays on one line.
TEST(ShowDocument, ABadValueIsNamedByItsPathAndValue)
{
    for (const BadCase& bad : BadCases) {
        const DocumentRead read = ReadShowDocument(std::string(R"({"version": 1, )") + bad.document + "}");
        EXPECT_FALSE(read.document.has_value()) << bad.name;
        EXPECT_TRUE(read.error.starts_with(bad.message)) << bad.name << ": " << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos) << bad.name << ": " << read.error;
    }
}

TEST(ShowDocument, AVersionItCannotReadIsRefusedByName)
{
    // Unlike BadCases, these are whole documents, because they test the version key and the
    // document's own shape.
    const struct {
        const char* document;
        const char* message;
    } cases[] = {
        {R"({"version": 2, "slides": [{"source": "a.png"}]})",
         "version: 2 is newer than this program reads (up to 1): render it with a newer varcanza-render"},
        {R"({"slides": [{"source": "a.png"}]})", R"(version: missing: a show document starts with "version": 1)"},
        {R"({"version": 0, "slides": [{"source": "a.png"}]})", "version: expected a whole number from 1, got 0"},
        {R"({"version": "1", "slides": [{"source": "a.png"}]})", R"(version: expected a whole number from 1, got "1")"},
        {R"([{"source": "a.png"}])", R"(the document: expected an object, got [{"source":"a.png"}])"},
        {R"({"version": 1,)", "not JSON: parse error at line 1, column 15"},
    };
    // The unfinished JSON is 14 characters long, so the parse error falls at column 15, just past
    // its end.
    for (const auto& bad : cases) {
        const DocumentRead read = ReadShowDocument(bad.document);
        EXPECT_FALSE(read.document.has_value()) << bad.document;
        EXPECT_TRUE(read.error.starts_with(bad.message)) << bad.document << ": " << read.error;
    }
}

} // namespace
} // namespace varcanza
