/*
 * Times a slideshow's picture changes against the beats of its music. MusicBeatsOnce caches the
 * beat analysis, DownbeatTimes and PhraseTimes draw grids from it, and CutOnMusic lays the reveals
 * on beats or bars through SlideTiming::OnBeats, then may move them onto phrase starts with
 * OnPhrases. When the show is fitted to the music, the last reveal is pinned to the last phrase.
 * PicturesThatFit estimates how many pictures the music has room for; CutOnMusic uses that
 * estimate for its warning, and LoopedToMusic uses it to repeat slides.
 */
#include "music_timing.h"

#include "render_error.h"
#include "show_timing.h"
#include "video_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <tuple>

namespace varcanza::render {

namespace {

// The show has room for "many more or fewer" pictures than given past these shares.
constexpr double FewShare = 2.0 / 3.0;
// A count below room × FewShare or above room × ManyShare draws a note. For example, room 9 with 5
// pictures notes, because 5 < 6.
constexpr double ManyShare = 1.5;
// The beats of a bar, as the music's downbeats are found.
constexpr std::size_t BarBeats = 4;

// The upper median: for an even number of intervals, nth_element picks the later of the two middle
// ones. Fewer than two times give 0.
double MedianInterval(std::span<const double> times)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i)
        intervals.push_back(times[i] - times[i - 1]);
    if (intervals.empty())
        return 0;
    std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2),
                     intervals.end());
    return intervals[intervals.size() / 2];
}

// `bars` going on at their median interval up to `end`.
std::vector<double> BarsTo(std::span<const double> bars, double end)
{
    std::vector<double> all(bars.begin(), bars.end());
    const double period = MedianInterval(bars);
    // The period test comes first, so with fewer than two bars the loop never reaches back() on an
    // empty vector and the bars stay as given.
    while (period > 0 && all.back() + period <= end + 1e-9)
        all.push_back(all.back() + period);
    return all;
}

// Where the last reveal of a show fitted to the music starts: the last
// phrase that leaves its reveal and a bar before the music's end; else the
// last bar that does.
double LastPhrase(const MusicBeats& beats, std::span<const double> bars, double transition)
{
    const double bar = MedianInterval(bars);
    // For example, with the music ending at 120 s, a 2 s transition and 2 s bars, latest is 116.
    // Scanning from the back, the first phrase at or before it is returned; with no phrase or bar
    // early enough, the result is 0.
    const double latest = beats.end - transition - bar;
    for (auto phrase = beats.phrases.rbegin(); phrase != beats.phrases.rend(); ++phrase) {
        if (phrase->time <= latest + 1e-9)
            return phrase->time;
    }
    double last = 0;
    for (const double time : bars) {
        if (time <= latest + 1e-9)
            last = time;
    }
    return last;
}

// A hold in beats is scaled by the beat period; otherwise it is already seconds.
double TurnSeconds(const SlideHold& hold, double period)
{
    return hold.beats ? hold.value * period : hold.value;
}

} // namespace

MusicBeats MusicBeatsOnce(const SoundSettings& sound, double until, double bpm)
{
    using Key = std::tuple<std::vector<std::string>, double, double, double, double, bool>;
    // A static map shared by every call and never emptied, keyed by everything that changes the
    // analysis. The caller gets a copy of the cached entry.
    static std::map<Key, MusicBeats> found;
    const Key key{sound.tracks, sound.start, sound.crossfade, until, bpm, sound.loop};
    if (const auto known = found.find(key); known != found.end())
        return known->second;
    MusicBeats beats = FindMusicBeats(sound, until, bpm);
    found.emplace(key, beats);
    return beats;
}

std::vector<double> DownbeatTimes(const MusicBeats& beats)
{
    std::vector<double> bars;
    // Marked downbeats are preferred; otherwise every fourth beat from the first stands in for a
    // bar.
    if (!beats.downbeats.empty()) {
        for (const MarkedTime& downbeat : beats.downbeats)
            bars.push_back(downbeat.time);
    } else {
        for (std::size_t i = 0; i < beats.times.size(); i += BarBeats)
            bars.push_back(beats.times[i]);
    }
    return bars;
}

std::vector<double> PhraseTimes(const MusicBeats& beats)
{
    std::vector<double> times;
    for (const MarkedTime& phrase : beats.phrases)
        times.push_back(phrase.time);
    return times;
}

std::vector<double> MarksUpTo(std::vector<double> times, double end)
{
    // Keeps the times up to end, allowing 1e-9 so that a mark exactly on the end stays.
    std::erase_if(times, [end](double time) { return time > end + 1e-9; });
    return times;
}

