#include "show_timing.h"

#include "music_timing.h"
#include "render_error.h"
#include "video_module.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

namespace varcanza::render {

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string shown = text;
    while (shown.ends_with('0'))
        shown.pop_back();
    if (shown.ends_with('.'))
        shown.pop_back();
    return shown == "-0" ? "0" : shown;
}

namespace {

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

// The beats a show on `found` cut on, up to `end`: as SlideTiming::OnBeats
// counts them, at the median interval before the first found and after the last.
std::vector<double> BeatsCutOn(const std::vector<double>& found, double end)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < found.size(); ++i)
        intervals.push_back(found[i] - found[i - 1]);
    std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2),
                     intervals.end());
    const double period = intervals[intervals.size() / 2];
    std::vector<double> beats;
    for (auto k = static_cast<std::int64_t>(std::floor(found.front() / period + 1e-9)); k > 0; --k)
        beats.push_back(found.front() - static_cast<double>(k) * period);
    for (const double beat : found) {
        if (beat <= end + 1e-9)
            beats.push_back(beat);
    }
    for (std::int64_t k = 1; found.back() + static_cast<double>(k) * period <= end + 1e-9; ++k)
        beats.push_back(found.back() + static_cast<double>(k) * period);
    return beats;
}

} // namespace

double UpToFrame(double seconds, FrameRate fps)
{
    // A millionth of a frame is taken as none: a length that is whole frames stays as it is.
    const double frames = std::ceil(seconds * static_cast<double>(fps.num) / static_cast<double>(fps.den) - 1e-6);
    return std::max(frames, 0.0) * static_cast<double>(fps.den) / static_cast<double>(fps.num);
}

SlideTiming TimeShow(const std::vector<Slide>& slides, const SlideshowOptions& options,
                     const std::function<void(const std::string&)>& note, ShowBeats* used)
{
    const double transition = options.reveals.seconds;
    const FrameRate& fps = options.output.fps;
    const bool synced = options.sync != BeatSync::None || options.fitToMusic;
    std::vector<SlideHold> holds;
    std::vector<double> seconds; // a hold in beats counts as --hold when there is no beat to count
    for (const Slide& slide : slides) {
        if (slide.holdInBeats && !synced)
            throw RenderError(slide.shown + ": hold=" + std::to_string(static_cast<long long>(slide.hold))
                              + "b counts beats: give --sync beats or --sync bars with --audio");
        holds.push_back({slide.hold, slide.holdInBeats, slide.clip});
        seconds.push_back(slide.holdInBeats ? options.hold : slide.hold);
    }
    // A clip lasts what it lasts: fitting to the music stretches the pictures' holds only.
    std::vector<bool> clips;
    for (const Slide& slide : slides)
        clips.push_back(slide.clip);
    const bool anyClip = std::find(clips.begin(), clips.end(), true) != clips.end();
    const bool onlyClips = std::find(clips.begin(), clips.end(), false) == clips.end();
    const auto tooShort = [&](double music) {
        // Fitted to voices alone, without music, the voices are what the show is fitted to.
        const std::string files = options.sound.tracks.empty()
            ? std::string(options.sound.voices.size() > 1 ? "the voices" : "the voice")
            : "--audio '" + options.sound.tracks.front() + "'"
                + (options.sound.tracks.size() > 1 ? " and the files after it" : "");
        if (onlyClips)
            return RenderError(files + (options.sound.tracks.empty() && options.sound.voices.size() > 1 ? " last " : " lasts ") + SecondsText(music) + " s"
                               + ", and the show has only clips, whose lengths are their own");
        return RenderError(files + (options.sound.tracks.empty() && options.sound.voices.size() > 1 ? " last " : " lasts ") + SecondsText(music) + " s" + ", shorter than the reveals" + (anyClip ? " and clips" : "")
                           + " alone: give a shorter --transition");
    };

    std::optional<double> music; // the music's length, once known
    if (synced) {
        MusicBeats beats;
        if (options.beats) {
            beats = GivenMusicBeats(options);
        } else {
            beats = MusicBeatsOnce(options.sound, MusicNeeded(seconds, transition, options.fitToAudio || options.fitToMusic),
                                   options.bpm);
            if (options.fitToAudio)
                music = beats.seconds;
        }
        if (options.fitToAudio && !music)
            music = AudioLength(options.sound);
        if (music)
            music = UpToFrame(*music, fps);
        if (beats.steady) {
            const std::optional<BeatTimes> times = CutOnMusic(holds, transition, beats, options, music, note);
            if (!times)
                throw tooShort(*music);
            if (used != nullptr)
                *used = {BeatsCutOn(beats.times, times->end), times->reveals, beats.times, MarksUpTo(DownbeatTimes(beats), times->end),
                         MarksUpTo(PhraseTimes(beats), times->end), {}, PhraseTimes(beats)};
            if (used != nullptr) {
                for (const MarkedTime& downbeat : beats.downbeats)
                    used->foundDownbeats.push_back(downbeat.time);
            }
            return SlideTiming(*times, transition, fps.num, fps.den);
        }
        note("no steady beat found in the music (speech, silence or noise?): the pictures change as timed, not on "
             "the beat");
        if (options.fitToMusic && beats.end > 0)
            music = beats.end;
    }
    if (options.fitToMusic && !options.fitToAudio) {
        if (!music)
            music = AudioLength(options.sound);
        seconds = SlideTiming::FittedHolds(seconds, transition, *music, clips);
        if (seconds.empty())
            throw tooShort(*music);
    }
    if (options.fitToAudio) {
        if (!music)
            music = UpToFrame(AudioLength(options.sound), fps);
        seconds = SlideTiming::FittedHolds(seconds, transition, *music, clips);
        if (seconds.empty())
            throw tooShort(*music);
    }
    return SlideTiming(seconds, transition, fps.num, fps.den);
}

} // namespace varcanza::render
