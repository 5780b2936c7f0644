/*
 * Runs the beats subcommand: it finds the beats of one sound file and prints them to stdout,
 * either one time a line or as a JSON object of the BPM, the beats, the downbeats and the phrases
 * with their strengths. Any failure prints one "varcanza-render:" line to stderr and returns 1;
 * success returns 0.
 */
#include "beats.h"

#include "render_error.h"
#include "video_module.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace varcanza::render {

namespace {

// The length snprintf returns is used as is; the formats used here produce text well under 32
// characters.
std::string Formatted(const char* format, double value)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, static_cast<std::size_t>(length));
}

} // namespace

int RunBeats(const BeatsOptions& options)
{
    try {
        // The file is passed as a sound setting with its only track and the given start offset.
        const MusicBeats beats
            = FindMusicBeats(SoundSettings{.tracks = {options.audio}, .start = options.start}, 0, options.bpm);
        if (!beats.steady) {
            std::fprintf(stderr, "varcanza-render: '%s': no steady beat found (speech, silence or noise?)\n",
                         options.audio.c_str());
            return 1;
        }
        std::string text;
        if (options.json) {
            text = "{\"bpm\": " + Formatted("%.1f", beats.bpm) + ", \"beats\": [";
            for (std::size_t i = 0; i < beats.times.size(); ++i)
                text += (i > 0 ? ", " : "") + Formatted("%.3f", beats.times[i]);
            // Each call closes the array before it, then opens its own; the final "]}" closes the
            // phrases array.
            const auto marked = [&](const char* name, const std::vector<MarkedTime>& marks) {
                text += std::string("], \"") + name + "\": [";
                for (std::size_t i = 0; i < marks.size(); ++i)
                    text += (i > 0 ? ", " : "") + ("{\"time\": " + Formatted("%.3f", marks[i].time))
                          + (", \"strength\": " + Formatted("%.2f", marks[i].strength) + "}");
            };
            marked("downbeats", beats.downbeats);
            marked("phrases", beats.phrases);
            text += "]}\n";
        } else {
            for (const double time : beats.times)
                text += Formatted("%.3f\n", time);
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        // In plain mode the BPM goes to stderr, so stdout holds nothing but times and can be used
        // directly as a --beats file.
        if (!options.json)
            std::fprintf(stderr, "%.1f BPM\n", beats.bpm);
        return 0;
    } catch (const RenderError& error) {
        // The file is the command's argument here, not an --audio option.
        std::string message = error.what();
        // Drops "--audio " (8 characters) and keeps the quoted file: "--audio 'a.mp3': ..."
        // becomes "'a.mp3': ...".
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
