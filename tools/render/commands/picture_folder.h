#pragma once

// What a slideshow takes from a folder: its pictures and clips, in the order
// they were taken or by name, and the files passed over.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>

namespace varcanza::render {

enum class FolderOrder {
    Taken, // the EXIF date taken (DateTimeOriginal), else the file's modification time; ties by name
    Name,  // natural order of the names: "img2" before "img10"
};

// A folder's slides, and the names (relative to the folder) of the files in it
// that are neither pictures nor clips.
struct FolderSlides {
    QStringList files; // full paths, in the order asked for
    QStringList passedOver;
};

// The pictures and clips in `folder`; hidden files (a name starting with '.')
// and sub-folders are left out, unless `recursive`, which takes every
// sub-folder's too (each real folder once, however many links lead to it).
// A picture is what Qt's image plugins recognise by its content, or a name
// ending in .heic, .heif or .avif; a clip is named .mp4, .m4v, .mov, .webm or
// .mkv. Throws RenderError naming `shown` for a folder that cannot be read or
// that holds no picture or clip.
FolderSlides ListFolder(const QString& folder, const std::string& shown, FolderOrder order, bool recursive);

// Whether `path` names a video clip (by its extension, as above).
bool IsClipName(const QString& path);

// "img2" < "img10": runs of digits compare as numbers, the rest letter by
// letter without regard to case (and by case only where that is all that differs).
bool NaturalLess(QStringView a, QStringView b);

// The date a photo was taken, from its EXIF DateTimeOriginal (the camera's
// local time); none for a file without it or with a date that is not one.
std::optional<QDateTime> DateTaken(const QString& path);

// "notes.txt, a.doc and 3 more": the first few of `names`, for a note.
std::string FewNames(const QStringList& names);

} // namespace varcanza::render
