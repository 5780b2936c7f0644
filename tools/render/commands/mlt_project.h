#pragma once

// A resolved show as an MLT XML project that Shotcut and Kdenlive open and
// melt renders: the pictures on two video tracks taking turns (each reveal a
// transition between its neighbours), the words as the editor's own text,
// the music, the voices and the ducking as keyframed volume. Plain C++ over
// the show engine's geometry: what the show is comes in as an EditorShow,
// made from the show by editor_project.h.

#include "catalogue.h"
#include "fit.h"
#include "geometry.h"
#include "motion.h"
#include "timing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// Which editor the project is written for.
enum class EditorFlavour { Shotcut, Kdenlive };

// One picture or clip of the show, on screen over frames [start, end): from
// the first frame of the reveal that brings it in (0 for the first) to the
// end of the reveal that takes it away (the show's end for the last).
struct EditorPicture {
    std::string path;   // absolute, UTF-8
    bool clip = false;  // a video clip, playing from its start at `start`
    bool clipSound = false; // a clip whose sound is mixed into the show's
    Size size;          // upright pixels (a clip's as shown)
    Fit fit = Fit::Cover; // Auto settled already
    std::optional<RectF> focus; // in the picture's own upright pixels
    MotionOptions motion;
    std::int64_t start = 0, end = 0;
    std::int64_t holdStart = 0, holdEnd = 0; // the frames it is held whole
};

// The reveal that brings picture i + 1 in over picture i: frame j of its
// steps.size() frames (from `start`) shows steps[j] of its `total` steps.
struct EditorReveal {
    EffectSettings effect{EffectId::Sweep};
    std::int64_t start = 0;
    std::vector<std::int64_t> steps;
    std::int64_t total = 0;
    // The frei0r plugin of the effect is found on this machine; without it
    // the reveal is the editor's luma transition over `wipeMap`.
    bool plugin = true;
    std::string wipeMap; // absolute path of the effect's 16-bit map, for the luma transition
};

enum class EditorTextRole { Title, Caption, Subtitle };

// Words over frames [in, out): laid out in the band `band` (the engine's
// place), letters of `pixelSize` pixels, fading in over `fadeIn` frames and
// out over `fadeOut`. `picture` is the picture they belong to (for the track
// they are laid over), -1 for subtitles.
struct EditorText {
    EditorTextRole role = EditorTextRole::Caption;
    std::string text; // UTF-8, lines joined by "\n"
    Rect band;
    int pixelSize = 12;
    std::uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    std::string family;                 // empty: sans-serif
    std::int64_t in = 0, out = 0;
    std::int64_t fadeIn = 0, fadeOut = 0;
    int picture = 0;
};

// A sound file, its length in seconds.
struct EditorSound {
    std::string path; // absolute
    double seconds = 0;
};

struct EditorVoice {
    EditorSound sound;
    double start = 0; // seconds from the show's start
};

struct EditorMusic {
    std::vector<EditorSound> songs; // in turn
    double start = 0;               // seconds into the first song
    double fadeIn = 0, fadeOut = 0, crossfade = 0;
    bool loop = false;
    std::vector<EditorVoice> voices;
    double duckDb = 12;
};

struct EditorShow {
    std::int32_t width = 1920, height = 1080;
    FrameRate fps{30};
    std::int64_t frames = 0;
    std::uint32_t background = 0xFF000000; // 0xAARRGGBB, opaque
    std::vector<EditorPicture> pictures;
    std::vector<EditorReveal> reveals; // reveals[i] brings pictures[i + 1] in
    double softness = 0;
    std::vector<EditorText> texts;
    EditorMusic music;
    // Kdenlive's subtitle track: a SubRip file beside the project (absolute
    // path), written by the caller; empty for none. Shotcut gets the cues as
    // text of role Subtitle.
    std::string subtitleFile;
};

// The project's XML. Paths are written relative to `projectFolder` (absolute)
// where they lie inside it, else absolute. `notes` gets one line for each
// thing the editor plays otherwise than the show (a luma transition for a
// missing plugin, say).
std::string MltProjectXml(const EditorShow& show, EditorFlavour flavour, const std::string& projectFolder,
                          std::vector<std::string>& notes);

// The frei0r plugin file of an effect, "varcanza_sweep.so", found in the
// folders of FREI0R_PATH, else the usual ones; empty when it is not there.
std::string FindFrei0rPlugin(EffectId effect);

// XML text with &, <, >, " and ' escaped.
std::string XmlEscaped(std::string_view text);

} // namespace varcanza::render
