#include "beats.h"

#include "render_error.h"
#include "video_module.h"

#include <cstdio>
#include <new>
#include <string>

namespace varcanza::render {

int RunBeats(const BeatsOptions& options)
{
    try {
        const MusicBeats beats = FindMusicBeats(SoundSettings{.tracks = {options.audio}, .start = options.start});
        if (!beats.steady) {
            std::fprintf(stderr, "varcanza-render: note: no steady beat in '%s' (%zu beats found, none to cut on)\n",
                         options.audio.c_str(), beats.times.size());
            return 0;
        }
        std::string lines;
        for (const double time : beats.times) {
            char line[32];
            const int length = std::snprintf(line, sizeof line, "%.3f\n", time);
            lines.append(line, static_cast<std::size_t>(length));
        }
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "%.1f BPM\n", beats.bpm);
        return 0;
    } catch (const RenderError& error) {
        // The file is the command's argument here, not an --audio option.
        std::string message = error.what();
        if (message.starts_with("--audio '"))
            message.erase(0, 8);
        std::fprintf(stderr, "varcanza-render: %s\n", message.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "varcanza-render: out of memory\n");
        return 1;
    }
}

} // namespace varcanza::render
