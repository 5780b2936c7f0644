/*
 * Turns the text of a beats file into rising times, and reads such a file from disk. ParseBeatList
 * rejects control bytes first, then reads one line at a time, skipping blanks and '#' comments,
 * and stops at the first bad line with the times cleared and an error naming that line.
 * ReadBeatList reads the file, passes the text to ParseBeatList and puts the option and path in
 * front of any error.
 */
#include "beat_list.h"

#include "output_file.h"
#include "render_error.h"
#include "quoted_value.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace varcanza::render {

namespace {

constexpr double MaxBeatSeconds = 86'400;

// Strips spaces, tabs and carriage returns from both ends: "  1.5\r" gives "1.5", and an all-blank
// line gives empty.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Three decimals, as the messages show times: 2 gives "2.000".
std::string TimeText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

} // namespace

BeatList ParseBeatList(std::string_view text)
{
    BeatList list;
    // Clears the times before returning, so a failed list never holds times and an error together.
    const auto fail = [&list](std::size_t line, const std::string& cause) {
        list.times.clear();
        list.error = "line " + std::to_string(line) + ": " + cause;
        return list;
    };
    // A picture or a sound given by mistake: said so, and none of its bytes quoted.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
    });
    // The line of the first control byte is the number of newlines before it, plus one.
    if (control != text.end())
        return fail(1 + static_cast<std::size_t>(std::count(text.begin(), control, '\n')),
                    "not text (a picture or a sound?); a beats file has a time in seconds a line, such as 12.345");
    std::size_t line = 0, previousLine = 0;
    for (std::size_t start = 0; start < text.size();) {
        // The last line may have no newline; npos is then clamped to the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++line;
        if (item.empty() || item.front() == '#')
            continue;
        double time = 0;
        // Fixed format with a full-length match, so "1e3", "12s" and a leading '+' are all
        // rejected.
        const auto [stop, problem] = std::from_chars(item.data(), item.data() + item.size(), time, std::chars_format::fixed);
        if (problem != std::errc{} || stop != item.data() + item.size() || !std::isfinite(time))
            return fail(line, "'" + QuotedValue(item) + "' is not a time in seconds, such as 12.345");
        if (time < 0 || time > MaxBeatSeconds)
            return fail(line, TimeText(time) + " is not a time from 0 to 86400 seconds");
        if (!list.times.empty() && time <= list.times.back())
            return fail(line, TimeText(time) + " does not come after " + TimeText(list.times.back()) + " (line "
                                  + std::to_string(previousLine) + "): the times must rise");
        list.times.push_back(time);
        previousLine = line;
    }
    // A text that holds only comments or blank lines also ends here.
    if (list.times.size() < 2) {
        list.times.clear();
        list.error = "at least two times are needed, one a line";
    }
    return list;
}

BeatList ReadBeatList(const std::string& path)
{
    const std::string shown = "--beats '" + path + "': ";
    QByteArray text;
    try {
        // The label passed to ReadTextFile is `shown` without its trailing ": ".
        text = QByteArray::fromStdString(ReadTextFile(path, shown.substr(0, shown.size() - 2), "a beat file has one time a line"));
    } catch (const RenderError& error) {
        // A file that cannot be read yields no times, with the RenderError's message as the error.
        return {{}, error.what()};
    }
    BeatList list = ParseBeatList(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!list.error.empty())
        list.error = shown + list.error;
    return list;
}

} // namespace varcanza::render
