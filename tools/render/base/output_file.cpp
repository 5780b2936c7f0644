/*
 * Writes output files so that a target appears whole or not at all. OutputFile opens a hidden
 * temporary file beside the target with an exclusive create and buffers writes into it. Close then
 * writes out the rest, flushes, syncs and closes the file, and Place renames it onto the target;
 * Commit does both, and until Place succeeds the destructor deletes the temporary. MadeFolders
 * records the folders it creates, innermost first, so that its destructor can remove the empty
 * ones unless Keep was called. IsTemporaryNameOf and RemoveStaleTemporaries recognise the
 * ".TARGET.digits.part" names the constructor generates, so that leftovers of a killed run can be
 * found.
 */
#include "output_file.h"

#include "render_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varcanza::render {

MadeFolders::~MadeFolders()
{
    // made_ is innermost first, so each child is tried before its parent and an emptied parent can
    // go too; after Keep nothing is left to try.
    for (const std::string& folder : made_)
        QDir().rmdir(QtPath(folder)); // only if empty
}

void MadeFolders::Make(const std::string& given, const std::string& what)
{
    // lexically_normal turns "a/./b/" into "a/b/", whose filename is empty, which the next step
    // handles.
    std::filesystem::path folder = std::filesystem::path(given).lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path(); // "a/b/" is the folder "a/b"
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    // Walks up from the folder, collecting each missing one until an existing ancestor is reached:
    // for "out/x/y" with only "out" present, missing holds "out/x/y", then "out/x".
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, error); p = p.parent_path()) {
        missing.push_back(p);
        // A root is its own parent, so without this the loop would never end at a missing root.
        if (p == p.parent_path())
            break;
    }
    // Reversed, so that parents are made before their children: "out/x", then "out/x/y".
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // create_directory returns false with no error code when the path already exists, hence
        // the fallback cause in the message.
        if (!std::filesystem::create_directory(*it, error))
            throw RenderError("cannot write " + what + ": cannot make the folder '" + it->string()
                              + "': " + (error ? error.message() : "something else is there"));
        // Inserting at the front keeps made_ innermost first, which the destructor relies on.
        made_.insert(made_.begin(), it->string());
    }
}

void MadeFolders::MakeParentOf(const std::string& file, const std::string& what)
{
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    // A bare file name has an empty parent: the current folder, which needs nothing made.
    if (!parent.empty())
        Make(parent.string(), what);
}

void CheckTarget(const std::string& path, bool overwrite, const std::string& what)
{
    const QFileInfo info(QtPath(path));
    // A dangling symlink does not count as existing, but it still falls through to the checks
    // below and is refused as not a file.
    if (!info.exists() && !info.isSymLink())
        return;
    // The kind checks come before the overwrite check, so -y never replaces a folder or a special
    // file.
    if (info.isDir())
        throw RenderError("cannot write " + what + ": a folder is in the way");
    if (!info.isFile())
        throw RenderError("cannot write " + what + ": something other than a file is in the way");
    if (!overwrite)
        throw RenderError(what + " already exists; give -y (--overwrite) to replace it");
}

std::string Rename(const std::string& from, const std::string& to, bool overwrite)
{
    if (overwrite) {
        std::error_code error;
        // With overwrite, std::filesystem::rename replaces a file already at `to` in one step.
        std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), error);
        return error ? error.message() : std::string();
    }
    // Qt renames without replacing anything (atomically, where the system can).
    QFile file(QtPath(from));
    if (file.rename(QtPath(to)))
        return {};
    // A failed rename with something now at `to` means the target appeared after CheckTarget,
    // which gets its own message.
    return QFileInfo::exists(QtPath(to)) ? "it appeared while the export ran" : file.errorString().toStdString();
}

namespace {

constexpr std::string_view TemporaryEnd = ".part";

} // namespace

// Minimum length: dot, target, dot, one digit, ".part", that is target.size() + 3 + 5.
bool IsTemporaryNameOf(const std::string& name, const std::string& target)
{
    // "." TARGET "." then base 36 digits (a 32-bit number) then ".part".
    if (name.size() < target.size() + 3 + TemporaryEnd.size() || name[0] != '.'
        || name.compare(1, target.size(), target) != 0 || name[target.size() + 1] != '.' || !name.ends_with(TemporaryEnd))
        return false;
    const std::string_view digits
        = std::string_view(name).substr(target.size() + 2, name.size() - target.size() - 2 - TemporaryEnd.size());
    // Seven digits is the cap because 36^6 < 2^32 <= 36^7, so a 32-bit number needs at most seven
    // base-36 digits.
    return !digits.empty() && digits.size() <= 7
        && digits.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
}

void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string& target)>& isTarget)
{
    const QDir dir(QtPath(folder.empty() ? "." : folder));
    // Hidden is needed because every temporary name begins with a dot.
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const std::string name = LocalPath(entry.fileName());
        // The target's name is what lies between the leading dot and the random part.
        const auto dot = name.rfind('.', name.size() - TemporaryEnd.size() - 1);
        // A dot before index 2 leaves an empty target; the ".*.part" filter keeps the name long
        // enough for the start index not to underflow.
        if (dot == std::string::npos || dot < 2)
            continue;
        const std::string target = name.substr(1, dot - 1);
        // The full name is checked again, so only base-36 digits qualify, and isTarget limits
        // removal to targets the caller names.
        if (IsTemporaryNameOf(name, target) && isTarget(target))
            QFile::remove(entry.filePath());
    }
}

