#pragma once

// When each picture of a slideshow falls: as its holds ask, stretched to the
// music's length, or cut on the music's beats.

#include "slide_timing.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"

#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// Seconds to the millisecond, without trailing zeros: "3", "2.5", "0.033".
std::string SecondsText(double seconds);

// `seconds` rounded up to a whole frame at `fps`: a show fitted to its sound
// lasts at least as long as the sound, never a part of a frame less.
double UpToFrame(double seconds, FrameRate fps);

// What a show cut on the beat was cut on.
struct ShowBeats {
    // The beats found in the music (or read from --beats) up to the show's
    // end, and where the show goes on before the first or after the last,
    // the beats it cut on there: at the median interval, as SlideTiming::OnBeats counts them.
    std::vector<double> times;
    // The second at which each reveal starts, on one of them.
    std::vector<double> reveals;
    // The beats as found in the music (or read from --beats): given as
    // --beats, they time the show again without a search.
    std::vector<double> found;
    // The first beat of each bar and the downbeats phrases start on, found
    // in the music, up to the show's end.
    std::vector<double> downbeats;
    std::vector<double> phrases;
    // The downbeats and phrases as found in the music (or read with the
    // beats), whole: given with --beats, they time the show again without a search.
    std::vector<double> foundDownbeats, foundPhrases;
};

// The timing of `slides` (read, in order) as `options` ask. With --sync, the
// music's beats are found (only as much of it as the show could need, unless
// the show ends with it) or read from --beats, and the reveals start on them;
// a clip's turn ends on the last beat before the clip does, and is at least
// one transition longer than its reveal in. Music with no steady beat is
// told through `note`, and the show keeps the timing asked for (a hold in
// beats then lasts --hold). When the show is cut on the beat and `beats` is
// given, it gets what the show was cut on. Throws RenderError: a hold in
// beats without --sync, or reveals that outlast the music the show is
// fitted to.
SlideTiming TimeShow(const std::vector<Slide>& slides, const SlideshowOptions& options,
                     const std::function<void(const std::string&)>& note, ShowBeats* beats = nullptr);

} // namespace varcanza::render
