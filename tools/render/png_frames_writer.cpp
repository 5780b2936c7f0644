/*
 * Writes each frame as a PNG under a temporary name in the pattern's folder, and Finish then
 * renames them all to the pattern's numbered names. The constructor checks that the folder exists
 * and is writable and builds a temporary prefix from it. Add records each new file in temporary_,
 * and Finish moves each name into placed_ once it is renamed. The destructor removes every
 * temporary file not yet renamed and every file renamed by a Finish that threw, so a failed export
 * leaves none of its files behind.
 */
#include "png_frames_writer.h"

#include "export_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace varcanza::render {

PngFramesWriter::PngFramesWriter(const std::string& out, const FramePattern& pattern) : out_(out), pattern_(pattern)
{
    // The folder is the part of the pattern before its file name.
    const auto slash = pattern.prefix.rfind('/');
    // Example: prefix "out/frames/f" gives "out/frames/"; a prefix with no '/' uses "./".
    const std::string folder = slash == std::string::npos ? "./" : pattern.prefix.substr(0, slash + 1);
    const QFileInfo info(QFile::decodeName(folder.c_str()));
    if (!info.isDir())
        throw ExportError("cannot write --out '" + out_ + "': no folder '" + folder + "'");
    if (!info.isWritable())
        throw ExportError("cannot write --out '" + out_ + "': the folder '" + folder + "' is not writable");
    // The process id keeps two exports running at once in one folder from choosing the same
    // temporary names.
    temporaryPrefix_ = folder + ".varcanza-export-" + std::to_string(QCoreApplication::applicationPid()) + "-";
}

PngFramesWriter::~PngFramesWriter()
{
    for (const std::string& name : temporary_) {
        if (!name.empty())
            std::remove(name.c_str());
    }
    for (const std::string& name : placed_)
        std::remove(name.c_str());
}

void PngFramesWriter::Add(const QImage& canvas, int)
{
    // Names are numbered by the count so far, so index i of temporary_ always holds frame i, which
    // Finish relies on.
    const std::string name = temporaryPrefix_ + std::to_string(temporary_.size()) + ".png";
    QFile file(QFile::decodeName(name.c_str()));
    // A new file only, never through a name that is already there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ExportError("cannot write --out '" + out_ + "': " + file.errorString().toStdString());
    // Recorded before writing, so the destructor removes the file if the write below throws.
    temporary_.push_back(name);
    QImageWriter writer(&file, "png");
    if (!writer.write(canvas) || !file.flush())
        throw ExportError("cannot write --out '" + out_ + "': " + writer.errorString().toStdString());
    file.close();
    // Closing can still fail to write buffered data, so the error is checked after close.
    if (file.error() != QFileDevice::NoError)
        throw ExportError("cannot write --out '" + out_ + "': " + file.errorString().toStdString());
}

void PngFramesWriter::Finish()
{
    for (std::size_t i = 0; i < temporary_.size(); ++i) {
        const std::string name = pattern_.Format(static_cast<std::int64_t>(i));
        if (std::rename(temporary_[i].c_str(), name.c_str()) != 0)
            throw ExportError("cannot write '" + name + "': " + std::strerror(errno));
        placed_.push_back(name);
        temporary_[i].clear();
    }
    // Everything is in place, so both lists are emptied and the destructor removes nothing.
    placed_.clear();
    temporary_.clear();
}

} // namespace varcanza::render
