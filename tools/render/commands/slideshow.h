#pragma once

// varcanza-render slideshow: pictures in turn, each held whole and then
// revealed over by the next, written as one animation or video. Needs a
// QGuiApplication (for the picture formats).

#include "geometry.h"
#include "slideshow_options.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varcanza::render {

// One picture of the show, its file found and its settings settled.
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
};

// The show's pictures and clips from the command line or the list file, each
// list name taken relative to the list's folder, with their settings: a list
// line's own, else the command line's. A folder gives what ListFolder finds
// in it, each with the settings of its argument or line, and one note
// through `note` for the files passed over. Throws RenderError for a list
// that cannot be read or has a mistake (naming its line), and for a folder
// without pictures.
std::vector<Slide> GatherSlides(const SlideshowOptions& options,
                                const std::function<void(const std::string&)>& note = {});

// The reveal that brings in picture i (from 1) of `slides`: its list line's
// effect=, else --effects in turn, else drawn at random, else the
// demonstration's runs in turn.
std::vector<EffectSettings> RevealsOf(const std::vector<Slide>& slides, const SlideReveals& reveals);

// The whole command: errors are printed as one line. Returns the exit
// status: 0, 1 for a failure, 2 for a bad --background or a video to a
// terminal, 128 + n when signal n stopped it.
int RunSlideshow(const SlideshowOptions& options);

} // namespace varcanza::render
