#pragma once

// A show as one document: its output, its slides in order, its words, its
// sound and its timing, as a versioned JSON text that the command line
// prints (slideshow --plan), renders (render SHOW.json) and carries in the
// parts of a show, so that every front end reads and writes the same thing.
// See docs/show-format.md. Plain C++20: no Qt, no files; reading checks every
// value and names the first wrong one by its JSON path.

#include "catalogue.h"
#include "easing.h"
#include "fit.h"
#include "geometry.h"
#include "motion.h"
#include "timing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varcanza {

// The version this program writes, and the newest it reads.
inline constexpr int ShowDocumentVersion = 1;

// How a title, a caption or the subtitles look, as far as the document says:
// each setting left out takes the show's, else the role's own.
struct TextLook {
    std::optional<std::string> position; // "top", "middle" or "bottom"
    std::optional<double> size;          // a share of the frame's short side, above 0 and at most 0.5
    std::optional<std::string> colour;   // a colour name or "#rrggbb"; the front end reads it
    bool operator==(const TextLook&) const = default;
};

// The most a slide may be held, in seconds (a day).
inline constexpr double MaxDocumentSeconds = 86'400;

struct DocumentSlide {
    std::string source; // a picture or a clip, relative to the document's folder unless absolute
    bool clip = false;  // a video clip, which plays for its own length unless `hold` trims it
    // Seconds it is shown whole, or with holdInBeats its turn in beats ("8b");
    // none: the show's hold (a clip: its own length).
    std::optional<double> hold;
    bool holdInBeats = false;
    std::optional<EffectSettings> effect; // the reveal that brings it in; none: the show's turn
    std::optional<MotionKind> motion;     // none: the show's
    std::optional<double> zoom;
    std::optional<Fit> fit;
    // What a crop or a camera move keeps whole, in the picture's own upright
    // pixels: focusSet with a box, that box; focusSet without one, the
    // middle and no search; not set, as the show's focus says.
    bool focusSet = false;
    std::optional<RectF> focus;
    // What the box holds: "faces", "salient" (the most salient region) or
    // "given" (by hand); empty when unknown or without a box.
    std::string focusKind;
    std::string caption; // UTF-8; empty for none
    TextLook look;       // its caption's own look
    std::string voice;   // a sound spoken from its reveal in; empty for none
};

// A subtitle: from startMs to endMs, its lines joined by "\n".
struct DocumentCue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;
    int line = 0; // where it was read from, for messages (not written)
};

struct DocumentVoice {
    std::string file;
    double start = 0; // seconds from the show's start
};

// What a document says about the show once it is planned: written by --plan
// and into a part, never needed to render it (reading takes it as it is).
struct DocumentPlan {
    struct Slide {
        double start = 0, hold = 0, transition = 0; // seconds
        std::optional<std::size_t> beat;            // the beat its reveal starts on
    };
    double length = 0;
    std::int64_t frames = 0;
    std::vector<double> beats;             // the beats cut on
    std::vector<double> downbeats;         // the first beat of each bar, up to the show's end
    std::vector<double> phrases;           // the downbeats a phrase starts on, up to the show's end
    std::vector<Slide> slides;
    std::vector<DocumentVoice> voices;     // every voice, placed in the show's time
};

struct ShowDocument {
    int version = ShowDocumentVersion;

    struct Output {
        std::int32_t width = 1920;
        std::int32_t height = 1080;
        FrameRate fps{30};
        std::string background; // a colour name; empty: the default
        Fit fit = Fit::Auto;    // for slides that do not say
        double softness = 0;    // the share of each reveal over which a pixel fades in
        MotionKind motion = MotionKind::None;
        double zoom = DefaultZoom;
        std::uint64_t seed = 0;  // the camera's (Ken Burns) and --effects random's
        bool findFocus = true;   // "focus": "auto" searches each picture's faces or salient region; "none"
        std::optional<int> crf;  // a video's; none: the encoder's default
        std::string preset;
        std::optional<int> quality; // a WebP's; none: lossless
        std::optional<int> loops;   // a GIF's or WebP's; none: for ever
    } output;

    std::vector<DocumentSlide> slides;

    struct Reveals {
        double seconds = 1;
        Easing easing = Easing::Linear;
        // In turn for the slides that name none; empty: the demonstration's runs.
        std::vector<EffectSettings> effects;
        bool random = false; // drawn from the demonstration's runs with output.seed
    } reveals;

    struct Words {
        std::string title;
        std::string font;
        TextLook look;
        std::vector<DocumentCue> subtitles; // rising by start
        std::string subtitlesFile;          // read by the front end when `subtitles` is empty
    } words;

    struct Sound {
        std::vector<std::string> songs;
        double start = 0, fadeIn = 0, fadeOut = 1, crossfade = 0.5;
        bool loop = false;
        std::vector<DocumentVoice> voices;
        double duck = 12; // dB the music is lowered under a voice
        bool clips = false; // the clips' own sound mixed in
        std::optional<double> loudness = -14; // LUFS the show's sound is brought to; none: as the files are
    } sound;

    struct Timing {
        double hold = 3; // seconds, for slides that do not say
        std::string sync = "none"; // "none", "beats", "bars" or "phrases"
        std::optional<std::vector<double>> beats; // seconds from the show's start; none: found in the songs
        // The bars' and phrases' first beats, found with `beats`; none: found in the songs (or,
        // with `beats` given, every fourth beat a bar and no phrase).
        std::optional<std::vector<double>> downbeats, phrases;
        double bpm = 0;
        bool fitToAudio = false;
        bool fitToMusic = false;   // the show ends with the music's last sound
        bool loopPictures = false; // with fitToMusic, the slides again in turn as the music has room for
    } timing;

    std::optional<DocumentPlan> plan;
};

// A document read, or the first thing wrong with it: one line that names
// the JSON path and the value ("slides[3].hold: expected seconds or \"8b\",
// got \"x\"").
struct DocumentRead {
    std::optional<ShowDocument> document;
    std::string error;
};
DocumentRead ReadShowDocument(std::string_view json);

// The document as JSON, every setting written out, two spaces an indent.
std::string WriteShowDocument(const ShowDocument& document);

// The document on one line, its plan included: what a show's part carries.
std::string ShowDocumentLine(const ShowDocument& document);

// The document's canonical form: compact JSON with its keys in order and
// every default written, without its plan and, when `withoutFiles`, with
// every file name left empty (a show is the same one wherever its files are;
// their contents are compared apart, in DocumentFiles' order).
std::string CanonicalShowText(const ShowDocument& document, bool withoutFiles);

// Every file the document names, in a fixed order: slides (and their
// voices), songs, voices, the subtitles' file.
std::vector<std::string> DocumentFiles(const ShowDocument& document);

// An effect as a document (and a list line's effect=) writes it, every option
// named: "interlace,passes=3,by-columns".
std::string EffectText(const EffectSettings& effect);

} // namespace varcanza
