/*
 * Lists the pictures and clips a slideshow takes from a folder, in the order asked for. ListFolder
 * has Collect walk the folder, and with `recursive` each sub-folder depth first, sharing one set
 * of canonical folder paths so that a folder reached again through a link is listed once. Collect
 * sorts each file into the found list or the passed-over names, both named relative to the top
 * folder. ListFolder then orders the found files by natural name order, or by DateTaken (else the
 * modification time) with the name breaking ties, and sorts the passed-over names naturally.
 */
#include "picture_folder.h"

#include "render_error.h"
#include "output_file.h"

#include <libexif/exif-data.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace varcanza::render {

namespace {

// QFileInfo::suffix is the text after the last dot, so "a.tar.HEIC" gives "HEIC", which matches
// "heic" without regard to case; a name with no dot has an empty suffix and matches no entry.
bool HasSuffix(const QString& path, std::initializer_list<QLatin1StringView> suffixes)
{
    const QString suffix = QFileInfo(path).suffix();
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](QLatin1StringView s) { return suffix.compare(s, Qt::CaseInsensitive) == 0; });
}

// Qt's reader judges by the file's content, so a recognised picture counts whatever its name; the
// name test only adds formats Qt's plugins do not recognise.
bool IsPicture(const QString& path)
{
    // Formats the loader reads beyond Qt's plugins are told by their names.
    return !QImageReader::imageFormat(path).isEmpty()
        || HasSuffix(path, {QLatin1StringView("heic"), QLatin1StringView("heif"), QLatin1StringView("avif")});
}

// One file to show; `when` stays empty until ListFolder sorts by date taken.
struct Found {
    QString path;
    QString name; // relative to the folder listed
    QDateTime when;
};

// Adds what `folder` holds to `found` and `passedOver`; `visited` holds the
// real folders listed so far.
void Collect(const QDir& top, const QString& folder, bool recursive, QSet<QString>& visited,
             std::vector<Found>& found, QStringList& passedOver, const std::string& shown)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, so such a
    // folder is skipped; a folder already in `visited` returns here, which also stops a link that
    // leads back up from recursing without end.
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || visited.contains(real))
        return;
    visited.insert(real);
    const QDir dir(folder);
    // `shown` already names the top folder, so it is called "this folder", and any sub-folder is
    // named by its path relative to the top.
    if (!dir.isReadable())
        throw RenderError(shown + ": cannot read "
                          + (real == QFileInfo(top.path()).canonicalFilePath()
                                 ? std::string("this folder")
                                 : "its folder '" + LocalPath(top.relativeFilePath(folder)) + "'"));
    // No QDir::Hidden: names starting with '.' are left out; no QDir::System:
    // nor are broken links, sockets and devices.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        // isDir follows symbolic links, so a link to a folder is walked into as well; `visited`
        // keeps each real folder to one listing.
        if (entry.isDir()) {
            if (recursive)
                Collect(top, path, recursive, visited, found, passedOver, shown);
            continue;
        }
        // Relative to the top, so that nested files sort and are reported by their place in the
        // folder, such as "trip/img2.jpg".
        const QString name = top.relativeFilePath(path);
        // The clip test needs only the name and runs first; IsPicture may open the file to read
        // its content.
        if (!IsClipName(path) && !IsPicture(path)) {
            passedOver.push_back(name);
            continue;
        }
        found.push_back({path, name, {}});
    }
}

} // namespace

bool IsClipName(const QString& path)
{
    return HasSuffix(path, {QLatin1StringView("mp4"), QLatin1StringView("m4v"), QLatin1StringView("mov"),
                            QLatin1StringView("webm"), QLatin1StringView("mkv")});
}

