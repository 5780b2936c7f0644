/*
 * Writes each frame as a PNG into a temporary file of its own and, at Finish, moves them all to
 * the names the pattern gives, numbered from first_. The constructor makes the folder and checks
 * every target name before any frame is drawn; Add encodes one frame and closes its file at once;
 * Finish places them in order, keeping replaced files aside until all are placed, then deletes
 * those and, for a whole show written with overwrite, the frames of a longer earlier run.
 */
#include "png_frames_writer.h"

#include "render_error.h"
#include "output_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace varcanza::render {

PngFramesWriter::PngFramesWriter(const std::string& out, const FramePattern& pattern, std::int64_t frames,
                                 bool overwrite, std::int64_t first, bool part,
                                 std::vector<std::pair<std::string, std::string>> tags)
    : out_(out), pattern_(pattern), frames_(frames), overwrite_(overwrite), first_(first), part_(part),
      tags_(std::move(tags))
{
    // The folder is the part of the pattern before its file name.
    const auto slash = pattern.prefix.rfind('/');
    // A prefix with no slash, such as "f", puts the frames in the current folder; "out/f" gives
    // "out/".
    folder_ = slash == std::string::npos ? "./" : pattern.prefix.substr(0, slash + 1);
    folders_.Make(folder_, "--out '" + out_ + "'");
    CheckFrames();
}

void PngFramesWriter::CheckFrames()
{
    const QFileInfo info(QtPath(folder_));
    if (!info.isDir())
        throw RenderError("cannot write --out '" + out_ + "': no folder '" + folder_ + "'");
    if (!info.isWritable())
        throw RenderError("cannot write --out '" + out_ + "': the folder '" + folder_ + "' is not writable");
    std::int64_t taken = 0;
    std::string firstTaken;
    // Every name goes through CheckTarget, even with overwrite, and only the first file already
    // there is kept for the message.
    for (std::int64_t k = first_; k < first_ + frames_; ++k) {
        const std::string name = pattern_.Format(k);
        CheckTarget(name, true, "frame '" + name + "'");
        if (QFileInfo::exists(QtPath(name)) && taken++ == 0)
            firstTaken = name;
    }
    // With three frames already there the message reads "'X' and 2 more frames already exist".
    if (taken > 0 && !overwrite_)
        throw RenderError("'" + firstTaken + "'"
                          + (taken > 1 ? " and " + std::to_string(taken - 1) + " more frames already exist"
                                       : " already exists")
                          + "; give -y (--overwrite) to replace " + (taken > 1 ? "them" : "it"));
    // Runs only once every check has passed; the predicate limits removal to names the pattern
    // gives a frame.
    RemoveStaleTemporaries(folder_, [this](const std::string& target) { return IsFrameName(target); });
}

PngFramesWriter::~PngFramesWriter()
{
    written_.clear(); // the temporary files remove themselves, and then the folders made for them
}

bool PngFramesWriter::IsFrameName(const std::string& name) const
{
    // The file name's start, digits as the pattern writes them, and its end.
    const std::string start = pattern_.prefix.substr(pattern_.prefix.rfind('/') + 1);
    const std::string& end = pattern_.suffix;
    if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0
        || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string digits = name.substr(start.size(), name.size() - start.size() - end.size());
    // At most 18 digits keeps std::stoll in range, and formatting the number back rejects digits
    // the pattern would not write: with %04d, "12" formats to "0012" and fails.
    return digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string::npos
        && pattern_.Format(std::stoll(digits)) == pattern_.prefix + digits + end;
}

void PngFramesWriter::Add(const Frame& frame)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter png(&buffer, "png");
    png.setQuality(PngQuality);
    for (const auto& [key, value] : tags_)
        png.setText(QString::fromStdString(key), QString::fromStdString(value));
    if (!png.write(frame.canvas))
        throw RenderError("cannot make frame " + std::to_string(written_.size()) + ": " + png.errorString().toStdString());

    // The frame's number is first_ plus the frames written so far, so frames must be added in
    // order.
    const std::string name = pattern_.Format(first_ + static_cast<std::int64_t>(written_.size()));
    // Any file at the name was checked for at the start; Finish moves it aside.
    written_.push_back(std::make_unique<OutputFile>(name, true, "frame '" + name + "'"));
    written_.back()->Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // What Close returns is summed into bytes_, which Finish returns.
    bytes_ += written_.back()->Close();
}

std::vector<std::string> PngFramesWriter::LaterFrames() const
{
    // Names that the pattern gives a number from frames_ on: the file name's
    // start, digits as the pattern writes them, and its end.
    const std::string start = pattern_.prefix.substr(pattern_.prefix.rfind('/') + 1);
    const std::string& end = pattern_.suffix;
    std::vector<std::string> later;
    for (const QString& entry : QDir(QtPath(folder_)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string name = LocalPath(entry);
        if (IsFrameName(name) && std::stoll(name.substr(start.size(), name.size() - start.size() - end.size())) >= frames_)
            later.push_back(pattern_.prefix.substr(0, pattern_.prefix.rfind('/') + 1) + name);
    }
    return later;
}

std::int64_t PngFramesWriter::Finish()
{
    // Each file at a frame's name is moved aside first, and put back if a
    // later frame cannot be placed.
    std::vector<std::pair<std::string, std::string>> aside; // target, where it went
    std::size_t placed = 0;
    try {
        for (; placed < written_.size(); ++placed) {
            const std::string target = pattern_.Format(first_ + static_cast<std::int64_t>(placed));
            // isSymLink also catches a dangling link, which exists() reports as absent.
            if (QFileInfo::exists(QtPath(target)) || QFileInfo(QtPath(target)).isSymLink()) {
                if (!overwrite_)
                    throw RenderError("cannot write frame '" + target + "': it appeared while the export ran");
                // The replaced file goes beside this frame's temporary, its name ending in ".old".
                const std::string away = written_[placed]->TemporaryPath() + ".old";
                if (const std::string error = Rename(target, away, false); !error.empty())
                    throw RenderError("cannot write frame '" + target + "': " + error);
                aside.emplace_back(target, away);
            }
            written_[placed]->Place(false);
        }
    } catch (const RenderError&) {
        // Frames 0 to placed - 1 are in place and are removed; frame placed was not, but a file it
        // moved aside is in `aside` and is renamed back too.
        for (std::size_t k = 0; k < placed; ++k)
            std::remove(pattern_.Format(first_ + static_cast<std::int64_t>(k)).c_str());
        for (const auto& [target, away] : aside)
            Rename(away, target, false);
        throw;
    }
    // Only once every frame is in place are the replaced files deleted.
    for (const auto& [target, away] : aside)
        std::remove(away.c_str());
    // A part keeps the frames past its own, as the constructor's `part` asks, and without
    // overwrite nothing else is touched.
    if (overwrite_ && !part_) {
        for (const std::string& name : LaterFrames())
            std::remove(name.c_str());
    }
    written_.clear();
    // Keep stops the folders made at the start from being removed, as they are when the command
    // fails.
    folders_.Keep();
    return bytes_;
}

} // namespace varcanza::render
