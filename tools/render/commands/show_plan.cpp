#include "show_plan.h"

#include "slide_focus.h"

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

// One slide of the plan, its times in seconds on the show's frames.
struct PlannedSlide {
    std::string source; // UTF-8
    bool clip = false;
    double start = 0;      // when the reveal that brings it in starts; 0 for the first
    double hold = 0;       // how long it is shown whole (a clip: how long it plays)
    double transition = 0; // the reveal that brings it in; 0 for the first
    std::optional<std::string> effect;   // that reveal, as a list line's effect= writes it
    std::optional<std::size_t> beat;     // the beat that reveal starts on
    std::optional<std::string> caption;  // UTF-8
    std::optional<RectF> focus;          // in the picture's own upright pixels
};

struct Plan {
    std::int64_t frames = 0;
    double length = 0;
    std::string fps; // a JSON number, or a fraction's text as a JSON string
    std::vector<double> beats;
    std::vector<double> downbeats, phrases; // the music's bars and phrases
    std::vector<PlannedSlide> slides;
};

// An effect as a list line's effect= writes it: "interlace,passes=3,by-columns".
std::string ListText(const EffectSettings& effect)
{
    std::string text(effect.Info().name);
    for (std::size_t i = 0; i < effect.Info().optionCount; ++i) {
        const EffectOption& option = effect.Info().optionSlots[i];
        text += ',';
        if (option.kind == OptionKind::Switch)
            text += effect.Value(i) != 0 ? option.name : option.offName;
        else
            text += std::string(option.name) + "=" + std::to_string(effect.Value(i));
    }
    return text;
}

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 kept.
std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// A focus box as [X, Y, W, H] in whole pixels, or null.
std::string FocusJson(const std::optional<RectF>& focus)
{
    if (!focus)
        return "null";
    const auto pixels = [](double value) { return std::to_string(std::lround(value)); };
    return "[" + pixels(focus->x) + ", " + pixels(focus->y) + ", " + pixels(focus->width) + ", "
        + pixels(focus->height) + "]";
}

std::string Json(const Plan& plan)
{
    const auto orNull = [](const std::optional<std::string>& text) { return text ? JsonString(*text) : "null"; };
    std::string json = "{\n  \"length\": " + SecondsText(plan.length) + ",\n  \"frames\": " + std::to_string(plan.frames)
        + ",\n  \"fps\": " + plan.fps + ",\n  \"beats\": [";
    for (std::size_t i = 0; i < plan.beats.size(); ++i)
        json += (i > 0 ? ", " : "") + SecondsText(plan.beats[i]);
    for (const auto& [name, times] : {std::pair{"downbeats", &plan.downbeats}, std::pair{"phrases", &plan.phrases}}) {
        json += std::string("],\n  \"") + name + "\": [";
        for (std::size_t i = 0; i < times->size(); ++i)
            json += (i > 0 ? ", " : "") + SecondsText((*times)[i]);
    }
    json += "],\n  \"slides\": [";
    for (std::size_t i = 0; i < plan.slides.size(); ++i) {
        const PlannedSlide& slide = plan.slides[i];
        json += std::string(i > 0 ? "," : "") + "\n    {\"source\": " + JsonString(slide.source) + ", \"kind\": "
            + (slide.clip ? "\"clip\"" : "\"picture\"") + ", \"start\": " + SecondsText(slide.start)
            + ", \"hold\": " + SecondsText(slide.hold) + ", \"transition\": " + SecondsText(slide.transition)
            + ", \"effect\": " + orNull(slide.effect)
            + ", \"beat\": " + (slide.beat ? std::to_string(*slide.beat) : "null")
            + ", \"focus\": " + FocusJson(slide.focus) + ", \"caption\": " + orNull(slide.caption) + "}";
    }
    return json + "\n  ]\n}\n";
}

