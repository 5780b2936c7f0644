#pragma once

// A slideshow's list file: one picture a line, in the order shown.
//
//   # a comment: a line whose first character other than a space is '#'
//   beach.jpg
//   photos/harbour at dusk.jpg   hold=5  motion=pan
//   ../summit.jpg  effect=interlace,passes=3,by-columns  hold=2.5  caption=At the top, at last
//   lake.jpg  voice=lake.m4a  caption-position=top  caption-colour=#ffd700  caption=The lake
//
// A line is a file name, then any of `hold=SECONDS` (how long this picture
// is shown whole; `hold=8b`, in a show cut on the beat: its turn in beats),
// `effect=NAME[,OPTION[=VALUE]...]` (the reveal that brings
// this picture in, as the catalogue reads it), `motion=KIND` and `zoom=Z`
// (how it moves), `fit=HOW` (how it fills the frame), `focus=X,Y,W,H` (the
// part a crop or a camera move keeps whole), `voice=FILE` (a sound
// spoken over the music from the start of its reveal in, relative to the
// list's folder, without spaces), `caption-position=top|middle|bottom`,
// `caption-size=S` (a share of the frame's short side) and
// `caption-colour=COLOUR` (how its caption looks), each after a space, and
// last `caption=TEXT`, whose text runs to the end of the line. The name
// is the rest of the line, spaces and all, so the settings come after it.
// Blank lines count for the line numbers and nothing else; a leading UTF-8
// byte-order mark and line ends of "\r\n" are taken too.

#include "caption.h"
#include "catalogue.h"
#include "focus_crop.h"
#include "motion.h"
#include "placement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varcanza::render {

// How a caption looks, as far as it is asked: each setting left out takes
// the show's, else the role's own.
struct CaptionLook {
    std::optional<CaptionPosition> position;
    std::optional<double> size; // a share of the frame's short side
    std::optional<QColor> colour;
};

// The most a caption's letters may be, as a share of the frame's short side.
inline constexpr double MaxCaptionSize = 0.5;

// Reads "top", "middle" or "bottom".
std::optional<CaptionPosition> CaptionPositionNamed(std::string_view name);
// Reads a share of the short side from above 0 to MaxCaptionSize, such as 0.06.
std::optional<double> CaptionSizeOf(std::string_view text);
// Reads a colour Qt knows by name ("gold") or "#rrggbb", opaque.
std::optional<QColor> CaptionColourOf(std::string_view text);

struct SlideLine {
    std::string picture; // as written: relative to the list's folder unless absolute
    int line = 0;        // from 1
    std::optional<double> hold; // seconds, or with holdInBeats whole beats
    bool holdInBeats = false;
    std::optional<EffectSettings> effect;
    bool seedGiven = false; // effect= names a seed
    std::optional<MotionKind> motion;
    std::optional<double> zoom;
    std::optional<Fit> fit;
    // In the picture's own upright pixels (its file's, whatever size it is
    // decoded to); it may reach past the picture, which clips it.
    std::optional<PixelRect> focus;
    std::string caption; // UTF-8; empty for none
    CaptionLook look;    // its caption's own look
    std::string voice;   // as written; empty for none
};

// The pictures, or (with none) what is wrong: "line N: ...".
struct SlideList {
    std::vector<SlideLine> slides;
    std::string error;
};

inline constexpr double MaxSlideSeconds = 86'400.0;
inline constexpr double MaxSlideBeats = 100'000.0;

SlideList ParseSlideList(std::string_view text);

} // namespace varcanza::render