// Example: "img2" against "img10": "img" matches letter by letter, then the digit runs "2" and
// "10" have lengths 1 and 2, so "img2" comes first.
bool NaturalLess(QStringView a, QStringView b)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // As numbers: without leading zeros, the longer is larger.
            qsizetype startA = i, startB = j;
            // `startA + 1 < endA` keeps at least one digit, so "000" compares as "0" and never as
            // an empty number.
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            const QStringView numberA = a.sliced(startA, endA - startA), numberB = b.sliced(startB, endB - startB);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size();
            // Digit runs of the same length compare as text exactly as they would as numbers, with
            // no risk of overflowing an integer for long runs.
            if (const int c = numberA.compare(numberB); c != 0)
                return c < 0;
            i = endA, j = endB;
            continue;
        }
        // Case folding makes "A" and "a" equal here; only the final plain comparison lets case
        // decide.
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y;
        ++i, ++j;
    }
    // One name ran out first: the shorter comes first, so "img" sorts before "img1"; when `a` is
    // the longer, this returns false.
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    // Equal but for case or leading zeros: a plain comparison settles it.
    return a.compare(b) < 0;
}

std::optional<QDateTime> DateTaken(const QString& path)
{
    // libexif finds the EXIF block of a JPEG without reading the picture.
    ExifData* data = exif_data_new_from_file(QFile::encodeName(path).constData());
    if (data == nullptr)
        return std::nullopt;
    // The buffer starts all zeros, so when the entry is missing or not ASCII the text parses to no
    // valid date and the function returns none.
    std::array<char, 64> text{};
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (entry != nullptr && entry->format == EXIF_FORMAT_ASCII)
        exif_entry_get_value(entry, text.data(), text.size());
    exif_data_unref(data);
    // EXIF writes the date as "yyyy:MM:dd HH:mm:ss"; trimmed drops any padding around it, and text
    // in any other form gives an invalid date.
    const QDateTime taken = QDateTime::fromString(QString::fromLatin1(text.data()).trimmed(),
                                                  QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!taken.isValid())
        return std::nullopt;
    return taken;
}

// Example: five names give "a, b, c and 2 more"; three or fewer are all listed, separated by
// commas; an empty list gives an empty string.
std::string FewNames(const QStringList& names)
{
    constexpr qsizetype Shown = 3;
    std::string text;
    for (qsizetype i = 0; i < std::min(Shown, names.size()); ++i)
        text += (i > 0 ? ", " : "") + LocalPath(names[i]);
    if (names.size() > Shown)
        text += " and " + std::to_string(names.size() - Shown) + " more";
    return text;
}

FolderSlides ListFolder(const QString& folder, const std::string& shown, FolderOrder order, bool recursive)
{
    // Absolute, so that each file's name is relative to the folder itself.
    const QDir top(QFileInfo(folder).absoluteFilePath());
    QSet<QString> visited;
    std::vector<Found> found;
    FolderSlides slides;
    Collect(top, top.path(), recursive, visited, found, slides.passedOver, shown);
    if (found.empty())
        throw RenderError(shown + ": no picture or clip in this folder"
                          + (recursive ? std::string() : " (its sub-folders are read with --recursive)"));
    const auto byName = [](const Found& a, const Found& b) { return NaturalLess(a.name, b.name); };
    // Each file's date is read once, before sorting, since DateTaken opens the file and a
    // comparator would read it again at every comparison.
    if (order == FolderOrder::Taken) {
        for (Found& file : found)
            file.when = DateTaken(file.path).value_or(QFileInfo(file.path).lastModified());
        // Files with the same time fall back to natural name order, so the result does not depend
        // on the order the folder was listed in.
        std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
            return a.when != b.when ? a.when < b.when : byName(a, b);
        });
    } else {
        std::stable_sort(found.begin(), found.end(), byName);
    }
    // Names relative to one folder are distinct, so an unstable sort gives the same order as a
    // stable one.
    std::sort(slides.passedOver.begin(), slides.passedOver.end(),
              [](const QString& a, const QString& b) { return NaturalLess(a, b); });
    for (const Found& file : found)
        slides.files.push_back(file.path);
    return slides;
}

} // namespace varcanza::render
