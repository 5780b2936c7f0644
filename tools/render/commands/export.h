#pragma once

// varcanza-render export: one reveal from a picture to another, drawn by the
// show engine as a show of two pictures, or the window's demonstration,
// played run after run; written at a steady pace. Needs a QGuiApplication
// (for the picture formats).

#include "catalogue.h"
#include "easing.h"
#include "motion.h"
#include "output_options.h"
#include "placement.h"
#include "shown_picture.h"
#include "timing.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varcanza::render {

// What the reveal is: the effect, and how its steps spread over time.
struct RevealOptions {
    // The effect with its options; empty for the demonstration's runs in turn.
    std::optional<EffectSettings> effect = EffectSettings();
    // The run's length in seconds; without it, the window's pace.
    std::optional<double> duration;
    Easing easing = Easing::Linear; // how the steps spread over the duration
    // The share of the run (0 to 1) over which each pixel fades in after its
    // step; 0 is the exact hard edge.
    double softness = 0.0;
};

struct ExportOptions {
    // The output's size, 0 x 0 without --size: the panes' when neither
    // picture is given, else the --from picture's, upright, made to fit inside
    // PhotoBounds (never enlarged). Its fit, without --fit: None on the panes'
    // size, else Cover.
    OutputOptions output;
    // With a picture given, the duration is PhotoDuration unless --duration
    // says otherwise ("--duration pace": the window's pace).
    RevealOptions reveal;
    std::string from; // the picture shown first (the effects' Dst); empty: LowerPictureName beside the program
    std::string to;   // the picture that spreads over it (the effects' Src); empty: UpperPictureName
    double hold = 0.0; // seconds the finished picture stays at the end
    // How the pictures move: both over the whole animation, hold included,
    // the --from picture as a show's first and the --to picture as its second.
    MotionOptions motion;
    // --focus auto (the default): a cover or a camera move keeps each
    // picture's faces, else its most salient region, whole (FindFocus);
    // none: it goes by the middle.
    bool findFocus = true;
};

// What a photo's export is made to by default: the --from picture fitted
// inside a 1080p screen, and a reveal a viewer can follow.
inline constexpr std::int32_t PhotoBoundsWidth = 1920;
inline constexpr std::int32_t PhotoBoundsHeight = 1080;
inline constexpr double PhotoDuration = 2.0;

// A size made to fit inside `bounds`, keeping its shape; never enlarged.
QSize FitInside(QSize size, QSize bounds);

// The animation's size and how the pictures fill it (see ExportOptions),
// given the --from picture's upright size.
struct Layout {
    QSize size;
    Fit fit;
};
Layout LayoutOf(const ExportOptions& options, QSize from);

// The pixel steps the reveal (or the demonstration) makes over panes of a size.
std::int64_t StepsOf(const RevealOptions& reveal, QSize size);

// Plays the demonstration's runs (or the one effect) once, `to` spreading
// over `from` (two placed RGBX8888 pictures of one size), and calls `frame`
// for every frame of `timing`, in order, with the canvas as it is after the frame's steps (valid during the
// call only) and the region where pixels were set since the frame before.
// For the demonstration, the canvas shows `from` again before each run.
using FrameHandler = std::function<void(std::int64_t frame, const QImage& canvas, const QRegion& set)>;
void PlayFrames(const RevealOptions& reveal, QImage from, QImage to, const FrameTiming& timing,
                const FrameHandler& frame);

// The whole command: reads, plays, writes; a failure is printed as one line.
// Returns the exit status: 0, 1 for a failure, 2 for a bad --background or a
// video to a terminal, 128 + n when signal n stopped it.
int RunExport(const ExportOptions& options);

} // namespace varcanza::render
