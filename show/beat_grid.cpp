#include "beat_grid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace varcanza {

namespace {

// The tempi searched: a beat every 0.2 to 2 seconds (300 to 30 a minute).
constexpr double FastestBeat = 0.2;
constexpr double SlowestBeat = 2.0;
// How far an interval may stray from the tempo where it falls, as a share.
constexpr double Leeway = 0.1;
// What straying costs against the onsets a beat gathers (a strong onset
// counting 1): the log of an interval's ratio to the tempo, squared, times
// this. Slipping half a beat out of step then costs as much as a few dozen
// beats' onsets gather.
constexpr double Tightness = 680;
// The drift: the tempo of each stretch of this many seconds (or four beats),
// a second apart, within this ratio of the whole song's, and leaning to it.
constexpr double StretchSeconds = 6;
constexpr double StretchStep = 1;
constexpr double DriftRange = 1.4;
constexpr double DriftSpread = 0.2; // of the lean, in natural log
// A steady beat's periodicity at its period: the strength's correlation with
// itself a beat later, 0 (noise) to 1 (a metronome).
constexpr double SteadyCorrelation = 0.2;
// How far from its step a beat finds its onset, in seconds.
constexpr double OnsetReach = 0.012;
// Beats at the music's ends under this share of the median beat's strength are in silence.
constexpr double SilentShare = 0.05;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The correlation of a stretch of the strength with itself `lag` values
// later, its mean taken away: 1 at lag 0.
class Periodicity {
public:
    Periodicity(const std::vector<double>& strength, std::size_t from, std::size_t to)
        : values_(strength.begin() + static_cast<std::ptrdiff_t>(from), strength.begin() + static_cast<std::ptrdiff_t>(to))
    {
        const double mean = values_.empty() ? 0 : std::accumulate(values_.begin(), values_.end(), 0.0) / static_cast<double>(values_.size());
        for (double& value : values_)
            value -= mean;
        energy_ = std::inner_product(values_.begin(), values_.end(), values_.begin(), 0.0);
    }

    bool Silent() const { return energy_ <= 0; }

    double At(std::size_t lag) const
    {
        if (energy_ <= 0 || lag >= values_.size())
            return 0;
        double sum = 0;
        for (std::size_t i = 0; i + lag < values_.size(); ++i)
            sum += values_[i] * values_[i + lag];
        return sum / energy_;
    }

    // The lag in [low, high] where the correlation, times `lean` of the lag,
    // is highest, placed between values by a parabola; NaN when the range is
    // empty.
    template <class Lean>
    double Peak(double low, double high, Lean&& lean) const
    {
        const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(low)));
        const auto last = std::min(static_cast<std::size_t>(std::floor(high)), values_.size() / 2);
        double best = -std::numeric_limits<double>::infinity();
        std::size_t at = 0;
        for (std::size_t lag = first; lag <= last; ++lag) {
            const double weighed = At(lag) * lean(static_cast<double>(lag));
            if (weighed > best)
                best = weighed, at = lag;
        }
        if (at == 0)
            return std::nan("");
        const double before = At(at - 1), here = At(at), after = At(at + 1);
        const double curve = before - 2 * here + after;
        return curve < 0 ? static_cast<double>(at) + std::clamp(0.5 * (before - after) / curve, -0.5, 0.5)
                         : static_cast<double>(at);
    }

private:
    std::vector<double> values_;
    double energy_ = 0;
};

// The period (in values of the strength) of each value: the whole song's,
// drifting as each stretch's periodicity says; and how clear that
// periodicity is, the median of the stretches' (silent ones left out).
struct Tempo {
    std::vector<double> period;
    double clarity = 0;
};

