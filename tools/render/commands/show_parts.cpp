/*
 * Splits a show into numbered parts and carries what identifies them in an output's metadata.
 * PartFrames gives a part's frames, and ShowFingerprint digests the output kind, the arguments and
 * each input file's contents. ShowTags writes the fingerprint, and for a part its number, frames,
 * total and rate, as text tags, which ReadPartTags parses back. A whole show's output carries only
 * the fingerprint tag, so ReadPartTags, which needs all four, reads it as no part.
 */
#include "show_parts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cstdio>

namespace varcanza::render {

FrameRange PartFrames(int index, int count, std::int64_t frames)
{
    // The products are taken in 64 bits because `frames` is; e.g. part 2 of 3 of 10 frames is
    // [10/3, 20/3) = [3, 6), and the three parts are [0, 3), [3, 6), [6, 10).
    return {(index - 1) * frames / count, index * frames / count};
}

std::string ShowFingerprint(OutputKind kind, const std::vector<std::string>& arguments,
                            const std::vector<QString>& files)
{
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    const auto add = [&hash](const std::string& text) {
        // Each item with its length first, so that no two lists of items read alike.
        hash.addData(QByteArray::number(static_cast<qulonglong>(text.size())) + ':');
        hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    };
    add("varcanza show 1");
    add(kind == OutputKind::Mp4 ? "mp4" : kind == OutputKind::WebM ? "webm" : kind == OutputKind::PngFrames ? "png" : "animation");
    // The count of arguments comes before them so that arguments cannot be taken for file digests:
    // one more argument with one fewer file gives another digest.
    add(std::to_string(arguments.size()));
    for (const std::string& argument : arguments)
        add(argument);
    for (const QString& path : files) {
        // Only a regular file's contents: a pipe or a device would be read away, or never end.
        if (!QFileInfo(path).isFile()) {
            // The fixed item keeps the file's place in the order, so the files after it are hashed
            // at their own positions.
            add("not a regular file");
            continue;
        }
        QFile file(path);
        QCryptographicHash contents(QCryptographicHash::Blake2b_256);
        // A failed open or read adds "unreadable" in place of the contents' digest.
        if (!file.open(QIODevice::ReadOnly) || !contents.addData(&file))
            add("unreadable");
        else
            add(contents.result().toHex().toStdString());
    }
    return hash.result().toHex().toStdString();
}

namespace {

bool ReadNumber(std::string_view text, std::int64_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" and "" fail, and from_chars takes a leading '-' but
    // no '+' or space.
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// "A<separator>B" of two numbers.
bool ReadPair(std::string_view text, char separator, std::int64_t& a, std::int64_t& b)
{
    const auto at = text.find(separator);
    return at != std::string_view::npos && ReadNumber(text.substr(0, at), a) && ReadNumber(text.substr(at + 1), b);
}

} // namespace

std::optional<PartInfo> ReadPartTags(const Tags& tags)
{
    const auto show = tags.find(ShowTag), part = tags.find(PartTag), frames = tags.find(FramesTag),
               rate = tags.find(RateTag);
    if (show == tags.end() || part == tags.end() || frames == tags.end() || rate == tags.end())
        return std::nullopt;
    PartInfo info;
    info.show = show->second;
    std::int64_t index = 0, count = 0, num = 0, den = 0;
    const std::string& text = frames->second;
    const auto slash = text.find('/');
    // The frames tag is split at its first '/': "3-6/10" gives first 3, end 6 and total 10; a part
    // tag "2/3" gives index 2 of count 3.
    if (!ReadPair(part->second, '/', index, count) || slash == std::string::npos
        || !ReadPair(std::string_view(text).substr(0, slash), '-', info.frames.first, info.frames.end)
        || !ReadNumber(std::string_view(text).substr(slash + 1), info.total) || !ReadPair(rate->second, '/', num, den))
        return std::nullopt;
    // A count of at most a million with index in [1, count] makes the casts to int below exact; a
    // zero or negative term of the rate is refused.
    if (count < 1 || count > 1'000'000 || index < 1 || index > count || num < 1 || den < 1)
        return std::nullopt;
    info.index = static_cast<int>(index);
    info.count = static_cast<int>(count);
    info.fps = FrameRate{num, den};
    return info;
}

Tags ShowTags(const std::string& fingerprint, const std::optional<OutputOptions::Part>& part, FrameRange frames,
              std::int64_t total, FrameRate fps)
{
    Tags tags{{ShowTag, fingerprint}};
    if (part) {
        tags[PartTag] = std::to_string(part->index) + "/" + std::to_string(part->count);
        tags[FramesTag] = std::to_string(frames.first) + "-" + std::to_string(frames.end) + "/" + std::to_string(total);
        tags[RateTag] = std::to_string(fps.num) + "/" + std::to_string(fps.den);
    }
    return tags;
}

} // namespace varcanza::render
