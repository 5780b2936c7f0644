#pragma once

// The options that say what a slideshow's music is and how it leads: the
// files, where they start, the fades, the loop, the cut on the beat, and the
// voices spoken over it.

#include "slideshow_options.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

namespace varcanza::render {

class SoundArguments {
public:
    // Adds --audio (again for each further file), --audio-start, --fade-in,
    // --fade-out, --audio-loop, --fit-to-audio, --sync, --voice (again for
    // each further voice), --duck, --fit-to-music, --loop-pictures and
    // --loudness to `command`.
    explicit SoundArguments(CLI::App& command);
    SoundArguments(const SoundArguments&) = delete;
    SoundArguments& operator=(const SoundArguments&) = delete;

    // After a parse: the sound, the sync and the fit into `options` (its
    // output's kind read already), or the error.
    std::string Read(SlideshowOptions& options) const;

private:
    CLI::App& command_;
    std::vector<std::string> tracks_, voices_;
    std::string start_, fadeIn_, fadeOut_, sync_, duck_, loudness_;
    bool loop_ = false;
    bool fit_ = false;
    bool fitMusic_ = false;
    bool loopPictures_ = false;
};

} // namespace varcanza::render