Tempo DriftingPeriod(const std::vector<double>& strength, double period, double hop)
{
    const std::size_t n = strength.size();
    const auto span = static_cast<std::size_t>(std::max(StretchSeconds / hop, 4 * period));
    const auto step = std::max<std::size_t>(1, static_cast<std::size_t>(StretchStep / hop));
    const auto lean = [period](double lag) {
        const double off = std::log(lag / period) / DriftSpread;
        return std::exp(-0.5 * off * off);
    };
    std::vector<std::size_t> centres;
    for (std::size_t centre = 0; centre + 1 < n; centre += step)
        centres.push_back(centre);
    centres.push_back(n - 1);
    std::vector<double> periods, clarities;
    for (const std::size_t centre : centres) {
        const std::size_t from = centre > span / 2 ? centre - span / 2 : 0;
        const Periodicity stretch(strength, from, std::min(n, from + span));
        double found = stretch.Silent() ? std::nan("") : stretch.Peak(period / DriftRange, period * DriftRange, lean);
        if (!std::isnan(found)) {
            clarities.push_back(stretch.At(static_cast<std::size_t>(std::lround(found))));
            if (clarities.back() < SteadyCorrelation / 2)
                found = std::nan("");
        }
        periods.push_back(found);
    }
    // Stretches without a clear beat (silence, a break) take their neighbours'.
    std::optional<double> known;
    for (double& p : periods) {
        if (!std::isnan(p))
            known = p;
        else if (known)
            p = *known;
    }
    known.reset();
    for (auto p = periods.rbegin(); p != periods.rend(); ++p) {
        if (!std::isnan(*p))
            known = *p;
        else
            *p = known.value_or(period);
    }
    // A stretch that hears a stray periodicity gives way to its neighbours.
    std::vector<double> smooth = periods;
    for (std::size_t i = 1; i + 1 < periods.size(); ++i)
        smooth[i] = Median({periods[i - 1], periods[i], periods[i + 1]});

    Tempo tempo{std::vector<double>(n), Median(clarities)};
    std::vector<double>& each = tempo.period;
    std::size_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (c + 1 < centres.size() && centres[c + 1] <= i)
            ++c;
        if (c + 1 == centres.size()) {
            each[i] = smooth[c];
            continue;
        }
        const double share = static_cast<double>(i - centres[c]) / static_cast<double>(centres[c + 1] - centres[c]);
        each[i] = smooth[c] + share * (smooth[c + 1] - smooth[c]);
    }
    return tempo;
}

// The values on the best path of beats through `strength`, each interval
// within the leeway of the period where it ends.
std::vector<std::size_t> BestPath(const std::vector<double>& strength, const std::vector<double>& period)
{
    const std::size_t n = strength.size();
    std::vector<double> score(n);
    std::vector<std::ptrdiff_t> back(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const double p = period[i];
        const auto nearest = static_cast<std::ptrdiff_t>(std::ceil(p * (1 - Leeway)));
        const auto farthest = static_cast<std::ptrdiff_t>(std::floor(p * (1 + Leeway)));
        double best = 0; // a path may start anywhere
        for (std::ptrdiff_t gap = std::max<std::ptrdiff_t>(1, nearest); gap <= farthest; ++gap) {
            const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(i) - gap;
            if (from < 0)
                break;
            const double stray = std::log(static_cast<double>(gap) / p);
            const double candidate = score[static_cast<std::size_t>(from)] - Tightness * stray * stray;
            if (candidate > best)
                best = candidate, back[i] = from;
        }
        score[i] = strength[i] + best;
    }
    // The path ends within the last beat of the music.
    const auto lastBeat = static_cast<std::size_t>(std::ceil(period[n - 1] * (1 + Leeway)));
    std::size_t end = n - 1;
    for (std::size_t i = n > lastBeat ? n - lastBeat : 0; i < n; ++i) {
        if (score[i] > score[end])
            end = i;
    }
    std::vector<std::size_t> path;
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(end); at >= 0; at = back[static_cast<std::size_t>(at)])
        path.push_back(static_cast<std::size_t>(at));
    std::reverse(path.begin(), path.end());
    return path;
}

// The onset nearest `time`, if one lies within `reach`.
std::optional<double> NearestOnset(const std::vector<double>& onsets, double time, double reach)
{
    const auto after = std::lower_bound(onsets.begin(), onsets.end(), time);
    std::optional<double> best;
    if (after != onsets.end() && *after - time <= reach)
        best = *after;
    if (after != onsets.begin() && time - *(after - 1) <= reach && (!best || time - *(after - 1) < *best - time))
        best = *(after - 1);
    return best;
}

} // namespace

