#pragma once

// varcanza-render join: the parts of a show, rendered apart with --part,
// joined into one video without encoding its pictures again, with the show's
// sound encoded once over the whole length.

#include "output_options.h"
#include "sound_settings.h"

#include <string>
#include <vector>

namespace varcanza::render {

struct JoinOptions {
    std::vector<std::string> parts; // in any order
    OutputOptions output;           // an .mp4 or .webm file, and how it is written and reported
    SoundSettings sound;            // the show's sound, or none
};

// Checks that the parts are all there, once each, and of one show (their
// metadata: the show's fingerprint, I/N, the frames), refusing a foreign,
// duplicated or missing part by name (status 1), and joins them. Returns the
// exit status as RenderJob::Run does.
int RunJoin(const JoinOptions& options);

} // namespace varcanza::render
