#pragma once

// A slideshow's storyboard: one picture to read the show at a glance
// (--plan=sheet).

#include "fit.h"
#include "geometry.h"
#include "show_timing.h"
#include "slide_timing.h"
#include "slideshow.h"
#include "slideshow_options.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// A slide as the storyboard shows it.
struct StoryboardSlide {
    QString path;
    bool clip = false;
    double start = 0;      // when the reveal that brings it in starts; 0 for the first
    double hold = 0;       // how long it is shown whole
    double transition = 0; // that reveal's length; 0 for the first
    std::string caption;   // UTF-8
    Fit fit = Fit::Auto;
    std::optional<RectF> focus; // in the picture's own upright pixels
};

// The music under the slides: its waveform and marks, in seconds from the show's start.
struct StoryboardMusic {
    std::vector<float> levels; // its level every levelStep seconds
    double levelStep = 0;
    std::vector<double> beats, downbeats, phrases;
};

// Where a thumbnail of `slide`'s picture (of `picture`'s upright size) is
// cut by the frame: the part of the picture a frame of `canvas`'s size
// shows, as the render places it (PlacementOf), in the picture's pixels.
RectF ShownPart(const StoryboardSlide& slide, Size picture, QSize canvas);

// Where the thumbnail of slide `index` of `count` lies on their storyboard,
// for a show of `canvas`'s shape.
QRect StoryboardCell(std::size_t index, std::size_t count, QSize canvas);

// The storyboard: a grid of the slides in turn, each its whole picture
// (dimmed outside the part the frame shows, that part outlined in yellow,
// its focus box in cyan) with its number, its time and its caption; under
// them the show's timeline: the music's waveform with its beats (short grey
// ticks), downbeats (longer white ticks) and phrases (orange lines), and
// each reveal drawn where it falls (a red band as long as the reveal, the
// number of the slide it brings in). `length` is the show's, in seconds.
QImage DrawStoryboard(const std::vector<StoryboardSlide>& slides, QSize canvas, double length,
                      const StoryboardMusic& music);

// Draws the storyboard and writes it as a PNG at `path`, whole or not at
// all (as an --out is written), replacing a file there only with
// `overwrite`; throws RenderError.
void WriteStoryboard(const std::string& path, bool overwrite, const std::vector<StoryboardSlide>& slides,
                     QSize canvas, double length, const StoryboardMusic& music);

// The storyboard of a planned show (--plan=sheet) at options.sheet: `slides`
// as `timing` places them, with `focus` (each slide's, as found), over the
// show's music (its waveform from the video module, read whole) and the
// beats `beats` it was cut on (or, not cut on them, the music's own).
void WriteShowStoryboard(const std::vector<Slide>& slides, const SlideshowOptions& options, const SlideTiming& timing,
                         const ShowBeats& beats, const std::vector<std::optional<RectF>>& focus);

} // namespace varcanza::render