// The plan as a table, its columns aligned (by characters, not bytes).
std::string Table(const Plan& plan)
{
    const bool synced = !plan.beats.empty();
    std::vector<std::vector<std::string>> rows{
        {"#", "start", "hold", "reveal", synced ? "beat" : "", "kind", "effect", "source", "caption"}};
    for (std::size_t i = 0; i < plan.slides.size(); ++i) {
        const PlannedSlide& slide = plan.slides[i];
        rows.push_back({std::to_string(i + 1), SecondsText(slide.start), SecondsText(slide.hold),
                        i > 0 ? SecondsText(slide.transition) : "-",
                        !synced ? "" : slide.beat ? std::to_string(*slide.beat) : "-",
                        slide.clip ? "clip" : "picture", slide.effect.value_or("-"), slide.source,
                        slide.caption.value_or("")});
    }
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
        + (plan.fps.starts_with('"') ? plan.fps.substr(1, plan.fps.size() - 2) : plan.fps) + " fps"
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
            line += (line.empty() ? "" : "  ") + (numeric(c) ? pad + row[c] : row[c] + (c + 1 < columns ? pad : ""));
        }
        while (line.ends_with(' '))
            line.pop_back();
        table += line + "\n";
    }
    return table;
}

// Frames a second as JSON: a number where it has a short decimal, else the fraction's text.
std::string FpsJson(const FrameRate& fps)
{
    if (fps.den == 1)
        return std::to_string(fps.num);
    if (fps.num * 1000 % fps.den == 0)
        return SecondsText(static_cast<double>(fps.num) / static_cast<double>(fps.den));
    return "\"" + fps.Text() + "\"";
}

} // namespace

void PrintShowPlan(const std::vector<Slide>& slides, const SlideshowOptions& options,
                   const std::function<void(const std::string&)>& note)
{
    ShowBeats beats;
    const SlideTiming timing = TimeShow(slides, options, note, &beats);
    if (timing.Frames() < 1)
        throw RenderError("the show would last no frame: give a --hold or --transition above 0");
    const std::vector<EffectSettings> reveals = RevealsOf(slides, options.reveals);
    const FrameRate& fps = options.output.fps;
    const auto at = [&fps](std::int64_t frame) {
        return static_cast<double>(frame) * static_cast<double>(fps.den) / static_cast<double>(fps.num);
    };

    Plan plan;
    plan.frames = timing.Frames();
    plan.length = at(timing.Frames());
    plan.fps = FpsJson(fps);
    plan.beats = beats.times;
    plan.downbeats = beats.downbeats;
    plan.phrases = beats.phrases;
    // Each picture's focus, found as the show finds it, on as many threads as there are cores.
    std::vector<std::optional<RectF>> focus(slides.size());
    {
        std::mutex noteLock;
        const FocusNote focusNote = [&](const std::string& text) {
            const std::lock_guard lock(noteLock);
            note(text);
        };
        std::atomic<std::size_t> next = 0;
        const auto find = [&] {
            for (std::size_t i = next++; i < slides.size(); i = next++)
                focus[i] = FocusOf(slides[i], options.findFocus, focusNote);
        };
        std::vector<std::future<void>> threads;
        for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            threads.push_back(std::async(std::launch::async, find));
        find();
        for (auto& thread : threads)
            thread.get();
    }
    for (int i = 0; i < timing.Pictures(); ++i) {
        const Slide& slide = slides[static_cast<std::size_t>(i)];
        PlannedSlide planned;
        planned.source = slide.path.toStdString();
        planned.clip = slide.clip;
        planned.hold = at(timing.RevealStart(i) - timing.HoldStart(i));
        if (i > 0) {
            const std::size_t turn = static_cast<std::size_t>(i - 1);
            planned.start = at(timing.RevealStart(i - 1));
            planned.transition = at(timing.HoldStart(i) - timing.RevealStart(i - 1));
            planned.effect = ListText(reveals[turn]);
            if (turn < beats.reveals.size()) {
                const auto on = std::find_if(beats.times.begin(), beats.times.end(), [&](double beat) {
                    return std::abs(beat - beats.reveals[turn]) < 1e-6;
                });
                if (on != beats.times.end())
                    planned.beat = static_cast<std::size_t>(on - beats.times.begin());
            }
        }
        if (!slide.caption.empty())
            planned.caption = slide.caption;
        planned.focus = focus[static_cast<std::size_t>(i)];
        plan.slides.push_back(std::move(planned));
    }
    if (options.plan == PlanFormat::Sheet)
        return WriteShowStoryboard(slides, options, timing, beats, focus);
    const std::string text = options.plan == PlanFormat::Text ? Table(plan) : Json(plan);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw RenderError("cannot write the plan to standard output");
}

} // namespace varcanza::render
