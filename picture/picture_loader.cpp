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

// The part of the file's own, stored, picture to decode when the caller wants
// only the upright picture's top-left corner and the format decodes a part
// alone; none otherwise. Qt turns a picture upright by mirroring and flipping
// it as stored, then turning it a quarter clockwise.
std::optional<QRect> ClippedDecoding(const QImageReader& reader, QSize stored, const LoadOptions& options)
{
    if (options.topLeft.isEmpty() || !stored.isValid() || reader.format() != "jpeg")
        return std::nullopt;
    const QImageIOHandler::Transformations turns =
        options.upright ? reader.transformation() : QImageIOHandler::TransformationNone;
    const QSize wanted = options.topLeft.boundedTo(turns.testFlag(QImageIOHandler::TransformationRotate90)
                                                       ? stored.transposed()
                                                       : stored);
    // Where the corner lies before the quarter turn: the turn takes the
    // bottom-left corner to the top-left.
    QRect part(QPoint(0, 0), wanted);
    if (turns.testFlag(QImageIOHandler::TransformationRotate90))
        part = QRect(0, stored.height() - wanted.width(), wanted.height(), wanted.width());
    if (turns.testFlag(QImageIOHandler::TransformationMirror))
        part.moveLeft(stored.width() - part.right() - 1);
    if (turns.testFlag(QImageIOHandler::TransformationFlip))
        part.moveTop(stored.height() - part.bottom() - 1);
    return part;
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

namespace {

// A picture file opened for decoding, its header read: what can be known of
// it before any pixel memory is taken. Throws LoadError.
class PictureFile {
public:
    PictureFile(const QString& path, const LoadOptions& options) : path_(path), options_(options)
    {
        const QFileInfo info(path);
        if (!info.exists())
            throw Fail(Cause::Missing);
        if (info.isDir())
            throw Fail(Cause::Folder);
        // A pipe or a device could keep the program waiting for data that never comes.
        if (!info.isFile())
            throw Fail(Cause::NotAFile);
        if (info.size() == 0)
            throw Fail(Cause::Empty);

        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly))
            throw Fail(Cause::Unreadable);
        const QByteArray head = file_.peek(12);
        reader_.setDevice(&file_);
        reader_.setFormat(options.format);
        reader_.setAutoTransform(options.upright);
        reader_.setAllocationLimit(AllocationLimitMiB);
        if (!reader_.canRead()) {
            if (QString found = UnreadableFormatOf(head); !found.isEmpty() && options.format.isEmpty())
                throw Fail(Cause::UnreadableFormat, {}, std::move(found));
            throw Fail(Cause::NotAPicture);
        }
        stored_ = reader_.size();
        turned_ = options.upright && reader_.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    }

    // The size as the picture is shown; invalid where the header does not say.
    QSize Upright() const { return turned_ ? stored_.transposed() : stored_; }

    QImage Decode()
    {
        // The file's own size, and the size that would be decoded: both must fit.
        const std::optional<QRect> clipped = ClippedDecoding(reader_, stored_, options_);
        const std::optional<QSize> reduced =
            clipped ? std::optional(clipped->size()) : ScaledDecoding(reader_, stored_, turned_, options_);
        const bool tooLarge = reduced ? Exceeds(stored_, MaxScaledPictureSide, MaxScaledPicturePixels)
                                            || Exceeds(*reduced, MaxPictureSide, MaxDecodedPixels)
                                      : Exceeds(stored_, MaxPictureSide, MaxDecodedPixels);
        if (stored_.isValid() && tooLarge)
            throw Fail(Cause::TooLarge, Upright());
        if (clipped)
            reader_.setClipRect(*clipped);
        else if (reduced)
            reader_.setScaledSize(*reduced);
        QImage picture = reader_.read();
        if (picture.isNull())
            throw Fail(Cause::NotAPicture);
        // Some formats give no size in their header.
        if (Exceeds(picture.size(), MaxPictureSide, MaxDecodedPixels))
            throw Fail(Cause::TooLarge, picture.size());
        return picture;
    }

private:
    LoadError Fail(Cause cause, QSize size = {}, QString found = {}) const
    {
        return LoadError(path_, cause, options_, size, std::move(found));
    }

    const QString& path_;
    const LoadOptions& options_;
    QFile file_;
    QImageReader reader_;
    QSize stored_;
    bool turned_ = false;
};

} // namespace

QSize PictureSize(const QString& path, const LoadOptions& options)
{
    return PictureFile(path, options).Upright();
}

QImage LoadPicture(const QString& path, const LoadOptions& options)
{
    return PictureFile(path, options).Decode();
}

} // namespace varcanza
