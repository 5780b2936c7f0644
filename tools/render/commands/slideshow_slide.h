#pragma once

// Slide: one picture or clip of a slideshow, its file found and its settings
// settled, as the stages of a show (timing, words, sound, frames) take it.

#include "geometry.h"
#include "slideshow_options.h"

#include <QString>

#include <optional>
#include <string>

namespace varcanza::render {

struct Slide {
    QString path;      // as Qt opens it
    std::string shown; // in messages: "'b.jpg'", or "'b.jpg' (--list 'show.txt', line 3)"
    double hold = 0;          // seconds, or with holdInBeats beats
    bool holdInBeats = false; // its list line's hold=8b
    std::optional<EffectSettings> effect; // the reveal that brings it in, if its line says
    MotionOptions motion{};               // how it moves
    Fit fit = Fit::Auto;                  // how it fills the frame
    std::string caption;                  // UTF-8; empty for none
    CaptionLook look{};                   // its caption's own look, from its list line
    std::string voice{};                  // a sound file spoken from its reveal in (local 8-bit); empty for none
    bool clip = false;                    // a video clip (IsClipName), which plays for its own length
    bool holdSet = false;                 // `hold` from a list line's hold=, which trims a clip
    bool sound = false;                   // a clip with a sound track
    // What a cover keeps in frame and a zoom is centred on, in the picture's
    // own upright pixels; none: the middle.
    std::optional<RectF> focus{};
    // Whether `focus` is settled (given, or searched already): none then
    // means the middle, without a search.
    bool focusKnown = false;
    // What a settled `focus` holds: "faces", "salient" or "given"; empty when unknown.
    std::string focusKind{};
};

} // namespace varcanza::render
