/*
 * Builds the progress text, for people and for machines, and draws it on stderr. ProgressLine
 * tries its tails from richest to barest: first with a bar of 10 to 40 characters, then without a
 * bar, and last the percentage alone, cut to fit. ProgressBar throttles redraws to every 100 ms
 * for text and once a second for JSON, and always draws the final frame. width_ lets each text
 * redraw blank what a longer previous line left. End finishes the text line and stops any further
 * drawing.
 */
#include "progress_bar.h"

#include "terminal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace varcanza::render {

namespace {

// "0:07", "12:34", "1:02:03".
std::string Clock(double seconds)
{
    // Rounds to whole seconds, with negatives shown as zero: 3723.4 gives "1:02:03".
    const auto total = static_cast<long long>(std::max(0.0, std::round(seconds)));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

} // namespace

std::string ProgressLine(std::int64_t done, std::int64_t total, double elapsed, int columns, std::string_view command)
{
    // A total of at least 1 keeps the divisions below from dividing by zero.
    total = std::max<std::int64_t>(total, 1);
    done = std::clamp<std::int64_t>(done, 0, total);
    char head[8];
    // Integer division rounds down: 29 of 60 shows as 48%.
    std::snprintf(head, sizeof head, "%3d%%", static_cast<int>(done * 100 / total));
    const std::string frames = std::to_string(done) + "/" + std::to_string(total);
    const std::string spent = Clock(elapsed) + " elapsed";
    // The time left is elapsed × remaining / done, so 30 of 60 after 2 s leaves 2 s; it is left
    // out at 0, where there is no pace yet, and at the end.
    const std::string left = done > 0 && done < total
        ? Clock(elapsed * static_cast<double>(total - done) / static_cast<double>(done)) + " left"
        : std::string();
    // The parts after the percentage, richest first.
    const std::string tails[] = {
        "  " + frames + "  " + spent + (left.empty() ? "" : ", " + left),
        "  " + spent + (left.empty() ? "" : ", " + left),
        left.empty() ? std::string() : "  " + left,
        std::string(),
    };
    // One column is kept free so the terminal never wraps the line.
    const int room = std::max(columns - 1, 0);
    for (const std::string& tail : tails) {
        // sizeof counts the string's NUL, hence the - 1. At 80 columns with "export", " 50%" and
        // the 32-character full tail, the bar is 79 - 46 = 33.
        const int bar = std::min(40, room - static_cast<int>(command.size() + sizeof " [] " - 1 + std::strlen(head) + tail.size()));
        if (bar >= 10) {
            // With that bar of 33, 30 of 60 fills 30 × 33 / 60 = 16 cells.
            const auto filled = static_cast<std::size_t>(done * bar / total);
            return std::string(command) + " [" + std::string(filled, '#') + std::string(static_cast<std::size_t>(bar) - filled, '-')
                + "] " + head + tail;
        }
    }
    // Reached only when no tail leaves room for a 10-character bar.
    for (const std::string& tail : tails) {
        std::string line = std::string(command) + " " + head + tail;
        if (static_cast<int>(line.size()) <= room)
            return line;
    }
    return std::string(head).substr(0, static_cast<std::size_t>(room));
}

std::string JsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string JsonProgressLine(std::int64_t done, std::int64_t total, double elapsed)
{
    // The total is clamped at 0 rather than 1 here, since it is never a divisor.
    total = std::max<std::int64_t>(total, 0);
    done = std::clamp<std::int64_t>(done, 0, total);
    QJsonObject line{{"frame", static_cast<qint64>(done)}, {"frames", static_cast<qint64>(total)}};
    // Rounded to tenths: 1.23 s for 3 of 10 frames gives 1.23 × 7 / 3 = 2.87, shown as 2.9.
    line.insert("seconds_left", done > 0 ? QJsonValue(std::round(elapsed * static_cast<double>(total - done)
                                                                 / static_cast<double>(done) * 10) / 10)
                                         : QJsonValue(QJsonValue::Null));
    return JsonLine(line);
}

ProgressBar::ProgressBar(bool shown, std::int64_t frames, std::string command, bool json)
    : shown_(shown), json_(json), frames_(frames), command_(std::move(command)), start_(Clock::now())
{
}

void ProgressBar::Update(std::int64_t done)
{
    if (!shown_)
        return;
    const Clock::time_point now = Clock::now();
    if (json_) {
        // The first call always draws, and so does the final frame, however soon it follows.
        if (drawn_ && now - *drawn_ < std::chrono::seconds(1) && done != frames_)
            return;
        drawn_ = now;
        std::fputs(JsonProgressLine(done, frames_, std::chrono::duration<double>(now - start_).count()).c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    if (drawn_ && now - *drawn_ < std::chrono::milliseconds(100) && done != frames_)
        return;
    drawn_ = now;
    const std::string line
        = ProgressLine(done, frames_, std::chrono::duration<double>(now - start_).count(), StderrColumns(), command_);
    // Over the line before, and blanks where it was longer.
    const int blanks = std::max(0, width_ - static_cast<int>(line.size()));
    // Trailing blanks cover the rest of a longer previous line, and the second write moves the
    // cursor back to the end of the new text.
    std::fprintf(stderr, "\r%s%*s", line.c_str(), blanks, "");
    if (blanks > 0)
        std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    width_ = static_cast<int>(line.size());
}

void ProgressBar::End()
{
    if (drawn_ && !json_)
        std::fputc('\n', stderr);
    // With shown_ false, later Update calls draw nothing.
    drawn_.reset();
    shown_ = false;
}

} // namespace varcanza::render
