#pragma once

// varcanza-render slideshow --to shotcut|kdenlive: the show, resolved as for
// rendering, written as an MLT project for a video editor (mlt_project.h),
// with the files it needs beside it: a wipe map for each reveal whose frei0r
// plugin is not installed, and for Kdenlive the subtitles as SubRip.

#include "slide_timing.h"
#include "slideshow.h"
#include "sound_settings.h"

#include <QColor>

#include <functional>
#include <string>
#include <vector>

namespace varcanza::render {

// Writes the project of `slides` (read, in order) timed by `timing`, with
// `reveals` between them and `sound` (voices placed); every file is written
// whole or none is. `cues` are the subtitles. Notes go through `note`.
// Throws RenderError.
void WriteEditorProject(const std::vector<Slide>& slides, const SlideshowOptions& options, const SlideTiming& timing,
                        const std::vector<EffectSettings>& reveals, const SoundSettings& sound,
                        const std::vector<TimedText>& cues, QColor background,
                        const std::function<void(const std::string&)>& note);

} // namespace varcanza::render
