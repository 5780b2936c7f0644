#pragma once

// SlideshowOptions: what varcanza-render slideshow asks for.

#include "catalogue.h"
#include "easing.h"
#include "motion.h"
#include "mlt_project.h"
#include "output_options.h"
#include "picture_folder.h"
#include "slide_list.h"
#include "sound_settings.h"
#include "subtitles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varcanza::render {

// What the reveals between the pictures are.
struct SlideReveals {
    // The reveals in turn (a list line's effect= comes first); empty: the
    // demonstration's runs in turn.
    std::vector<EffectSettings> effects;
    // Each reveal drawn from the demonstration's runs by a generator seeded so.
    std::optional<std::uint64_t> randomSeed;
    double seconds = 1.0;           // each reveal's length
    Easing easing = Easing::Linear; // how each reveal's steps spread over it
    // The share of each reveal (0 to 1) over which each pixel fades in after
    // its step; 0 is the exact hard edge.
    double softness = 0.0;
    // --seed, for a dissolve whose effect text (--effects or a list line's
    // effect=) gives no seed.
    std::optional<std::int32_t> effectSeed;
};

// Whether the reveals start on the music's beats, on the first of each bar,
// or on bars with a new picture on each phrase.
enum class BeatSync { None, Beats, Bars, Phrases };

// How --plan prints the show: JSON, a table to read, or a storyboard picture.
enum class PlanFormat { Json, Text, Sheet };

struct SlideshowOptions {
    OutputOptions output; // its size always given (1920 x 1080 by default); fit: Auto by default
    SlideReveals reveals;
    // How the pictures move through their time on screen (a list line may
    // say otherwise); its seed is --seed's.
    MotionOptions motion;
    std::string title; // UTF-8, over the first picture; empty for none
    std::string font;  // the family of the title and captions; empty for the default sans-serif
    CaptionLook text;  // how the title and captions look (a list line may say otherwise for its caption)
    std::string subtitles; // a SubRip or WebVTT file, drawn on the frames and a track of a video; empty for none
    // The subtitles' cues read already (a show document's): drawn instead of the file's.
    std::optional<std::vector<SubtitleCue>> subtitleCues;
    // The pictures, clips and folders in order, from the command line or
    // from the lines of `list` (relative to the list's folder).
    std::vector<std::string> pictures;
    std::string list;
    double hold = 3.0; // seconds each picture is shown whole (a list line may say otherwise)
    SoundSettings sound; // the video's music, or none
    BeatSync sync = BeatSync::None;
    bool fitToAudio = false;
    // The show ends with the music's last sound, the last reveal on its last phrase (--fit-to-music).
    bool fitToMusic = false;
    // The pictures again, as often as the music has room for (--loop-pictures).
    bool loopPictures = false;
    bool skipBad = false;
    // What a folder given as a picture brings in, and in what order.
    FolderOrder folderOrder = FolderOrder::Taken;
    bool recursive = false;
    bool clipAudio = false; // clips' sound mixed into the video's (--clip-audio mix)
    // --focus auto (the default): a cover or a camera move keeps each
    // picture's faces, else its most salient region, whole (FindFocus);
    // none: it goes by the middle. A list line's focus= gives its own box.
    bool findFocus = true;
    double bpm = 0; // the octave of the tempo the music's beats are found at (--bpm); 0: as found
    // The beats to cut on, read from --beats FILE instead of found in the
    // music: seconds from the show's start, rising, at least two.
    std::optional<std::vector<double>> beats;
    // With `beats`, the bars' and phrases' first beats found with them (a
    // planned document's): none, every fourth beat a bar and no phrase.
    std::optional<std::vector<double>> downbeats, phrases;
    // The show's plan printed instead of the show (--plan).
    std::optional<PlanFormat> plan;
    // A project for this video editor written instead of the show (--to).
    std::optional<EditorFlavour> editor;
    std::string sheet; // with PlanFormat::Sheet, the PNG the storyboard is written to
};

// Which of a document's output settings the command line gives instead.
struct GivenOutput {
    bool size = false, fps = false, background = false, fit = false, crf = false, preset = false, quality = false,
         loops = false;
};

// What varcanza-render render asks for: the show a document describes.
struct ShowDocumentOptions {
    std::string document; // the JSON file
    OutputOptions output; // where the show goes; its size, rate and quality where `given` says
    GivenOutput given;
    bool skipBad = false;
    std::optional<PlanFormat> plan;
    // A project for this video editor written instead of the show (--to).
    std::optional<EditorFlavour> editor;
};

// An effect read from text that takes a seed and was not given one takes
// `seed`, if given.
inline void SeedUnlessGiven(ParsedEffect& parsed, std::optional<std::int32_t> seed)
{
    if (!parsed.settings || !seed)
        return;
    const auto index = parsed.settings->Info().OptionIndex("seed");
    if (index && !parsed.given[*index])
        parsed.settings->Set("seed", *seed);
}

} // namespace varcanza::render
