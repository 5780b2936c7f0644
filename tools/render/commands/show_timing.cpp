#include "show_timing.h"

#include "render_error.h"
#include "video_module.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace varcanza::render {

namespace {

// Seconds as people write them: "3 s", "2.5 s", "3.142 s".
std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string shown = text;
    while (shown.ends_with('0'))
        shown.pop_back();
    if (shown.ends_with('.'))
        shown.pop_back();
    return shown + " s";
}

// How much of the music the beats are wanted from: all of it for a show
// fitted to it; else the show's own length, a quarter more and five seconds
// (rounding its turns to beats seldom adds more; past the beats found, the
// beat goes on at the music's tempo).
double MusicNeeded(const std::vector<double>& holds, double transition, bool fitted)
{
    if (fitted)
        return 0; // all of it
    const double asked = std::accumulate(holds.begin(), holds.end(), 0.0) + transition * static_cast<double>(holds.size() - 1);
    return 1.25 * asked + 5;
}

} // namespace

SlideTiming TimeShow(const std::vector<Slide>& slides, const SlideshowOptions& options,
                     const std::function<void(const std::string&)>& note)
{
    const double transition = options.reveals.seconds;
    const FrameRate& fps = options.output.fps;
    const bool synced = options.sync != BeatSync::None;
    std::vector<SlideHold> holds;
    std::vector<double> seconds; // a hold in beats counts as --hold when there is no beat to count
    for (const Slide& slide : slides) {
        if (slide.holdInBeats && !synced)
            throw RenderError(slide.shown + ": hold=" + std::to_string(static_cast<long long>(slide.hold))
                              + "b counts beats: give --sync beats or --sync bars with --audio");
        holds.push_back({slide.hold, slide.holdInBeats});
        seconds.push_back(slide.holdInBeats ? options.hold : slide.hold);
    }
    // A clip lasts what it lasts: fitting to the music stretches the pictures' holds only.
    std::vector<bool> clips;
    for (const Slide& slide : slides)
        clips.push_back(slide.clip);
    const bool anyClip = std::find(clips.begin(), clips.end(), true) != clips.end();
    const bool onlyClips = std::find(clips.begin(), clips.end(), false) == clips.end();
    if (synced && anyClip)
        throw RenderError("--sync cuts the show on the music's beats, which would cut its clips short or hold their "
                          "last frames: leave out --sync for a show with clips");
    const auto tooShort = [&](double music) {
        const std::string files = "--audio '" + options.sound.tracks.front() + "'"
            + (options.sound.tracks.size() > 1 ? " and the files after it" : "");
        if (onlyClips)
            return RenderError(files + " lasts " + SecondsText(music)
                               + ", and the show has only clips, whose lengths are their own");
        return RenderError(files + " lasts " + SecondsText(music) + ", shorter than the reveals" + (anyClip ? " and clips" : "")
                           + " alone: give a shorter --transition");
    };

    std::optional<double> music; // the music's length, once known
    if (synced) {
        const MusicBeats beats = FindMusicBeats(options.sound, MusicNeeded(seconds, transition, options.fitToAudio));
        if (options.fitToAudio)
            music = beats.seconds;
        if (beats.steady) {
            const int unit = options.sync == BeatSync::Bars ? 4 : 1;
            const std::optional<BeatTimes> times = SlideTiming::OnBeats(holds, transition, beats.times, unit, music);
            if (!times)
                throw tooShort(*music);
            return SlideTiming(*times, transition, fps.num, fps.den);
        }
        note("no steady beat in the music (speech, silence or noise?): the pictures change as timed, not on the beat");
    }
    if (options.fitToAudio) {
        if (!music)
            music = AudioLength(options.sound);
        seconds = SlideTiming::FittedHolds(seconds, transition, *music, clips);
        if (seconds.empty())
            throw tooShort(*music);
    }
    return SlideTiming(seconds, transition, fps.num, fps.den);
}

} // namespace varcanza::render
