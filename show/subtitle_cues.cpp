/*
 * Turns subtitle cues into spans that do not overlap. Cues are filtered and counted against the
 * show's end, then stably sorted by start. Every start and end time becomes a cut, and each
 * stretch between neighbouring cuts gathers the cues then running. Neighbouring stretches with the
 * same text are merged, and LateCuesNote words the counts gathered on the way.
 */
#include "subtitle_cues.h"

#include <algorithm>

namespace varcanza {

ShowSubtitleSpans SubtitleSpans(std::span<const SubtitleCue> cues, std::int64_t showMs)
{
    ShowSubtitleSpans result;
    // The cues in order of their start (a stable sort keeps the file's order at the same start).
    std::vector<const SubtitleCue*> kept;
    for (const SubtitleCue& cue : cues) {
        // Cues that last no time are skipped without being counted as late.
        if (cue.endMs <= cue.startMs)
            continue;
        if (cue.startMs >= showMs || cue.endMs > showMs) {
            if (cue.startMs >= showMs)
                ++result.dropped;
            else
                ++result.cut;
            // The first late cue sets firstLate; later ones replace it only with a smaller
            // positive line.
            if (result.firstLate == 0 || (cue.line > 0 && cue.line < result.firstLate))
                result.firstLate = cue.line;
            if (cue.startMs >= showMs)
                continue;
        }
        kept.push_back(&cue);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SubtitleCue* a, const SubtitleCue* b) { return a->startMs < b->startMs; });

    std::vector<std::int64_t> cuts;
    for (const SubtitleCue* cue : kept) {
        cuts.push_back(cue->startMs);
        cuts.push_back(std::min(cue->endMs, showMs));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // With A from 0 to 2000 and B from 1000 to 3000, the cuts 0, 1000, 2000, 3000 give the spans
    // A, A then B, and B.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        SubtitleSpan span{cuts[i], cuts[i + 1], {}, 0};
        bool running = false;
        for (const SubtitleCue* cue : kept) {
            // No cue starts or ends inside a stretch, since every start and end is a cut, so
            // testing the stretch's start decides which cues run.
            if (cue->startMs > cuts[i] || cue->endMs <= cuts[i])
                continue;
            if (running)
                span.text += '\n';
            span.text += cue->text;
            span.line = running ? span.line : cue->line;
            running = true;
        }
        if (!running)
            continue;
        // A stretch that goes on showing the same words is one span.
        if (!result.spans.empty() && result.spans.back().endMs == span.startMs && result.spans.back().text == span.text)
            result.spans.back().endMs = span.endMs;
        else
            result.spans.push_back(std::move(span));
    }
    return result;
}

std::string LateCuesNote(const ShowSubtitleSpans& spans, std::int64_t showMs)
{
    const int late = spans.cut + spans.dropped;
    if (late == 0)
        return {};
    // The milliseconds are padded to three digits: 2005 gives 2.005, 2500 gives 2.500.
    std::string seconds = std::to_string(showMs / 1000) + ".";
    const std::string ms = std::to_string(showMs % 1000);
    seconds += std::string(3 - ms.size(), '0') + ms;
    std::string note = late == 1 ? "1 cue runs" : std::to_string(late) + " cues run";
    note += " past the show's end at " + seconds + " s";
    if (spans.firstLate > 0)
        note += std::string(late == 1 ? " (at line " : " (the first at line ") + std::to_string(spans.firstLate) + ")";
    if (spans.dropped == 0)
        note += ": cut there";
    else if (spans.cut == 0)
        note += ": left out";
    else
        note += ": cut there, or left out when they start after it";
    return note;
}

} // namespace varcanza
