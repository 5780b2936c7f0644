#pragma once

// The words of a slideshow: how its title, captions and subtitles look, the
// check that each fits the frame before anything is made, and the
// subtitles read from their file.

#include "caption.h"
#include "output_options.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"
#include "subtitles.h"
#include "timed_captions.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// The title's look: --text-size (its letters 9/5 of a caption's) and
// --text-colour; in the middle of the frame, or at the top when the first
// picture's caption is in the middle.
CaptionStyle TitleStyle(const SlideshowOptions& options, const std::vector<Slide>& slides);
// A slide's caption's look: its list line's caption-*, else --text-*.
CaptionStyle CaptionStyleOf(const SlideshowOptions& options, const Slide& slide);
// The subtitles' look: --text-size and --text-colour; at the bottom, or at
// the top when a caption of the show is at the bottom.
CaptionStyle SubtitleStyle(const SlideshowOptions& options, const std::vector<Slide>& slides);

// Throws RenderError naming a title (status 2: an argument) or a caption
// (status 1, with its list line) that does not fit a frame of `size`.
void CheckShowText(const std::vector<Slide>& slides, const SlideshowOptions& options, QSize size);

// A show's subtitles: each cue laid out for `size` in `style`, over the
// frames whose time at `fps` falls within its span (cues at the same time
// share one caption, a line each), and the cues as a video's track.
struct ShowSubtitles {
    TimedCaptions frames;
    std::vector<TimedText> track;
};

// The cues of a SubRip or WebVTT file, each with its line. Throws
// RenderError naming the file (and its line) when it cannot be read or has a
// mistake.
std::vector<SubtitleCue> ReadSubtitleCues(const std::string& path);

// Lays out the show's subtitles for a show of `frames` frames of `size` at
// `fps`: the cues read already (a document's), else those of the file of
// --subtitles (SubRip or WebVTT); nothing without either. The cues are kept
// to the show (SubtitleSpans): those past its end are cut there, with a note;
// cues that overlap become spans that do not, each with every line then
// running. Throws RenderError naming the file and line (or the document's
// cue) when it cannot be read, has a mistake, or a span's words do not fit.
ShowSubtitles ReadShowSubtitles(const SlideshowOptions& options, const CaptionStyle& style, QSize size, FrameRate fps,
                                std::int64_t frames, const std::function<void(const std::string&)>& note);

} // namespace varcanza::render