OutputFile::OutputFile(const std::string& target, bool overwrite, const std::string& what)
    : target_(target), what_(what), overwrite_(overwrite)
{
    // Checked before anything is created, so a refused target leaves no temporary behind.
    CheckTarget(target_, overwrite_, what_);
    const QFileInfo info(QtPath(target_));
    if (!QFileInfo(info.absolutePath()).isDir())
        Fail("no folder '" + LocalPath(QDir::toNativeSeparators(info.path())) + "'");
    // Hidden and named after the target, so that it can be told what it is;
    // made only where nothing is.
    for (int attempt = 0;; ++attempt) {
        // For the target "/out/x.webp" this gives a name such as "/out/.x.webp.k3j9.part".
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36) + QString::fromLatin1(TemporaryEnd.data(), static_cast<qsizetype>(TemporaryEnd.size()));
        file_.setFileName(name);
        // NewOnly fails when the name is already taken, so an existing file is never opened or
        // truncated.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        // Tries again only when the name was taken; any other failure, or 101 taken names, throws.
        if (attempt == 100 || QFileInfo::exists(name) == false)
            Fail(file_.errorString().toStdString());
    }
    // Kept in the local encoding for std::remove in the destructor and for Rename.
    temporary_ = LocalPath(file_.fileName());
#ifndef _WIN32
    // A file that replaces another keeps its permissions.
    struct stat old {};
    if (overwrite_ && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file_.handle(), old.st_mode & 07777);
#endif
}

OutputFile::~OutputFile()
{
    // Runs whether or not Close has already closed the file; a second close does nothing.
    if (!placed_) {
        file_.close();
        std::remove(temporary_.c_str());
    }
}

void OutputFile::Fail(const std::string& cause) const { throw RenderError("cannot write " + what_ + ": " + cause); }

void OutputFile::Write(const void* data, std::size_t size)
{
    constexpr std::size_t Block = 1 << 20;
    const char* bytes = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    // A single large Write goes out in one Drain: the buffer is emptied only once it holds at
    // least 1 << 20 = 1,048,576 bytes.
    if (buffer_.size() >= Block)
        Drain();
}

void OutputFile::Drain()
{
    const char* bytes = buffer_.data();
    std::size_t size = buffer_.size();
    while (size > 0) {
        // A write cut short is tried again for the rest, which then gives the cause (a full disk, say).
        const qint64 written = file_.write(bytes, static_cast<qint64>(size));
        if (written < 0)
            Fail(file_.errorString().toStdString());
        // Zero bytes taken would otherwise loop forever.
        if (written == 0)
            Fail("the disk took none of it");
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    buffer_.clear();
}

std::int64_t OutputFile::Close()
{
    // Writes out whatever is left below a full block.
    Drain();
    // A closed file waiting to be placed (one of many frames) keeps no buffer.
    std::vector<char>().swap(buffer_);
    if (!file_.flush())
        Fail(file_.errorString().toStdString());
#ifndef _WIN32
    // Some file systems report a full disk only here.
    if (::fsync(file_.handle()) != 0)
        Fail(std::strerror(errno));
#endif
    file_.close();
    // Closing can fail on its own, so the error state is checked after close.
    if (file_.error() != QFileDevice::NoError)
        Fail(file_.errorString().toStdString());
    // Taken from the file on disk, so bytes written by a library through TemporaryPath count too.
    return QFileInfo(file_.fileName()).size();
}

void OutputFile::Place(bool replace)
{
    if (const std::string error = Rename(temporary_, target_, replace); !error.empty())
        Fail(error);
    // Set only after a successful rename, so a failed Place leaves the temporary for the
    // destructor to delete.
    placed_ = true;
}

std::int64_t OutputFile::Commit()
{
    const std::int64_t size = Close();
    // Without overwrite the rename refuses a target that appeared since the constructor's check.
    Place(overwrite_);
    return size;
}

std::string ReadTextFile(const std::string& path, const std::string& shown, const std::string& tooLarge, int status)
{
    const QFileInfo info(QtPath(path));
    if (!info.exists())
        throw RenderError(shown + ": no such file", status);
    if (!info.isFile())
        throw RenderError(shown + ": not a regular file", status);
    // The size is checked before reading, so an oversized file is refused without loading it.
    if (info.size() > MaxTextFileBytes)
        throw RenderError(shown + ": larger than 16 MB; " + tooLarge, status);
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw RenderError(shown + ": " + file.errorString().toStdString(), status);
    // Reads at most one byte past the limit, however much the file has grown since the size check.
    const QByteArray text = file.read(MaxTextFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw RenderError(shown + ": " + file.errorString().toStdString(), status);
    return text.toStdString();
}

} // namespace varcanza::render
