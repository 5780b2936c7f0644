#pragma once

// Files written whole or not at all (OutputFile), the folders made for them,
// and the clean-up of what a killed run left.

#include <functional>

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varcanza::render {

// A path as the command line gives it (in the local 8-bit encoding), as Qt's
// file classes take it, and back.
inline QString QtPath(const std::string& path) { return QFile::decodeName(path.c_str()); }
inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Refuses a target that is there already, unless `overwrite`, and one that
// is not a regular file (a folder, say) even so; `what` names it in the
// message, such as "--out 'x.webp'".
void CheckTarget(const std::string& path, bool overwrite, const std::string& what);

// Moves `from` to `to` in one step; without `overwrite`, only if nothing is
// at `to`. Returns an empty string, or the cause.
std::string Rename(const std::string& from, const std::string& to, bool overwrite);

// Whether `name` (a file name, no folder) is one that OutputFile gives the
// temporary file of a target named `target`: ".TARGET.XXXX.part".
bool IsTemporaryNameOf(const std::string& name, const std::string& target);

// Removes from `folder` the temporary files that a run stopped without
// clean-up (killed, say) left behind: regular files whose names OutputFile
// gives a target for which `isTarget` holds, and nothing else.
void RemoveStaleTemporaries(const std::string& folder, const std::function<bool(const std::string& target)>& isTarget);

// The folders made for an output because they were missing: the folder given
// and every one above it that is not there. Unless kept, those still empty
// are removed again when this is destroyed, so that a failed run leaves none.
class MadeFolders {
public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // Makes `folder` ("a/b" or "a/b/") and those above it that are missing;
    // throws RenderError "cannot write WHAT: cannot make the folder ...".
    void Make(const std::string& folder, const std::string& what);
    // Makes the folder that `file` is to be written in.
    void MakeParentOf(const std::string& file, const std::string& what);
    // Keeps what was made: the output is in place.
    void Keep() { made_.clear(); }

private:
    std::vector<std::string> made_; // innermost first
};

// A file written under a temporary name beside its target (hidden, made
// there exclusively, as a new file is made) and put in place by Place or
// Commit: until then the target is untouched. Every write is checked, and so
// are the final flush and the sync to the disk. Destroyed before it is
// placed, it removes its temporary file.
class OutputFile {
public:
    // `what` names the target in messages, such as "--out 'x.webp'". Checks
    // the target as CheckTarget does.
    OutputFile(const std::string& target, bool overwrite, const std::string& what);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, std::size_t size);
    // Where the temporary file is, for a library that writes by name (and
    // checks its own writes).
    const std::string& TemporaryPath() const { return temporary_; }
    // Flushes, syncs and closes the file; returns its size in bytes.
    std::int64_t Close();
    // Puts the closed file at the target: replacing what is there if
    // `replace`, else only where nothing is.
    void Place(bool replace);
    // Close and Place, replacing the target only if made to overwrite.
    std::int64_t Commit();

    // Throws RenderError with the target and `cause`.
    [[noreturn]] void Fail(const std::string& cause) const;

private:
    // Writes out what the buffer holds.
    void Drain();

    std::string target_;
    std::string what_;
    bool overwrite_;
    std::string temporary_;
    QFile file_; // unbuffered, so that each failed write has its own cause
    std::vector<char> buffer_;
    bool placed_ = false;
};

// The most a text the program reads whole may hold (a list, subtitles,
// beats, a show document): a few lines an item.
inline constexpr std::int64_t MaxTextFileBytes = 16 << 20;

// The text of the file `path`, read whole. Throws RenderError with `status`,
// naming it as `shown`: no such file, not a regular file, larger than 16 MB
// (then `tooLarge` says what the file should hold), or the system's reason.
std::string ReadTextFile(const std::string& path, const std::string& shown, const std::string& tooLarge,
                         int status = 1);

} // namespace varcanza::render