FittedBeats FitBeatGrid(const BeatEvidence& evidence)
{
    const double hop = evidence.hop;
    const std::size_t n = evidence.strength.size();
    const double lowest = FastestBeat / hop;
    const double highest = std::min(SlowestBeat / hop, static_cast<double>(n) / 2);
    if (hop <= 0 || highest < lowest + 2)
        return {};
    // The strength as a share of a strong onset's (the top hundredth), which
    // the cost of straying is measured against.
    std::vector<double> strength(evidence.strength.begin(), evidence.strength.end());
    const Periodicity whole(strength, 0, n);
    if (whole.Silent())
        return {};
    std::vector<double> sorted = strength;
    const auto top = sorted.begin() + static_cast<std::ptrdiff_t>(n * 99 / 100);
    std::nth_element(sorted.begin(), top, sorted.end());
    const double strong = *top > 0 ? *top : *std::max_element(strength.begin(), strength.end());
    for (double& value : strength)
        value /= strong;

    // The tempo: the tracker's, made exact by the periodicity near it; else
    // the periodicity's strongest, leaning to 120 a minute.
    std::vector<double> intervals;
    for (std::size_t i = 1; i < evidence.trackerBeats.size(); ++i)
        intervals.push_back(evidence.trackerBeats[i] - evidence.trackerBeats[i - 1]);
    const double tracked = Median(intervals) / hop;
    double period = std::nan("");
    if (intervals.size() >= 3 && tracked >= lowest && tracked <= highest)
        period = whole.Peak(tracked * 0.92, tracked * 1.08, [](double) { return 1.0; });
    if (std::isnan(period)) {
        const double usual = 0.5 / hop;
        period = whole.Peak(lowest, highest, [usual](double lag) {
            const double octaves = std::log2(lag / usual);
            return std::exp(-0.5 * octaves * octaves);
        });
    }
    if (std::isnan(period))
        return {};
    Tempo tempo = DriftingPeriod(strength, period, hop);
    if (tempo.clarity < SteadyCorrelation)
        return {};
    // The octave nearest the hint; at a faster one some beats fall between the onsets.
    double faster = 0;
    if (evidence.bpmHint > 0) {
        const double octaves = std::clamp(std::round(std::log2(period * hop * evidence.bpmHint / 60)),
                                          std::ceil(std::log2(period / highest)), std::floor(std::log2(period / lowest)));
        for (double& p : tempo.period)
            p /= std::exp2(octaves);
        faster = std::max(0.0, octaves);
    }
    const std::vector<std::size_t> path = BestPath(strength, tempo.period);

    // The music's own stretch: beats in silence at either end go.
    const auto near = [&](std::size_t at) {
        const std::size_t from = at >= 2 ? at - 2 : 0;
        return *std::max_element(strength.begin() + static_cast<std::ptrdiff_t>(from),
                                 strength.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 3)));
    };
    std::vector<double> heard;
    for (const std::size_t at : path)
        heard.push_back(near(at));
    const double silent = SilentShare * Median(heard);
    std::size_t first = 0, last = path.size();
    while (first < last && heard[first] < silent)
        ++first;
    while (last > first && heard[last - 1] < silent)
        --last;

    // Each beat on the onset found near it; the others as far from their
    // step as those are, or between two such neighbours as their steps are.
    const std::size_t kept = last - first;
    std::vector<std::optional<double>> onsets(kept);
    std::vector<double> late;
    for (std::size_t i = 0; i < kept; ++i) {
        const double time = evidence.start + static_cast<double>(path[first + i]) * hop;
        onsets[i] = NearestOnset(evidence.onsets, time, OnsetReach);
        if (onsets[i])
            late.push_back(*onsets[i] - time);
    }
    const double bias = Median(late);
    FittedBeats fitted;
    std::size_t onOnsets = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        const auto step = [&](std::size_t j) { return static_cast<double>(path[first + j]); };
        double placed = evidence.start + step(i) * hop + bias;
        if (onsets[i]) {
            placed = *onsets[i];
            ++onOnsets;
        } else if (i > 0 && i + 1 < kept && onsets[i - 1] && onsets[i + 1]) {
            placed = *onsets[i - 1] + (*onsets[i + 1] - *onsets[i - 1]) * (step(i) - step(i - 1)) / (step(i + 1) - step(i - 1));
        }
        placed = std::max(0.0, placed);
        if (fitted.times.empty() || placed > fitted.times.back())
            fitted.times.push_back(placed);
    }
    const std::size_t count = fitted.times.size();
    if (count < 8 || static_cast<double>(onOnsets) < static_cast<double>(count) * 2 / 3 / std::exp2(faster))
        return {};
    // The tempo over the whole run of beats, which no one beat's place to a step moves.
    fitted.bpm = 60 * static_cast<double>(count - 1) / (fitted.times.back() - fitted.times.front());
    fitted.steady = true;
    return fitted;
}

} // namespace varcanza

