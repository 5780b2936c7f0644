/*
 * Parses a slideshow list into one SlideLine for each line that is neither blank nor a comment.
 * Each line is trimmed, then its caption= is taken off the end, then key=value words are peeled
 * off from the right until a word has no '=', and what remains is the picture's name. The first
 * error stops parsing and yields no slides, only that message with its line number. The named
 * readers of captions' looks are shared with other callers and apply the same ranges.
 */
#include "slide_list.h"

#include "picture_limits.h"

#include <charconv>
#include <cmath>

namespace varcanza::render {

namespace {

// Only space and tab count: any other whitespace stays part of a name or a value.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Seconds from 0 to MaxSlideSeconds, written as a plain decimal number.
std::optional<double> Seconds(std::string_view text)
{
    double value = 0;
    // chars_format::fixed refuses exponent forms such as "1e3", and the end check refuses trailing
    // text: "2.5" gives 2.5, "2.5s" gives none.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // isfinite rules out infinity and NaN before the range check.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < 0
        || value > MaxSlideSeconds)
        return std::nullopt;
    return value;
}

// Whole beats from 1 to MaxSlideBeats, written as digits.
std::optional<double> Beats(std::string_view text)
{
    unsigned value = 0;
    // An unsigned read refuses a sign; "0" parses but falls below the lowest of 1.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > MaxSlideBeats)
        return std::nullopt;
    return static_cast<double>(value);
}

// How far a picture zooms: from 1 to MaxZoom, a plain decimal number.
std::optional<double> Zoom(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Written as !(value >= 1) so that NaN fails too.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !(value >= 1) || value > MaxZoom)
        return std::nullopt;
    return value;
}

// A focus box: "X,Y,W,H", whole pixels, the corner from 0 and the sides
// from 1, all within the largest picture read.
std::optional<PixelRect> FocusBox(std::string_view text)
{
    // Each of the four fields must be a whole number. "120,40,300,360" gives corner 120,40 and
    // sides 300 by 360; "1,,2,3" fails because the empty field leaves `next` at `at`, and "-5,..."
    // fails the lowest of 0.
    int values[4] = {};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
        const auto [next, ec] = std::from_chars(at, end, values[i]);
        const int lowest = i < 2 ? 0 : 1;
        if (next == at || ec != std::errc{} || values[i] < lowest || values[i] > MaxScaledPictureSide)
            return std::nullopt;
        at = next;
    }
    // Anything after the fourth number, such as a fifth field, fails the box.
    if (at != end)
        return std::nullopt;
    return PixelRect{values[0], values[1], values[2], values[3]};
}

