/*
 * Turns a slideshow's timing and beats into a plan and prints it in place of the show. PlanOf
 * converts SlideTiming's frame numbers to seconds and matches each reveal to a beat. PrintShowPlan
 * finds every picture's focus on several threads and records it in the document. It then either
 * draws the storyboard of the slides as played, or puts the plan and any searched beats in the
 * document and writes it on stdout, as an aligned table or with absolute paths.
 */
#include "show_plan.h"

#include "slide_focus.h"
#include "slideshow_document.h"

#include "render_error.h"
#include "show_timing.h"
#include "storyboard.h"
#include "slide_timing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <thread>

namespace varcanza::render {

namespace {

// The plan as a table, its columns aligned (by characters, not bytes).
std::string Table(const ShowDocument& document, const DocumentPlan& plan)
{
    // With no beats the beat column's header and cells are all empty, so its width stays 0 and the
    // row loop skips it.
    const bool synced = !plan.beats.empty();
    std::vector<std::vector<std::string>> rows{
        {"#", "start", "hold", "reveal", synced ? "beat" : "", "kind", "effect", "source", "caption"}};
    for (std::size_t i = 0; i < plan.slides.size(); ++i) {
        const DocumentPlan::Slide& slide = plan.slides[i];
        const DocumentSlide& shown = document.slides[i];
        // The reveal column holds the transition into the slide, "-" for the first;
        // document.slides must have at least as many entries as the plan.
        rows.push_back({std::to_string(i + 1), SecondsText(slide.start), SecondsText(slide.hold),
                        i > 0 ? SecondsText(slide.transition) : "-",
                        !synced ? "" : slide.beat ? std::to_string(*slide.beat) : "-",
                        shown.clip ? "clip" : "picture", shown.effect ? EffectText(*shown.effect) : "-", shown.source,
                        shown.caption});
    }
    // E.g. "é" is two bytes, 0xC3 0xA9, of which only the first is not 10xxxxxx, so it counts as
    // one character.
    const auto width = [](const std::string& text) {
        // UTF-8: count the bytes that start a character.
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
    };
    const std::size_t columns = rows.front().size();
    std::vector<std::size_t> widths(columns);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], width(row[c]));
    }
    // Numbers right-aligned, words left-aligned.
    const auto numeric = [](std::size_t c) { return c <= 4; };
    std::string table = "length " + SecondsText(plan.length) + " s, " + std::to_string(plan.frames) + " frames at "
        + document.output.fps.Text() + " fps"
        + (synced ? ", " + std::to_string(plan.beats.size()) + " beats" : "")
        + (plan.downbeats.empty() ? "" : ", " + std::to_string(plan.downbeats.size()) + " bars")
        + (plan.phrases.empty() ? "" : ", " + std::to_string(plan.phrases.size()) + " phrases") + "\n";
    if (!plan.phrases.empty()) {
        table += "phrases at";
        for (const double phrase : plan.phrases)
            table += " " + SecondsText(phrase);
        table += " s\n";
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < columns; ++c) {
            if (widths[c] == 0)
                continue;
            const std::string pad(widths[c] - width(row[c]), ' ');
            // The last column gets no padding, and the spaces left after an empty last cell are
            // cut below.
            line += (line.empty() ? "" : "  ") + (numeric(c) ? pad + row[c] : row[c] + (c + 1 < columns ? pad : ""));
        }
        while (line.ends_with(' '))
            line.pop_back();
        table += line + "\n";
    }
    return table;
}

} // namespace


