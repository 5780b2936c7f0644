#include "picture_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace varcanza {

namespace {

using Cause = LoadError::Cause;

// Qt's own limit on what a decoder may allocate, in MiB, for formats whose
// header does not give the size: the largest decoded picture at 8 bytes a pixel.
constexpr int AllocationLimitMiB = static_cast<int>(MaxDecodedPixels * 8 / (1024 * 1024)) + 1;

bool Exceeds(QSize size, int side, qint64 pixels)
{
    return size.width() > side || size.height() > side || qint64{size.width()} * size.height() > pixels;
}

// Each cause in Italian and English, with {names} filled in from the error.
struct CauseWords {
    Cause cause;
    const char* italian;
    const char* english;
};

constexpr std::array CauseTable{
    CauseWords{Cause::Missing, "il file non esiste", "no such file"},
    CauseWords{Cause::Folder, "è una cartella, non un file", "a folder, not a file"},
    CauseWords{Cause::NotAFile, "non è un file normale", "not a regular file"},
    CauseWords{Cause::Empty, "il file è vuoto", "the file is empty"},
    CauseWords{Cause::Unreadable, "il file non si può leggere", "the file cannot be read"},
    CauseWords{Cause::TooLarge, "l'immagine è troppo grande ({width} x {height} pixel)",
               "the picture is too large ({width} x {height}); at most {megapixels} megapixels and {side} "
               "pixels a side are decoded (a JPEG of up to {scaled megapixels} megapixels is read scaled "
               "down to what the output needs)"},
    CauseWords{Cause::NotAPicture, "il file non contiene un'immagine in un formato leggibile ({formats})",
               "not a picture in a format this program reads ({formats})"},
    CauseWords{Cause::UnreadableFormat,
               "è un'immagine in {found}, un formato che questo programma non legge (legge {formats})",
               "a picture in {found}, a format this program cannot read (it reads {formats})"},
};

// In the order of the causes, so that a cause is its own index.
static_assert(std::ranges::all_of(CauseTable, [i = 0](const CauseWords& words) mutable {
    return static_cast<int>(words.cause) == i++;
}));

// NotAPicture when one format was asked for.
constexpr CauseWords NotOfFormat{Cause::NotAPicture, "il file non contiene un'immagine {format} valida",
                                 "not a valid {format} picture"};

QString Words(const LoadError& error, const char* CauseWords::*language)
{
    const bool ofFormat = error.WhatCause() == Cause::NotAPicture && !error.Format().isEmpty();
    const CauseWords& words = ofFormat ? NotOfFormat : CauseTable.at(static_cast<std::size_t>(error.WhatCause()));
    QString text = QString::fromUtf8(words.*language);
    const std::pair<const char*, QString> fields[] = {
        {"{width}", QString::number(error.Size().width())},
        {"{height}", QString::number(error.Size().height())},
        {"{megapixels}", QString::number(MaxDecodedPixels / 1'000'000)},
        {"{side}", QString::number(MaxPictureSide)},
        {"{scaled megapixels}", QString::number(MaxScaledPicturePixels / 1'000'000)},
        {"{format}", QString::fromLatin1(error.Format().toUpper())},
        {"{found}", error.FoundFormat()},
    };
    for (const auto& [name, value] : fields)
        text.replace(QLatin1String(name), value);
    if (text.contains(QLatin1String("{formats}")))
        text.replace(QLatin1String("{formats}"), ReadableFormats().join(QLatin1String(", ")));
    return text;
}

// Formats that phones and cameras write and Qt has no decoder for here, known
// by the ISO base media file's brand or by their signature: named in the
// message, so that the user knows what to convert.
QString UnreadableFormatOf(const QByteArray& head)
{
    if (head.startsWith(QByteArray("\xff\x0a", 2)) || head == QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12))
        return QStringLiteral("JPEG XL");
    if (head.mid(4, 4) != "ftyp")
        return {};
    const QByteArray brand = head.mid(8, 4);
    if (brand == "avif" || brand == "avis")
        return QStringLiteral("AVIF");
    for (const char* heif : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (brand == heif)
            return QStringLiteral("HEIC");
    return {};
}

// The size to ask the reader for, in the file's own orientation, when the
// caller needs less than the whole picture and the format decodes straight to
// a smaller size; none otherwise.
std::optional<QSize> ScaledDecoding(const QImageReader& reader, QSize stored, bool turned,
                                    const LoadOptions& options)
{
    // Qt's JPEG decoder scales by M/8 in its inverse transform; 1/2, 1/4 and
    // 1/8 are its fast ones. (Its PNG decoder takes a scaled size too, but
    // scales after decoding the whole picture, which saves nothing.)
    if (options.atLeast.isEmpty() || !stored.isValid() || reader.format() != "jpeg")
        return std::nullopt;
    const QSize needed = (turned ? stored.transposed() : stored).scaled(options.atLeast, options.atLeastMode);
    const QSize neededStored = turned ? needed.transposed() : needed;
    // Rounded down, where libjpeg rounds up: a side not divisible by the
    // reduction is then decoded at the reduction (and Qt's reader takes the
    // odd pixel off), never at the next larger, slower one.
    for (const int reduction : {8, 4, 2}) {
        const QSize decoded(stored.width() / reduction, stored.height() / reduction);
        if (decoded.width() >= neededStored.width() && decoded.height() >= neededStored.height())
            return decoded;
    }
    return std::nullopt;
}

} // namespace

