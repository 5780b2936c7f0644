/*
 * Parses SubRip or WebVTT text into cues sorted by start time, or into the first error found as
 * 'line N: ...' text with no cues. ParseSubtitles strips a byte-order mark and rejects text that
 * is not UTF-8 or holds a NUL. It then recognises WebVTT by its header and walks the rest with
 * Lines, which counts line numbers for the messages. Each cue is an optional number or identifier,
 * a times line read by Times through Time and Digits, and text lines cleaned by WithoutMarkup and
 * Reference until a blank line. WebVTT's header and its NOTE, STYLE and REGION blocks are skipped.
 */
#include "subtitles.h"

#include "quoted_value.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace varcanza::render {

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are stripped; Lines has already removed carriage returns.
std::string_view Stripped(std::string_view text)
{
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// The offset of the first byte that does not belong to well-formed UTF-8
// (no overlong forms, no surrogates, nothing past U+10FFFF), or none.
std::optional<std::size_t> BadUtf8(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        int more = 0;
        // Lead bytes 80 to C1 and F5 to FF match no branch and are rejected at once. For E0, ED,
        // F0 and F4 only the second byte's range narrows, which rules out overlong forms,
        // surrogates (ED A0 to ED BF) and code points past U+10FFFF. Every later byte must be 80
        // to BF.
        unsigned char low = 0x80, high = 0xBF; // the range of the byte after the first
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return i;
        for (int k = 1; k <= more; ++k) {
            // A sequence cut off by the text's end, or with a byte out of range, reports the
            // offset of its lead byte.
            if (i + k >= text.size())
                return i;
            const unsigned char next = byte(i + k);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return std::nullopt;
}

// Reads `count` digits (at least `count` with `orMore`) off the front of `text`.
std::optional<std::int64_t> Digits(std::string_view& text, std::size_t count, bool orMore = false)
{
    std::size_t n = 0;
    // Takes at most `count` digits, or any number with `orMore`, but never more than 9, so the
    // value fits. A digit left after them fails the read rather than being left for the next
    // field: with count 2, '05:' gives 5, while '5:' and '123' fail.
    while (n < text.size() && IsDigit(text[n]) && (orMore || n < count) && n < 9)
        ++n;
    if (n < count || (n < text.size() && IsDigit(text[n])))
        return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(n);
    return value;
}

bool Take(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// A time off the front of `text`: SubRip's "HH:MM:SS,mmm" (a '.' taken for
// the ','), or WebVTT's "[HH:]MM:SS.mmm".
std::optional<std::int64_t> Time(std::string_view& text, bool vtt)
{
    // Reads from a copy so `text` moves on only when the whole time is good.
    std::string_view rest = text;
    // WebVTT's first field needs two digits, as minutes or hours; SubRip's first field is its
    // hours, of one digit or more.
    const auto first = Digits(rest, vtt ? 2 : 1, true);
    if (!first || !Take(rest, ':'))
        return std::nullopt;
    std::int64_t hours = 0, minutes = *first;
    const auto second = Digits(rest, 2);
    if (!second)
        return std::nullopt;
    std::int64_t seconds = *second;
    // A second colon means three fields, hours first. With two fields the first is minutes, which
    // only WebVTT allows.
    if (Take(rest, ':')) {
        const auto third = Digits(rest, 2);
        if (!third)
            return std::nullopt;
        hours = *first, minutes = *second, seconds = *third;
    } else if (!vtt || *first > 99) {
        return std::nullopt; // SubRip always gives the hours
    }
    // WebVTT takes only '.' before the milliseconds.
    if (!(vtt ? Take(rest, '.') : Take(rest, ',') || Take(rest, '.')))
        return std::nullopt;
    const auto ms = Digits(rest, 3);
    // Exactly three millisecond digits are read. Minutes and seconds stop at 59, while hours are
    // bounded only by their 9 digits and MaxSubtitleMs. '01:02:03,450' gives ((1 x 60 + 2) x 60 +
    // 3) x 1000 + 450 = 3723450, and WebVTT's '02:03.450' gives 123450.
    if (!ms || minutes > 59 || seconds > 59)
        return std::nullopt;
    const std::int64_t total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + *ms;
    if (total > MaxSubtitleMs)
        return std::nullopt;
    text = rest;
    return total;
}

// "START --> END" and what may follow (WebVTT's settings, SubRip's
// coordinates); says what is wrong.
std::string Times(std::string_view line, bool vtt, SubtitleCue& cue)
{
    const std::string expected = vtt ? "such as 00:01.500 --> 00:04.000" : "such as 00:00:01,500 --> 00:00:04,000";
    std::string_view text = Stripped(line);
    const auto start = Time(text, vtt);
    text = Stripped(text);
    if (!start || !text.starts_with("-->"))
        return "bad times '" + QuotedValue(line) + "': expected START --> END, " + expected;
    text = Stripped(text.substr(3));
    const auto end = Time(text, vtt);
    // The end time must be followed by nothing or by a space or tab. So WebVTT's cue settings and
    // SubRip's coordinates pass, while '00:00:04,000x' fails.
    if (!end || (!text.empty() && !IsSpaceOrTab(text.front())))
        return "bad times '" + QuotedValue(line) + "': expected START --> END, " + expected;
    // A cue must last at least a millisecond; `cue` is written only once both times pass.
    if (*end <= *start)
        return "the cue ends at or before its start: '" + std::string(line) + "'";
    cue.startMs = *start;
    cue.endMs = *end;
    return {};
}

// Appends the UTF-8 of code point `c`.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    // Callers pass code points up to U+10FFFF only; 0xE9 becomes C3 A9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// WebVTT's character reference at the front of `text` ("&amp;", "&#233;"),
// read into `out`; false, taking nothing, for any other '&'.
bool Reference(std::string_view& text, std::string& out)
{
    // The named references read here; any other '&name;' stays as typed.
    static const std::pair<std::string_view, std::uint32_t> named[]{
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&nbsp;", 0xA0}, {"&lrm;", 0x200E}, {"&rlm;", 0x200F}};
    for (const auto& [name, code] : named) {
        if (text.starts_with(name)) {
            AppendUtf8(out, code);
            text.remove_prefix(name.size());
            return true;
        }
    }
    if (!text.starts_with("&#"))
        return false;
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    std::size_t i = hex ? 3 : 2;
    std::uint32_t code = 0;
    const std::size_t digits = i;
    // Reads up to 6 digits, in decimal, or in hex after '&#x' or '&#X'. A seventh digit stops the
    // loop short of ';', so the reference fails.
    for (; i < text.size() && i < digits + 6; ++i) {
        const char c = text[i];
        const int value = IsDigit(c) ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        if (value < 0)
            break;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
    }
    // No digits, no closing ';', zero, a surrogate or a value past U+10FFFF returns false with
    // `text` untouched, so the '&' is kept as text. '&#233;' gives C3 A9 and takes 6 characters.
    if (i == digits || i >= text.size() || text[i] != ';' || code == 0 || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    AppendUtf8(out, code);
    text.remove_prefix(i + 1);
    return true;
}

// A line of a cue's text without its markup: tags such as <i>, </font> or
// <00:01.000>, and SubRip's {\an8}; WebVTT's character references read.
std::string WithoutMarkup(std::string_view line, bool vtt)
{
    std::string out;
    while (!line.empty()) {
        const char c = line.front();
        // A '<' starts a tag only before '/', a digit or a letter, so 'a < b' keeps its '<'. A tag
        // with no '>' after it stays as text.
        if (c == '<' && line.size() > 1 && (line[1] == '/' || IsDigit(line[1]) || std::isalpha(static_cast<unsigned char>(line[1])))) {
            if (const std::size_t close = line.find('>'); close != std::string_view::npos) {
                line.remove_prefix(close + 1);
                continue;
            }
        }
        // Braces are dropped only after a backslash, so plain '{...}' text stays.
        if (c == '{' && line.starts_with("{\\")) {
            if (const std::size_t close = line.find('}'); close != std::string_view::npos) {
                line.remove_prefix(close + 1);
                continue;
            }
        }
        // References are read only in WebVTT; SubRip keeps '&amp;' as typed.
        if (c == '&' && vtt && Reference(line, out))
            continue;
        out += c;
        line.remove_prefix(1);
    }
    // A line of markup alone comes back empty, and the caller drops it.
    return std::string(Stripped(out));
}

// A text's lines in turn, each without its line end ("\n" or "\r\n").
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool AtEnd() const { return text_.empty(); }
    int Number() const { return number_; }
    // The next line, without its line end.
    std::string_view Next()
    {
        // A last line without '\n' is still returned, and a text ending in '\n' yields no empty
        // line after it.
        const std::size_t end = text_.find('\n');
        std::string_view line = text_.substr(0, end);
        text_ = end == std::string_view::npos ? std::string_view{} : text_.substr(end + 1);
        // Number() is the 1-based number of the line just returned.
        ++number_;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return line;
    }

private:
    std::string_view text_;
    int number_ = 0;
};

bool IsBlank(std::string_view line) { return Stripped(line).empty(); }

// Whether a WebVTT block's first line starts a block that is not a cue.
bool IsOtherBlock(std::string_view line)
{
    // The word must stand alone or come before a space or tab, so a cue identifier such as 'NOTES'
    // is not skipped.
    for (const std::string_view word : {"NOTE", "STYLE", "REGION"}) {
        if (line.starts_with(word) && (line.size() == word.size() || IsSpaceOrTab(line[word.size()])))
            return true;
    }
    return false;
}

} // namespace

Subtitles ParseSubtitles(std::string_view text)
{
    // Each failure returns no cues, only the message.
    const auto fail = [](int number, const std::string& error) {
        return Subtitles{{}, "line " + std::to_string(number) + ": " + error};
    };
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The message's line is 1 plus the line breaks before the bad byte.
    if (const auto bad = BadUtf8(text))
        return fail(1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*bad), '\n')),
                    "not UTF-8 text (save the file as UTF-8)");
    // NUL is well-formed UTF-8, so it needs its own check.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return fail(1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n')),
                    "a NUL byte; subtitles are text");

    Lines lines(text);
    // 'WEBVTT' must stand alone or come before a space, tab or line end. Any other text is read as
    // SubRip, where a first line such as 'WEBVTTX' then fails as not a cue number.
    const bool vtt = text.starts_with("WEBVTT") && (text.size() == 6 || IsSpaceOrTab(text[6]) || text[6] == '\r' || text[6] == '\n');
    if (vtt) {
        // The header: to the first blank line.
        while (!lines.AtEnd() && !IsBlank(lines.Next())) {
        }
    }
    Subtitles subtitles;
    while (!lines.AtEnd()) {
        std::string_view line = lines.Next();
        if (IsBlank(line))
            continue;
        if (vtt && IsOtherBlock(line)) {
            while (!lines.AtEnd() && !IsBlank(lines.Next())) {
            }
            continue;
        }
        // The cue's number (SubRip) or identifier (WebVTT), unless its times come first.
        if (line.find("-->") == std::string_view::npos) {
            const std::string_view number = Stripped(line);
            if (!vtt && !std::all_of(number.begin(), number.end(), IsDigit))
                return fail(lines.Number(), "expected a cue's number or its times, found '" + QuotedValue(line) + "'");
            if (lines.AtEnd())
                return fail(lines.Number(), "a cue's number without its times");
            line = lines.Next();
        }
        SubtitleCue cue;
        // The times line's number names the cue in later messages.
        cue.line = lines.Number();
        if (std::string error = Times(line, vtt, cue); !error.empty())
            return fail(cue.line, error);
        while (!lines.AtEnd()) {
            const std::string_view words = lines.Next();
            if (IsBlank(words))
                break;
            // Times within a cue's text are the next cue's, with no blank line before them.
            if (SubtitleCue next; words.find("-->") != std::string_view::npos && Times(words, vtt, next).empty())
                return fail(lines.Number(), "the times of a cue within the text of the cue at line "
                                                + std::to_string(cue.line) + ": end each cue with a blank line");
            const std::string shown = WithoutMarkup(words, vtt);
            if (shown.empty())
                continue;
            // Cue text lines are joined with '\n', and markup-only lines are skipped.
            cue.text += (cue.text.empty() ? "" : "\n") + shown;
        }
        // WebVTT drops an empty cue; SubRip rejects it.
        if (cue.text.empty()) {
            if (vtt)
                continue; // an empty cue shows nothing
            return fail(cue.line, "a cue without text");
        }
        subtitles.cues.push_back(std::move(cue));
    }
    // This message carries no line number.
    if (subtitles.cues.empty())
        return {{}, vtt ? "no cues in it" : "no subtitles in it"};
    // The sort is stable, so cues with the same start keep their file order. The result is ordered
    // by start, not by position in the file.
    std::stable_sort(subtitles.cues.begin(), subtitles.cues.end(),
                     [](const SubtitleCue& a, const SubtitleCue& b) { return a.startMs < b.startMs; });
    return subtitles;
}

} // namespace varcanza::render