namespace varcanza {

namespace {

// A phrase's change must reach this (a sum of distances, each 0 to 1) and this share of the song's largest.
constexpr double LeastChange = 0.05;
constexpr double LeastChangeShare = 0.25;
// How many bars on either side of a bar line are compared.
constexpr int CompareBars = 4;
// The slots of a bar its rhythm is told by: its half beats.
constexpr int RhythmSlots = 2 * BeatsPerBar;

using Chroma = std::array<double, 12>;

double Mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// 1 - the cosine of the angle between two vectors of 0 or more: 0 alike, 1 nothing in common.
template <std::size_t N>
double Distance(const std::array<double, N>& a, const std::array<double, N>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < N; ++i)
        ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    if (aa <= 0 && bb <= 0)
        return 0;
    if (aa <= 0 || bb <= 0)
        return 1;
    return std::clamp(1 - ab / std::sqrt(aa * bb), 0.0, 1.0);
}

// Values every `hop` seconds from `start`, read over stretches of time.
template <class Value>
struct Series {
    const std::vector<Value>& values;
    double hop;
    double start;

    // The indices of the values centred in [from, to), at least one where any lie near.
    std::pair<std::size_t, std::size_t> Range(double from, double to) const
    {
        if (values.empty() || hop <= 0)
            return {0, 0};
        const auto index = [&](double t) {
            return static_cast<std::size_t>(std::clamp(std::ceil((t - start) / hop), 0.0, static_cast<double>(values.size())));
        };
        std::size_t a = index(from), b = index(to);
        if (b <= a)
            b = std::min(values.size(), a + 1), a = b > 0 ? b - 1 : 0;
        return {a, b};
    }
};

} // namespace

