#include "show_text.h"

#include "output_file.h"
#include "render_error.h"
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
    style.size = look.size.value_or(0);
    style.colour = look.colour.value_or(QColor(Qt::white));
    style.family = QString::fromStdString(options.font);
    return style;
}

CaptionPosition PositionOf(const SlideshowOptions& options, const Slide& slide)
{
    return slide.look.position.value_or(options.text.position.value_or(CaptionPosition::Bottom));
}

// The first frame whose start, at `fps`, is at or after `ms`.
std::int64_t FirstFrameFrom(std::int64_t ms, FrameRate fps)
{
    const std::int64_t scaled = ms * fps.num, unit = 1000 * fps.den;
    return (scaled + unit - 1) / unit;
}

} // namespace

CaptionStyle TitleStyle(const SlideshowOptions& options, const std::vector<Slide>& slides)
{
    CaptionStyle style = Look(options, options.text);
    style.size *= TitleScale;
    const bool captionInTheMiddle = !slides.empty() && !slides.front().caption.empty()
        && PositionOf(options, slides.front()) == CaptionPosition::Middle;
    style.position = captionInTheMiddle ? CaptionPosition::Top : CaptionPosition::Middle;
    return style;
}

CaptionStyle CaptionStyleOf(const SlideshowOptions& options, const Slide& slide)
{
    CaptionStyle style = Look(options, options.text);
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
    try {
        if (!options.title.empty())
            Caption(QString::fromStdString(options.title), size, CaptionRole::Title, TitleStyle(options, slides));
    } catch (const CaptionTooLong& error) {
        throw RenderError(std::string("--title: ") + error.what() + "; shorten it, or give a smaller --text-size", 2);
    }
    for (const Slide& slide : slides) {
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

ShowSubtitles ReadShowSubtitles(const SlideshowOptions& options, const CaptionStyle& style, QSize size, FrameRate fps)
{
    ShowSubtitles shown;
    if (options.subtitles.empty() && !options.subtitleCues)
        return shown;
    const std::string name = "--subtitles '" + options.subtitles + "'";
    Subtitles subtitles;
    subtitles.cues = options.subtitleCues ? *options.subtitleCues : ReadSubtitleCues(options.subtitles);
    // A cue read from a file is named by its line; one of a document by its place in it.
    const auto nameOf = [&](const SubtitleCue& cue) {
        if (cue.line > 0 && !options.subtitles.empty())
            return name + ", line " + std::to_string(cue.line);
        const auto at = static_cast<std::size_t>(&cue - subtitles.cues.data());
        return "words.subtitles[" + std::to_string(at) + "]";
    };
    for (const SubtitleCue& cue : subtitles.cues)
        shown.track.push_back({static_cast<double>(cue.startMs) / 1000.0, static_cast<double>(cue.endMs) / 1000.0, cue.text});

    // The frames between any two times at which a cue starts or ends show
    // the cues then running, one above the other.
    std::vector<std::int64_t> cuts;
    for (const SubtitleCue& cue : subtitles.cues) {
        cuts.push_back(FirstFrameFrom(cue.startMs, fps));
        cuts.push_back(FirstFrameFrom(cue.endMs, fps));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        QStringList lines;
        const SubtitleCue* first = nullptr;
        for (const SubtitleCue& cue : subtitles.cues) {
            if (FirstFrameFrom(cue.startMs, fps) <= cuts[i] && FirstFrameFrom(cue.endMs, fps) > cuts[i]) {
                lines.append(QString::fromStdString(cue.text));
                first = first != nullptr ? first : &cue;
            }
        }
        if (lines.isEmpty())
            continue;
        try {
            shown.frames.Add(cuts[i], cuts[i + 1], Caption(lines.join(QLatin1Char('\n')), size, CaptionRole::Caption, style));
        } catch (const CaptionTooLong& error) {
            throw RenderError(nameOf(*first) + ": " + error.what());
        }
    }
    return shown;
}

} // namespace varcanza::render