std::optional<BeatTimes> OnPhrases(const BeatTimes& onBars, std::span<const double> bars,
                                   std::span<const double> phrases, double transition)
{
    const double end = onBars.end;
    const std::vector<double> grid = BarsTo(bars, end);
    // The phrase starts within the show, each leaving room for its reveal.
    // The first phrase is the first picture's, which the show starts with.
    std::vector<double> starts;
    // phrases[0] is skipped because the show starts on it. A kept start must be at least one
    // transition in and must leave a whole transition before the end.
    for (std::size_t i = 1; i < phrases.size(); ++i) {
        if (phrases[i] >= transition - 1e-9 && phrases[i] + transition <= end + 1e-9)
            starts.push_back(phrases[i]);
    }
    const std::vector<double>& reveals = onBars.reveals;
    BeatTimes times{{}, end};
    // With enough phrase starts, each reveal greedily takes the nearest start in [next, last],
    // where last leaves one start for every later reveal. For example, with 3 starts and 2
    // reveals, last is 1 and then 2. A tie keeps the earlier start.
    if (reveals.size() <= starts.size()) {
        // Each reveal on the phrase start nearest it, in order, leaving enough for those after it.
        std::size_t next = 0;
        for (std::size_t i = 0; i < reveals.size(); ++i) {
            const std::size_t last = starts.size() - (reveals.size() - i);
            std::size_t best = next;
            for (std::size_t k = next; k <= last; ++k) {
                if (std::abs(starts[k] - reveals[i]) < std::abs(starts[best] - reveals[i]))
                    best = k;
            }
            times.reveals.push_back(starts[best]);
            next = best + 1;
        }
        return times;
    }
    // How many turns each phrase holds (the first from the show's start):
    // those that start in it, and at least one each.
    const std::size_t segments = starts.size() + 1;
    std::vector<std::size_t> turns(segments, 0);
    // Counts the starts at or before time, so a reveal exactly on a phrase start belongs to that
    // start's segment.
    const auto segmentOf = [&](double time) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), time + 1e-9) - starts.begin());
    };
    ++turns[0];
    for (const double reveal : reveals)
        ++turns[segmentOf(reveal)];
    // Each phrase start becomes a reveal, so an empty segment borrows a turn from the fullest.
    // There are more turns than segments, so the fullest always has at least two and no other
    // segment is emptied.
    for (std::size_t s = 1; s < segments; ++s) {
        while (turns[s] == 0) {
            const auto most = std::max_element(turns.begin(), turns.end());
            --*most;
            ++turns[s];
        }
    }
    for (std::size_t s = 0; s < segments; ++s) {
        const double from = s == 0 ? 0.0 : starts[s - 1];
        const double to = s < starts.size() ? starts[s] : end;
        if (s > 0)
            times.reveals.push_back(from);
        // The bars within the phrase a reveal may start on, its first the phrase's own start.
        std::vector<double> within{from};
        for (const double bar : grid) {
            if (bar > from + 1e-6 && bar < to - 1e-6)
                within.push_back(bar);
        }
        // Too few bars in a phrase returns nullopt, and the caller keeps the bar timing.
        if (turns[s] > within.size())
            return std::nullopt;
        // Spreads the segment's extra reveals over its bars at index t·n/turns. For example, 8
        // bars and 3 turns give within[2] and within[5] after the phrase start.
        for (std::size_t t = 1; t < turns[s]; ++t)
            times.reveals.push_back(within[t * within.size() / turns[s]]);
    }
    // The final check: every reveal must leave a whole transition before the next one (or the
    // end), and none may start at 0.
    for (std::size_t i = 0; i < times.reveals.size(); ++i) {
        const double next = i + 1 < times.reveals.size() ? times.reveals[i + 1] : end;
        if (times.reveals[i] + transition > next + 1e-9 || times.reveals[i] < 1e-6)
            return std::nullopt;
    }
    return times;
}

int PicturesThatFit(std::span<const SlideHold> holds, double transition, const MusicBeats& beats)
{
    const std::vector<double> bars = DownbeatTimes(beats);
    const double period = MedianInterval(beats.times);
    double turns = 0;
    for (const SlideHold& hold : holds)
        turns += TurnSeconds(hold, period) + transition;
    const double turn = holds.empty() ? 1 : turns / static_cast<double>(holds.size());
    const double last = LastPhrase(beats, bars, transition);
    // One picture for each average turn before the last phrase, plus the picture that follows it,
    // with at least 2. For example, with last at 60 s and a 5 s turn, this gives 13. Empty holds
    // count as a 1 s turn.
    return 1 + std::max(1, static_cast<int>(std::lround(last / turn)));
}

