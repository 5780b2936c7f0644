#pragma once

// A slideshow and its document (document.h): the document made of what the
// command line gathered, and the slides and settings that a document gives
// the show, so that a show given by its arguments and one given by its
// document are rendered by the same steps.

#include "document.h"
#include "slideshow_options.h"
#include "slideshow_slide.h"

#include <QString>

#include <string>
#include <vector>

namespace varcanza::render {

// The document of the show that `options` ask for, made of `slides` as
// gathered and checked (their reveals settled, each clip's length known),
// the subtitles read (throws RenderError naming the file or its line). File
// names are as given.
ShowDocument DocumentOf(const SlideshowOptions& options, const std::vector<Slide>& slides);

// The show a document gives: its settings over `output` (the command's: where
// it goes and how it reports; the document's size, rate, background and
// quality unless `output` says otherwise, as the render command's options
// do) and its slides, each file taken relative to `folder` unless absolute.
// Throws RenderError (status 2) naming the JSON path of a value the program
// cannot take (a colour it does not know).
struct DocumentShow {
    SlideshowOptions options;
    std::vector<Slide> slides;
};
DocumentShow ShowOf(const ShowDocument& document, const QString& folder, const OutputOptions& output,
                    const GivenOutput& given = {});

// Reads a show document from `path` (up to 16 MB). Throws RenderError
// (status 2) naming the file, or the JSON path of the first thing wrong.
ShowDocument ReadDocumentFile(const std::string& path);

// The document with every file name made absolute (from the working folder),
// for a document that is kept somewhere else.
ShowDocument WithAbsolutePaths(ShowDocument document);

} // namespace varcanza::render