DocumentPlan PlanOf(const SlideTiming& timing, const ShowBeats& beats, FrameRate fps, const SoundSettings& sound)
{
    const auto at = [&fps](std::int64_t frame) {
        // E.g. at 30000/1001 fps, frame 300 is 300 × 1001 / 30000 = 10.01 s.
        return static_cast<double>(frame) * static_cast<double>(fps.den) / static_cast<double>(fps.num);
    };
    DocumentPlan plan;
    plan.frames = timing.Frames();
    plan.length = at(timing.Frames());
    plan.beats = beats.times;
    plan.downbeats = beats.downbeats;
    plan.phrases = beats.phrases;
    for (int i = 0; i < timing.Pictures(); ++i) {
        DocumentPlan::Slide planned;
        // A slide holds from its HoldStart until its RevealStart, when the reveal into the next
        // slide begins.
        planned.hold = at(timing.RevealStart(i) - timing.HoldStart(i));
        if (i > 0) {
            const std::size_t turn = static_cast<std::size_t>(i - 1);
            // Slide i starts as the reveal into it begins, at RevealStart(i - 1), and its
            // transition lasts until its hold; the first slide's start and transition stay as
            // DocumentPlan::Slide sets them.
            planned.start = at(timing.RevealStart(i - 1));
            planned.transition = at(timing.HoldStart(i) - timing.RevealStart(i - 1));
            // The beat is the index of a beat time within a microsecond of the reveal for turn i -
            // 1, and stays unset when none matches or there is no such reveal.
            if (turn < beats.reveals.size()) {
                const auto on = std::find_if(beats.times.begin(), beats.times.end(), [&](double beat) {
                    return std::abs(beat - beats.reveals[turn]) < 1e-6;
                });
                if (on != beats.times.end())
                    planned.beat = static_cast<std::size_t>(on - beats.times.begin());
            }
        }
        plan.slides.push_back(planned);
    }
    for (const VoiceSettings& voice : sound.voices)
        plan.voices.push_back({voice.path, voice.start});
    return plan;
}

void PrintShowPlan(ShowDocument document, const std::vector<Slide>& slides, const std::vector<Slide>& shown,
                   const SlideTiming& timing, const SlideshowOptions& options, const ShowBeats& beats, DocumentPlan plan,
                   const std::function<void(const std::string&)>& note)
{
    // Each picture's focus, found as the show finds it, on as many threads as there are cores.
    std::vector<std::optional<RectF>> focus(slides.size());
    std::vector<FocusKind> focusKinds(slides.size());
    {
        // FocusOf may note from any thread; the lock lets one note through at a time.
        std::mutex noteLock;
        const FocusNote focusNote = [&](const std::string& text) {
            const std::lock_guard lock(noteLock);
            note(text);
        };
        std::atomic<std::size_t> next = 0;
        const auto find = [&] {
            // Each thread claims the next index from the atomic counter until all are claimed, so
            // every picture is done once and each writes only its own entries.
            for (std::size_t i = next++; i < slides.size(); i = next++)
                focus[i] = FocusOf(slides[i], options.findFocus && !slides[i].focusKnown,
                                   {options.output.width, options.output.height}, focusNote, &focusKinds[i]);
        };
        std::vector<std::future<void>> threads;
        // hardware_concurrency may report 0, hence the max with 1; t starts at 1 because this
        // thread runs find too: 8 cores give 7 tasks plus this thread.
        for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            threads.push_back(std::async(std::launch::async, find));
        find();
        // get waits for each task and rethrows what FocusOf threw in it.
        for (auto& thread : threads)
            thread.get();
    }
    for (std::size_t i = 0; i < slides.size(); ++i) {
        // Settled for every slide: a box, or none (a clip, a picture shown whole, nothing found).
        document.slides[i].focusSet = true;
        document.slides[i].focus = focus[i];
        // A box settled already (a document's) keeps what it was said to hold.
        document.slides[i].focusKind = !focus[i]                ? std::string()
            : slides[i].focusKnown && !slides[i].focusKind.empty() ? slides[i].focusKind
                                                                   : std::string(FocusKindName(focusKinds[i]));
    }
    if (options.plan == PlanFormat::Sheet) {
        // The slides as shown (looped to the music, each again with its focus).
        std::vector<std::optional<RectF>> shownFocus;
        for (std::size_t i = 0; i < shown.size(); ++i)
            shownFocus.push_back(focus.empty() ? std::nullopt : focus[i % focus.size()]);
        WriteShowStoryboard(shown, options, timing, beats, shownFocus);
        return;
    }
    // The beats found in the music, so that the show is cut on them again without a search.
    if (options.sync != BeatSync::None && !options.beats && !beats.found.empty()) {
        document.timing.beats = beats.found;
        document.timing.downbeats = beats.foundDownbeats;
        document.timing.phrases = beats.foundPhrases;
    }
    document.plan = std::move(plan);
    const std::string text = options.plan == PlanFormat::Text ? Table(document, *document.plan)
                                                              : WriteShowDocument(WithAbsolutePaths(document));
    // A short write or a failed flush ends the command with a RenderError.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw RenderError("cannot write the plan to standard output");
}

} // namespace varcanza::render