std::optional<BeatTimes> CutOnMusic(std::span<const SlideHold> given, double transition, const MusicBeats& beats,
                                    const SlideshowOptions& options, std::optional<double> musicEnd,
                                    const std::function<void(const std::string&)>& note)
{
    const bool onBeats = options.sync == BeatSync::Beats;
    const std::vector<double> grid = onBeats ? beats.times : DownbeatTimes(beats);
    // On bars a hold in beats counts whole bars.
    std::vector<SlideHold> holds(given.begin(), given.end());
    // Converts holds given in beats to whole bars, with at least one. For example, 6 beats gives
    // round(1.5) = 2 bars.
    if (!onBeats) {
        for (SlideHold& hold : holds) {
            if (hold.beats)
                hold.value = std::max(1.0, std::round(hold.value / BarBeats));
        }
    }
    const std::vector<double> phrases = PhraseTimes(beats);
    const auto cut = [&](std::span<const SlideHold> turns, std::optional<double> end) -> std::optional<BeatTimes> {
        std::optional<BeatTimes> times = SlideTiming::OnBeats(turns, transition, grid, 1, end);
        // Phrase sync first cuts on bars, then tries phrase starts; if those fail, the bar timing
        // stands and a note says so.
        if (times && options.sync == BeatSync::Phrases) {
            if (std::optional<BeatTimes> phrased = OnPhrases(*times, grid, phrases, transition))
                return phrased;
            note("the phrases have more pictures than bars: the pictures change on the bars");
        }
        return times;
    };
    if (!options.fitToMusic)
        return cut(holds, musicEnd);

    // The estimate uses the holds as given, in beats, because PicturesThatFit scales them by the
    // beat period.
    const int room = PicturesThatFit(given, transition, beats);
    const auto count = static_cast<int>(holds.size());
    if (count < room * FewShare || count > room * ManyShare) {
        note("the music has room for about " + std::to_string(room) + " pictures at their holds, and the show has "
             + std::to_string(count) + ": "
             + (count < room ? "--loop-pictures shows them again to fill it, or give more pictures or a longer --hold"
                             : "leave some out or give a shorter --hold"));
    }
    const double end = beats.end;
    // A single picture has no reveals and lasts to the music's end.
    if (count == 1)
        return BeatTimes{{}, end};
    const double last = LastPhrase(beats, grid, transition);
    std::optional<BeatTimes> times;
    // All but the last hold are cut to end at the last phrase, where the final reveal is then
    // appended. A last phrase within one transition of the start cannot take it, and this throws.
    if (last > transition)
        times = cut(std::span(holds).first(holds.size() - 1), last);
    if (!times)
        throw RenderError("the music has room for about " + std::to_string(room) + " pictures before its last phrase at "
                          + SecondsText(last) + " s, and the show has " + std::to_string(count)
                          + ": leave some out or give a shorter --transition");
    times->reveals.push_back(last);
    times->end = end;
    return times;
}

MusicBeats GivenMusicBeats(const SlideshowOptions& options)
{
    MusicBeats beats;
    // Missing lists become empty ones, and each downbeat and phrase is marked 1. The length is
    // read only when fitting, so otherwise end keeps its default.
    beats.times = options.beats.value_or(std::vector<double>{});
    for (const double time : options.downbeats.value_or(std::vector<double>{}))
        beats.downbeats.push_back({time, 1});
    for (const double time : options.phrases.value_or(std::vector<double>{}))
        beats.phrases.push_back({time, 1});
    beats.steady = true;
    if (options.fitToMusic)
        beats.end = AudioLength(options.sound);
    return beats;
}

std::vector<Slide> LoopedToMusic(std::vector<Slide> slides, const SlideshowOptions& options)
{
    if (!options.fitToMusic || !options.loopPictures || slides.empty())
        return slides;
    // Given (a planned document's) as the show is then timed on them, else found.
    const MusicBeats beats = options.beats ? GivenMusicBeats(options) : MusicBeatsOnce(options.sound, 0, options.bpm);
    if (!beats.steady)
        return slides;
    std::vector<SlideHold> holds;
    for (const Slide& slide : slides)
        holds.push_back({slide.hold, slide.holdInBeats, slide.clip});
    const auto room = static_cast<std::size_t>(PicturesThatFit(holds, options.reveals.seconds, beats));
    const std::size_t given = slides.size();
    // Repeats the slides in order up to room. For example, 3 slides with room 7 append slides 0,
    // 1, 2, 0. This happens only with fitting, looping and steady beats.
    for (std::size_t i = given; i < room; ++i)
        slides.push_back(slides[i % given]);
    return slides;
}

} // namespace varcanza::render
