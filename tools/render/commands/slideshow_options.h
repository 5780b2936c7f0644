#pragma once

// What varcanza-render slideshow asks for (read by slideshow_command.cpp).

#include "catalogue.h"
#include "options.h"
#include "picture_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

struct SlideshowOptions {
    // Where and how the frames go: out, its kind and pattern, size, fit,
    // background, fps, easing, quality, quiet and overwrite as export reads
    // them (its effect, pictures and duration are not used).
    ExportOptions output;
    // The pictures, clips and folders in order, from the command line or
    // from the lines of `list` (relative to the list's folder).
    std::vector<std::string> pictures;
    std::string list;
    double hold = 3.0;       // seconds each picture is shown whole (a list line may say otherwise)
    double transition = 1.0; // seconds of each reveal
    // The reveals in turn (a list line's effect= comes first); empty: the
    // demonstration's runs in turn.
    std::vector<EffectSettings> effects;
    // Each reveal drawn from the demonstration's runs by a generator seeded so.
    std::optional<std::uint64_t> randomSeed;
    std::string audio; // a sound file for the video, or empty
    bool audioLoop = false;
    bool fitToAudio = false;
    bool skipBad = false;
    // What a folder given as a picture brings in, and in what order.
    FolderOrder folderOrder = FolderOrder::Taken;
    bool recursive = false;
    bool clipAudio = false; // clips' sound mixed into the video's (--clip-audio mix)
};

// Reads "--effects": effect names with their options, all separated by
// commas ("sweep,by-columns,interlace,passes=3" is two effects: an item that
// is not an effect's name is an option of the effect before it). Says why not.
std::string ParseEffectList(std::string_view text, std::vector<EffectSettings>& effects);

} // namespace varcanza::render