MusicForm FindMusicForm(const FormEvidence& evidence, std::span<const double> beats)
{
    MusicForm form;
    const std::size_t count = beats.size();
    if (count < 2 * BeatsPerBar)
        return form;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < count; ++i)
        intervals.push_back(beats[i] - beats[i - 1]);
    const double period = Median(intervals);
    const Series<float> low{evidence.low, evidence.hop, evidence.start};
    const Series<float> whole{evidence.strength, evidence.hop, evidence.start};
    const Series<std::array<float, 12>> harmony{evidence.chroma, evidence.chromaHop, evidence.chromaStart};
    const auto peak = [](const Series<float>& series, double from, double to) {
        const auto [a, b] = series.Range(from, to);
        double most = 0;
        for (std::size_t i = a; i < b; ++i)
            most = std::max(most, static_cast<double>(series.values[i]));
        return most;
    };
    const auto chroma = [&](double from, double to) {
        Chroma sum{};
        const auto [a, b] = harmony.Range(from, to);
        for (std::size_t i = a; i < b; ++i)
            for (std::size_t k = 0; k < 12; ++k)
                sum[k] += harmony.values[i][k];
        return sum;
    };

    // Each beat's accent: its low band's onset and the harmony's change on
    // it, each against its mean over the song.
    const double near = 2 * evidence.hop;
    std::vector<double> lows, changes;
    for (std::size_t i = 0; i < count; ++i) {
        lows.push_back(peak(low, beats[i] - near, beats[i] + near + 1e-9));
        changes.push_back(Distance(chroma(beats[i] - period, beats[i]), chroma(beats[i], beats[i] + period)));
    }
    const double meanLow = Mean(lows), meanChange = Mean(changes);
    std::vector<double> accent(count);
    for (std::size_t i = 0; i < count; ++i)
        accent[i] = (meanLow > 0 ? lows[i] / meanLow : 0) + (meanChange > 0 ? changes[i] / meanChange : 0);
    std::size_t phase = 0;
    double best = -1;
    for (std::size_t p = 0; p < BeatsPerBar; ++p) {
        std::vector<double> ones;
        for (std::size_t i = p; i < count; i += BeatsPerBar)
            ones.push_back(accent[i]);
        if (const double mean = Mean(ones); mean > best + 1e-12)
            best = mean, phase = p;
    }
    std::vector<std::size_t> bars; // the beat each bar starts on
    for (std::size_t i = phase; i < count; i += BeatsPerBar) {
        bars.push_back(i);
        std::vector<double> others;
        for (std::size_t j = i + 1; j < std::min(count, i + BeatsPerBar); ++j)
            others.push_back(accent[j]);
        if (others.empty() && i > 0)
            others.push_back(accent[i - 1]);
        const double total = accent[i] + Mean(others);
        form.downbeats.push_back({beats[i], total > 0 ? accent[i] / total : 0.5});
    }
    if (bars.size() < 2)
        return form;

    // What each bar sounds like: its harmony, its rhythm (the onsets of its
    // half beats) and its level.
    struct Bar {
        Chroma harmony{};
        std::array<double, RhythmSlots> rhythm{};
        double level = 0;
    };
    std::vector<Bar> sounds;
    for (const std::size_t i : bars) {
        const double from = beats[i];
        const double to = i + BeatsPerBar < count ? beats[i + BeatsPerBar] : from + BeatsPerBar * period;
        Bar bar;
        bar.harmony = chroma(from, to);
        const double slot = (to - from) / RhythmSlots;
        for (int s = 0; s < RhythmSlots; ++s)
            bar.rhythm[static_cast<std::size_t>(s)] = peak(whole, from + s * slot - near, from + s * slot + near + 1e-9);
        const auto [a, b] = whole.Range(from, to);
        for (std::size_t k = a; k < b; ++k)
            bar.level += whole.values[k];
        bar.level /= static_cast<double>(std::max<std::size_t>(1, b - a));
        sounds.push_back(bar);
    }
    const auto meanOf = [&](std::size_t from, std::size_t to) {
        Bar mean;
        for (std::size_t b = from; b < to; ++b) {
            for (std::size_t k = 0; k < 12; ++k)
                mean.harmony[k] += sounds[b].harmony[k];
            for (std::size_t k = 0; k < RhythmSlots; ++k)
                mean.rhythm[k] += sounds[b].rhythm[k];
            mean.level += sounds[b].level / static_cast<double>(to - from);
        }
        return mean;
    };
    const std::size_t barCount = bars.size();
    std::vector<double> novelty(barCount, 0.0);
    for (std::size_t b = 2; b + 2 <= barCount; ++b) {
        const std::size_t w = std::min<std::size_t>({CompareBars, b, barCount - b});
        const Bar before = meanOf(b - w, b), after = meanOf(b, b + w);
        const double quieter = std::min(before.level, after.level), louder = std::max(before.level, after.level);
        // A fourfold change of level (12 dB of onset strength) counts as much as another harmony.
        const double level = louder <= 0 ? 0 : quieter <= 0 ? 1 : std::min(1.0, std::log(louder / quieter) / std::log(4.0));
        novelty[b] = Distance(before.harmony, after.harmony) + Distance(before.rhythm, after.rhythm) + level;
    }
    const double largest = *std::max_element(novelty.begin(), novelty.end());
    std::vector<std::size_t> candidates;
    for (std::size_t b = MinPhraseBars; b + MinPhraseBars <= barCount; ++b) {
        const bool rises = novelty[b] > novelty[b - 1];
        const bool falls = b + 1 == barCount || novelty[b] >= novelty[b + 1];
        if (rises && falls && novelty[b] >= LeastChange && novelty[b] >= LeastChangeShare * largest)
            candidates.push_back(b);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) { return novelty[a] > novelty[b]; });
    std::vector<std::size_t> starts{0};
    for (const std::size_t b : candidates) {
        const bool apart = std::all_of(starts.begin(), starts.end(), [&](std::size_t s) {
            return (b > s ? b - s : s - b) >= static_cast<std::size_t>(MinPhraseBars);
        });
        if (apart)
            starts.push_back(b);
    }
    std::sort(starts.begin(), starts.end());
    for (const std::size_t b : starts)
        form.phrases.push_back({beats[bars[b]], b == 0 ? 1.0 : novelty[b] / largest});
    return form;
}

} // namespace varcanza
