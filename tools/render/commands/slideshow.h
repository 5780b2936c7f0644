#pragma once

// varcanza-render slideshow: pictures in turn, each held whole and then
// revealed over by the next, written as one animation or video. Needs a
// QGuiApplication (for the picture formats).

#include "slideshow_options.h"
#include "slideshow_slide.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varcanza::render {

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

// varcanza-render render: the show a document describes (see
// docs/show-format.md), its files relative to the document's folder, or its
// plan. A document or a file of it that cannot be read, or a value it
// cannot take, is refused with status 2, naming the JSON path, before
// anything is written.
int RunShowDocument(const ShowDocumentOptions& options);

} // namespace varcanza::render
