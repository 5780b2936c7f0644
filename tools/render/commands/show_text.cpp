/*
 * Works out how a slideshow's title, captions and subtitles look and lays them out for a frame
 * size. Each style starts from the --text look, and the title or the subtitles move out of the way
 * of the captions. CheckShowText lays out the title and each picture's caption before rendering,
 * turning a CaptionTooLong into a RenderError. ReadShowSubtitles cuts the cues into spans that do
 * not overlap within the show and puts each span's laid-out caption on the frames that start
 * inside it.
 */
#include "show_text.h"

#include "output_file.h"
#include "render_error.h"
#include "subtitle_cues.h"
#include "subtitles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace varcanza::render {

namespace {

// A title's letters against a caption's.
constexpr double TitleScale = 9.0 / 5.0;

CaptionStyle Look(const SlideshowOptions& options, const CaptionLook& look)
{
    CaptionStyle style;
    style.position = look.position;
    // An unset size is passed on as 0, an unset colour as white.
    style.size = look.size.value_or(0);
    style.colour = look.colour.value_or(QColor(Qt::white));
    style.family = QString::fromStdString(options.font);
    return style;
}

CaptionPosition PositionOf(const SlideshowOptions& options, const Slide& slide)
{
    // The slide's own position, else the --text one, else the bottom.
    return slide.look.position.value_or(options.text.position.value_or(CaptionPosition::Bottom));
}

// The first frame whose start, at `fps`, is at or after `ms`.
std::int64_t FirstFrameFrom(std::int64_t ms, FrameRate fps)
{
    const std::int64_t scaled = ms * fps.num, unit = 1000 * fps.den;
    // Division rounded up: at 30 fps, 1001 ms gives 30030 / 1000, up to frame 31, which starts at
    // 1033 ms; 1000 ms gives exactly frame 30.
    return (scaled + unit - 1) / unit;
}

} // namespace

CaptionStyle TitleStyle(const SlideshowOptions& options, const std::vector<Slide>& slides)
{
    CaptionStyle style = Look(options, options.text);
    // A size of 0 stays 0 after the scaling.
    style.size *= TitleScale;
    const bool captionInTheMiddle = !slides.empty() && !slides.front().caption.empty()
        && PositionOf(options, slides.front()) == CaptionPosition::Middle;
    // Only the first slide's caption is looked at.
    style.position = captionInTheMiddle ? CaptionPosition::Top : CaptionPosition::Middle;
    return style;
}

CaptionStyle CaptionStyleOf(const SlideshowOptions& options, const Slide& slide)
{
    CaptionStyle style = Look(options, options.text);
    // Only what the slide sets overrides the --text look; a position unset in both stays unset.
    if (slide.look.position)
        style.position = slide.look.position;
    if (slide.look.size)
        style.size = *slide.look.size;
    if (slide.look.colour)
        style.colour = *slide.look.colour;
    return style;
}

CaptionStyle SubtitleStyle(const SlideshowOptions& options, const std::vector<Slide>& slides)
{
    CaptionStyle style = Look(options, options.text);
    const bool captionAtTheBottom = std::any_of(slides.begin(), slides.end(), [&](const Slide& slide) {
        return !slide.caption.empty() && PositionOf(options, slide) == CaptionPosition::Bottom;
    });
    style.position = captionAtTheBottom ? CaptionPosition::Top : CaptionPosition::Bottom;
    return style;
}

void CheckShowText(const std::vector<Slide>& slides, const SlideshowOptions& options, QSize size)
{
    // A title that does not fit fails with status 2, a caption with RenderError's default status.
    try {
        if (!options.title.empty())
            Caption(QString::fromStdString(options.title), size, CaptionRole::Title, TitleStyle(options, slides));
    } catch (const CaptionTooLong& error) {
        throw RenderError(std::string("--title: ") + error.what() + "; shorten it, or give a smaller --text-size", 2);
    }
    for (const Slide& slide : slides) {
        // Empty captions and those of clips are not laid out.
        if (slide.caption.empty() || slide.clip)
            continue;
        try {
            Caption(QString::fromStdString(slide.caption), size, CaptionRole::Caption, CaptionStyleOf(options, slide));
        } catch (const CaptionTooLong& error) {
            throw RenderError(slide.shown + ": " + error.what() + "; shorten it, or give a smaller caption-size=");
        }
    }
}

std::vector<SubtitleCue> ReadSubtitleCues(const std::string& path)
{
    const std::string name = "--subtitles '" + path + "'";
    Subtitles subtitles = ParseSubtitles(ReadTextFile(path, name, "subtitles are text"));
    if (!subtitles.error.empty())
        throw RenderError(name + ": " + subtitles.error);
    return std::move(subtitles.cues);
}

ShowSubtitles ReadShowSubtitles(const SlideshowOptions& options, const CaptionStyle& style, QSize size, FrameRate fps,
                                std::int64_t frames, const std::function<void(const std::string&)>& note)
{
    ShowSubtitles shown;
    if (options.subtitles.empty() && !options.subtitleCues)
        return shown;
    const std::string name = "--subtitles '" + options.subtitles + "'";
    // Cues given already take the place of the file, which is then not read.
    const std::vector<SubtitleCue> cues = options.subtitleCues ? *options.subtitleCues : ReadSubtitleCues(options.subtitles);
    // A cue read from a file is named by its line; one of a document by its place in it.
    const auto nameOf = [&](const SubtitleSpan& span) {
        if (span.line > 0 && !options.subtitles.empty())
            return name + ", line " + std::to_string(span.line);
        // A document's cue is named by the first one whose time covers the span's start; a file
        // line is used only for cues read from a file.
        for (std::size_t i = 0; i < cues.size(); ++i)
            if (cues[i].startMs <= span.startMs && cues[i].endMs > span.startMs)
                return "words.subtitles[" + std::to_string(i) + "]";
        return std::string("words.subtitles");
    };
    // Kept to the show, and in spans that do not overlap: the track shows
    // exactly what the frames have burned in.
    const std::int64_t endMs = FrameStartMs(frames, fps);
    const ShowSubtitleSpans spans = SubtitleSpans(cues, endMs);
    if (const std::string late = LateCuesNote(spans, endMs); !late.empty() && note)
        note((options.subtitles.empty() ? std::string("words.subtitles") : name) + ": " + late);
    for (const SubtitleSpan& span : spans.spans) {
        shown.track.push_back({static_cast<double>(span.startMs) / 1000.0, static_cast<double>(span.endMs) / 1000.0, span.text});
        // The frames whose start falls within the span.
        const std::int64_t first = FirstFrameFrom(span.startMs, fps), end = FirstFrameFrom(span.endMs, fps);
        if (first >= end)
            continue;
        try {
            shown.frames.Add(first, end, Caption(QString::fromStdString(span.text), size, CaptionRole::Caption, style));
        } catch (const CaptionTooLong& error) {
            throw RenderError(nameOf(span) + ": " + error.what());
        }
    }
    return shown;
}

} // namespace varcanza::render