LoadError::LoadError(const QString& path, Cause cause, const LoadOptions& options, QSize size, QString found)
    : path_(path), cause_(cause), format_(options.format), size_(size), found_(std::move(found))
{
    what_ = (path + QStringLiteral(": ") + CauseInEnglish(*this)).toStdString();
}

QString CauseInItalian(const LoadError& error) { return Words(error, &CauseWords::italian); }

QString CauseInEnglish(const LoadError& error) { return Words(error, &CauseWords::english); }

QStringList ReadableFormats()
{
    QStringList names;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // The same decoder under a second name.
        if (format == "jpg" || format == "tif")
            continue;
        names << (format == "webp" ? QStringLiteral("WebP") : QString::fromLatin1(format.toUpper()));
    }
    return names;
}

QImage LoadPicture(const QString& path, const LoadOptions& options)
{
    const auto fail = [&](Cause cause, QSize size = {}, QString found = {}) {
        return LoadError(path, cause, options, size, std::move(found));
    };

    const QFileInfo info(path);
    if (!info.exists())
        throw fail(Cause::Missing);
    if (info.isDir())
        throw fail(Cause::Folder);
    // A pipe or a device could keep the program waiting for data that never comes.
    if (!info.isFile())
        throw fail(Cause::NotAFile);
    if (info.size() == 0)
        throw fail(Cause::Empty);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fail(Cause::Unreadable);
    const QByteArray head = file.peek(12);
    QImageReader reader(&file, options.format);
    reader.setAutoTransform(options.upright);
    reader.setAllocationLimit(AllocationLimitMiB);
    if (!reader.canRead()) {
        if (QString found = UnreadableFormatOf(head); !found.isEmpty() && options.format.isEmpty())
            throw fail(Cause::UnreadableFormat, {}, std::move(found));
        throw fail(Cause::NotAPicture);
    }
    // The file's own size, and the size that would be decoded: both must fit.
    const QSize stored = reader.size();
    const bool turned = options.upright && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const std::optional<QSize> scaled = ScaledDecoding(reader, stored, turned, options);
    const bool tooLarge = scaled ? Exceeds(stored, MaxScaledPictureSide, MaxScaledPicturePixels)
                                       || Exceeds(*scaled, MaxPictureSide, MaxDecodedPixels)
                                 : Exceeds(stored, MaxPictureSide, MaxDecodedPixels);
    if (stored.isValid() && tooLarge)
        throw fail(Cause::TooLarge, turned ? stored.transposed() : stored);
    if (scaled)
        reader.setScaledSize(*scaled);
    QImage picture = reader.read();
    if (picture.isNull())
        throw fail(Cause::NotAPicture);
    // Some formats give no size in their header.
    if (Exceeds(picture.size(), MaxPictureSide, MaxDecodedPixels))
        throw fail(Cause::TooLarge, picture.size());
    return picture;
}

} // namespace varcanza