// Reads a decimal number without exponent, finite.
std::optional<double> Decimal(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes `caption=TEXT` off the end of `text`: the first "caption=" after a
// space, the text to the end of the line. Says what is wrong with it.
std::string ReadCaption(std::string_view& text, SlideLine& slide)
{
    // Only a "caption=" with a space or tab before it counts, so "mycaption=x" is not read as a
    // caption. It is taken before the settings, so its text may hold words with '=': in "lake.jpg
    // caption=The lake hold=2" the caption is "The lake hold=2" and no hold is set.
    for (std::size_t at = text.find("caption="); at != std::string_view::npos; at = text.find("caption=", at + 1)) {
        // At the start of the line there is no name before it, so it stays part of the name.
        if (at == 0 || !IsSpace(text[at - 1]))
            continue;
        const std::string_view caption = Trimmed(text.substr(at + 8));
        if (caption.empty())
            return "caption= without its text";
        slide.caption = std::string(caption);
        // The line is cut back to what stood before the caption, ready for ReadSettings.
        text = Trimmed(text.substr(0, at));
        return {};
    }
    return {};
}

// Reads the settings at the end of `text` into `slide`, leaving the name;
// says what is wrong with them.
std::string ReadSettings(std::string_view& text, SlideLine& slide)
{
    while (true) {
        // Settings are read from the last word back. A line with no space left is the name alone,
        // so a setting must follow a space.
        const std::size_t space = text.find_last_of(" \t");
        if (space == std::string_view::npos)
            return {};
        const std::string_view word = text.substr(space + 1);
        const std::size_t equals = word.find('=');
        // The first word without '=' (or starting with '=') ends the settings; it and everything
        // before it are the name, spaces and all.
        if (equals == std::string_view::npos || equals == 0)
            return {};
        const std::string_view key = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);
        if (key == "hold") {
            // Each optional starts empty for a new line, so one already set means the key came
            // twice.
            if (slide.hold)
                return "hold= is given twice";
            // A trailing 'b' picks beats: "8b" reads "8" with Beats and gives 8; "2.5b" fails,
            // since beats are whole.
            slide.holdInBeats = value.ends_with('b');
            slide.hold = slide.holdInBeats ? Beats(value.substr(0, value.size() - 1)) : Seconds(value);
            if (!slide.hold)
                return "bad hold=" + std::string(value)
                    + ": expected seconds from 0 to 86400, such as hold=2.5, or whole beats from 1, such as hold=8b";
        } else if (key == "effect") {
            if (slide.effect)
                return "effect= is given twice";
            ParsedEffect parsed = ParseEffect(value);
            if (!parsed.settings)
                return "bad effect=" + std::string(value) + ": " + parsed.error;
            slide.effect = parsed.settings;
            const auto seed = parsed.settings->Info().OptionIndex("seed");
            // True only when the effect has a seed option and it was written in effect=.
            slide.seedGiven = seed && parsed.given[*seed];
        } else if (key == "motion") {
            if (slide.motion)
                return "motion= is given twice";
            slide.motion = MotionKindNamed(value);
            if (!slide.motion)
                return "bad motion=" + std::string(value) + ": expected none, ken-burns, zoom-in, zoom-out or pan";
        } else if (key == "zoom") {
            if (slide.zoom)
                return "zoom= is given twice";
            slide.zoom = Zoom(value);
            if (!slide.zoom)
                return "bad zoom=" + std::string(value) + ": expected a number from 1 to 4, such as zoom=1.2";
        } else if (key == "fit") {
            if (slide.fit)
                return "fit= is given twice";
            slide.fit = FitNamed(value);
            if (!slide.fit)
                return "bad fit=" + std::string(value) + ": expected cover, contain, blur, auto or none";
        } else if (key == "focus") {
            if (slide.focus)
                return "focus= is given twice";
            slide.focus = FocusBox(value);
            if (!slide.focus)
                return "bad focus=" + std::string(value)
                    + ": expected X,Y,WIDTH,HEIGHT in the picture's pixels, such as focus=120,40,300,360";
        } else if (key == "voice") {
            if (!slide.voice.empty())
                return "voice= is given twice";
            if (value.empty())
                return "voice= without its file";
            slide.voice = std::string(value);
        } else if (key == "caption-position") {
            if (slide.look.position)
                return "caption-position= is given twice";
            slide.look.position = CaptionPositionNamed(value);
            if (!slide.look.position)
                return "bad caption-position=" + std::string(value) + ": expected top, middle or bottom";
        } else if (key == "caption-size") {
            if (slide.look.size)
                return "caption-size= is given twice";
            slide.look.size = CaptionSizeOf(value);
            if (!slide.look.size)
                return "bad caption-size=" + std::string(value)
                    + ": expected a share of the frame's short side above 0 and at most 0.5, such as 0.06";
        } else if (key == "caption-colour") {
            if (slide.look.colour)
                return "caption-colour= is given twice";
            slide.look.colour = CaptionColourOf(value);
            if (!slide.look.colour)
                return "bad caption-colour=" + std::string(value) + ": expected a colour name such as gold, or #rrggbb";
        } else {
            return "unknown setting '" + std::string(key)
                + "='; expected hold=, effect=, motion=, zoom=, fit=, focus=, voice=, caption-position=, "
                  "caption-size=, caption-colour= or caption= after the picture's name";
        }
        // Drops the word just read and the spaces before it, so the next pass finds the word
        // before it.
        text = Trimmed(text.substr(0, space));
    }
}

} // namespace

std::optional<CaptionPosition> CaptionPositionNamed(std::string_view name)
{
    if (name == "top")
        return CaptionPosition::Top;
    if (name == "middle")
        return CaptionPosition::Middle;
    if (name == "bottom")
        return CaptionPosition::Bottom;
    return std::nullopt;
}

std::optional<double> CaptionSizeOf(std::string_view text)
{
    const auto value = Decimal(text);
    // Zero and negatives are refused; a share above MaxCaptionSize is too.
    if (!value || !(*value > 0) || *value > MaxCaptionSize)
        return std::nullopt;
    return value;
}

std::optional<QColor> CaptionColourOf(std::string_view text)
{
    const QString name = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Named colours and #rrggbb only: a see-through one would not read.
    if (text.empty() || (text.front() == '#' && text.size() != 7) || !QColor::isValidColorName(name))
        return std::nullopt;
    const QColor colour = QColor::fromString(name);
    // A name whose colour has an alpha below 255, such as transparent, is refused as well.
    if (colour.alpha() < 255)
        return std::nullopt;
    return colour;
}

SlideList ParseSlideList(std::string_view text)
{
    SlideList list;
    // A list with a mistake gives no pictures, only the error.
    const auto fail = [](int number, const std::string& error) {
        return SlideList{{}, "line " + std::to_string(number) + ": " + error};
    };
    // A UTF-8 byte-order mark is dropped before any line is counted.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is read whole and empties the text; a final newline ends
        // the loop with no extra empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so each error names the line as it
        // stands in the file.
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = Trimmed(line);
        // A '#' starts a comment only as the first character other than a space.
        if (line.empty() || line.front() == '#')
            continue;
        if (line.find('\0') != std::string_view::npos)
            return fail(number, "a NUL byte; a list is text");
        SlideLine slide;
        slide.line = number;
        // The caption must come off first, or the words in its text would be read as settings.
        if (std::string error = ReadCaption(line, slide); !error.empty())
            return fail(number, error);
        if (std::string error = ReadSettings(line, slide); !error.empty())
            return fail(number, error);
        slide.picture = std::string(line);
        list.slides.push_back(std::move(slide));
    }
    // This error carries no line number, since no line is at fault.
    if (list.slides.empty())
        list.error = "no pictures in it";
    return list;
}

} // namespace varcanza::render
