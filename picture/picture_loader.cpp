#include "picture_loader.h"

#include "reader_module.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <array>
#include <initializer_list>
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
               "pixels a side are decoded (a JPEG, PNG, TIFF or WebP of up to {scaled megapixels} megapixels "
               "is read scaled down to what the output needs, an HEIC or AVIF of up to {whole megapixels})"},
    CauseWords{Cause::NotAPicture, "il file non contiene un'immagine in un formato leggibile ({formats})",
               "not a picture in a format this program reads ({formats})"},
    CauseWords{Cause::UnreadableFormat,
               "è un'immagine in {found}, un formato che questo programma non legge (legge {formats})",
               "a picture in {found}, a format this program cannot read (it reads {formats})"},
    CauseWords{Cause::Damaged, "il file {found} è danneggiato o incompleto ({detail})",
               "damaged or incomplete {found} file: {detail}"},
    CauseWords{Cause::NoReader, "le immagini {found} non si possono leggere ({detail})",
               "cannot read {found} pictures: {detail}"},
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
        {"{whole megapixels}", QString::number(MaxScaledAfterDecodingPixels / 1'000'000)},
        {"{format}", QString::fromLatin1(error.Format().toUpper())},
        {"{found}", error.FoundFormat()},
        {"{detail}", error.Detail()},
    };
    if (text.contains(QLatin1String("{formats}")))
        text.replace(QLatin1String("{formats}"), ReadableFormats().join(QLatin1String(", ")));
    // The readable formats first and the detail last, so that nothing in a
    // decoder's words is taken for a name to fill in.
    for (const auto& [name, value] : fields)
        text.replace(QLatin1String(name), value);
    return text;
}

// Whether the file's first bytes say HEIC, HEIF or AVIF: "HEIC" or "AVIF" by
// its brand, empty for any other file.
QString HeifBrand(const QByteArray& head)
{
    if (head.mid(4, 4) != "ftyp")
        return {};
    const QByteArray brand = head.mid(8, 4);
    for (const char* heif : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
        if (brand == heif)
            return QStringLiteral("HEIC");
    if (brand == "avif" || brand == "avis")
        return QStringLiteral("AVIF");
    return {};
}

// Whether a box that a HEIF file holds at its top level follows the file's
// 'ftyp' box: whether a file that libheif cannot read began as a HEIF
// picture, and is damaged, or holds no such picture at all.
bool HeifBoxesFollow(QFile& file)
{
    const QByteArray head = file.peek(64 * 1024);
    if (head.size() < 8)
        return false;
    const quint32 ftyp = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16)
        | (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3]));
    if (ftyp < 8 || ftyp + 8 > quint32(head.size()))
        return false;
    const QByteArray next = head.mid(qsizetype(ftyp) + 4, 4);
    return std::ranges::any_of(std::initializer_list<const char*>{"meta", "mdat", "free", "skip", "moov", "uuid"},
                               [&next](const char* type) { return next == type; });
}

// Formats that cameras write and no decoder reads here, known by their
// signature: named in the message, so that the user knows what to convert.
QString UnreadableFormatOf(const QByteArray& head)
{
    if (head.startsWith(QByteArray("\xff\x0a", 2)) || head == QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12))
        return QStringLiteral("JPEG XL");
    return {};
}

// The size the caller needs, in the file's own orientation; invalid when
// the caller wants the picture at its full size.
QSize NeededStored(QSize stored, bool turned, const LoadOptions& options)
{
    if (options.atLeast.isEmpty() || !stored.isValid())
        return {};
    const QSize needed = (turned ? stored.transposed() : stored).scaled(options.atLeast, options.atLeastMode);
    return (turned ? needed.transposed() : needed).expandedTo({1, 1});
}

// The size to ask a JPEG reader for, in the file's own orientation, when the
// caller needs less than the whole picture; none otherwise.
std::optional<QSize> JpegScaledDecoding(QSize stored, QSize neededStored)
{
    // Qt's JPEG decoder scales by M/8 in its inverse transform; 1/2, 1/4 and
    // 1/8 are its fast ones.
    if (!neededStored.isValid())
        return std::nullopt;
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

// The largest whole factor that divides each side and still leaves at least
// what the caller needs; 1 when the caller needs the full size.
int WholeReduction(QSize stored, QSize neededStored)
{
    if (!neededStored.isValid())
        return 1;
    return std::max(1, std::min(stored.width() / neededStored.width(), stored.height() / neededStored.height()));
}

// The part of the file's own, stored, picture to decode when the caller wants
// only the upright picture's top-left corner; none otherwise. Qt turns a
// picture upright by mirroring and flipping it as stored, then turning it a
// quarter clockwise.
std::optional<QRect> ClippedDecoding(QSize stored, QImageIOHandler::Transformations turns, const LoadOptions& options)
{
    if (options.topLeft.isEmpty() || !stored.isValid())
        return std::nullopt;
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

// A picture as stored, turned as Qt's readers turn it: mirrored and flipped,
// then a quarter clockwise.
QImage Turned(QImage picture, QImageIOHandler::Transformations turns)
{
    if (turns == QImageIOHandler::TransformationNone)
        return picture;
    picture.mirror(turns.testFlag(QImageIOHandler::TransformationMirror),
                   turns.testFlag(QImageIOHandler::TransformationFlip));
    if (turns.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

} // namespace

LoadError::LoadError(const QString& path, Cause cause, const LoadOptions& options, QSize size, QString found,
                     QString detail)
    : path_(path), cause_(cause), format_(options.format), size_(size), found_(std::move(found)),
      detail_(std::move(detail))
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
    // Through libheif.
    names << QStringLiteral("HEIC") << QStringLiteral("AVIF");
    names.sort(Qt::CaseInsensitive);
    return names;
}

namespace {

// Formats read here beside Qt's own decoders, and those whose pictures this
// loader reads in parts or scaled while decoding.
bool AskedFor(const QByteArray& format, std::initializer_list<const char*> names)
{
    return std::ranges::any_of(names, [&format](const char* name) { return format == name; });
}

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
        if (const QString brand = HeifBrand(head);
            !brand.isEmpty() && (options.format.isEmpty() || AskedFor(options.format, {"heic", "heif", "avif"}))) {
            heifBrand_ = brand;
            heif_.emplace(path, VARCANZA_PICTURE_HEIF);
            if (!heif_->Open())
                throw ModuleFailure(*heif_, brand);
            stored_ = heif_->Size();
            return;
        }
        reader_.setDevice(&file_);
        reader_.setFormat(options.format);
        // With a format named, only its own decoder is asked. Otherwise Qt asks
        // the installed image plugins one by one, loading each, until one takes
        // the format: milliseconds of every start of the window, more with every
        // plugin installed.
        reader_.setAutoDetectImageFormat(options.format.isEmpty());
        reader_.setAutoTransform(options.upright);
        reader_.setAllocationLimit(AllocationLimitMiB);
        if (!reader_.canRead()) {
            if (QString found = UnreadableFormatOf(head); !found.isEmpty() && options.format.isEmpty())
                throw Fail(Cause::UnreadableFormat, {}, std::move(found));
            throw Fail(Cause::NotAPicture);
        }
        format_ = reader_.format();
        stored_ = reader_.size();
        turns_ = options.upright ? reader_.transformation() : QImageIOHandler::TransformationNone;
        turned_ = turns_.testFlag(QImageIOHandler::TransformationRotate90);
    }

    // The size as the picture is shown; invalid where the header does not say.
    QSize Upright() const { return turned_ ? stored_.transposed() : stored_; }

    QImage Decode()
    {
        if (heif_)
            return DecodeHeif();
        const QSize neededStored = NeededStored(stored_, turned_, options_);
        if (format_ == "jpeg")
            return DecodeJpeg(neededStored);
        if (AskedFor(format_, {"png", "webp", "tiff"}))
            if (std::optional<QImage> picture = DecodeReduced(neededStored))
                return std::move(*picture);
        return DecodeWhole();
    }

private:
    // JPEG decodes straight to a half, a quarter or an eighth of each side,
    // or a part alone.
    QImage DecodeJpeg(QSize neededStored)
    {
        // The file's own size, and the size that would be decoded: both must fit.
        const std::optional<QRect> clipped = ClippedDecoding(stored_, turns_, options_);
        const std::optional<QSize> reduced =
            clipped ? std::optional(clipped->size()) : JpegScaledDecoding(stored_, neededStored);
        if (!reduced)
            return DecodeWhole();
        if (stored_.isValid()
            && (Exceeds(stored_, MaxScaledPictureSide, MaxScaledPicturePixels)
                || Exceeds(*reduced, MaxPictureSide, MaxDecodedPixels)))
            throw Fail(Cause::TooLarge, Upright());
        if (clipped)
            reader_.setClipRect(*clipped);
        else
            reader_.setScaledSize(*reduced);
        return Read();
    }

    // PNG and TIFF read a row at a time, each block of rows averaged as it
    // arrives; WebP scaled by libwebp while it decodes. None where the
    // picture is read whole after all (needed whole, or a PNG that cannot be
    // read a row at a time).
    std::optional<QImage> DecodeReduced(QSize neededStored)
    {
        const bool wholeFits = !Exceeds(stored_, MaxPictureSide, MaxDecodedPixels);
        int factor = WholeReduction(stored_, neededStored);
        // A part alone, for a picture too large to read whole.
        const std::optional<QRect> clipped =
            factor == 1 && !wholeFits ? ClippedDecoding(stored_, turns_, options_) : std::nullopt;
        if (factor == 1 && !clipped)
            return std::nullopt;
        const QRect part = clipped.value_or(QRect(QPoint(0, 0), stored_));
        const QSize reduced(part.width() / factor, part.height() / factor);
        if (Exceeds(stored_, MaxScaledPictureSide, MaxScaledPicturePixels)
            || Exceeds(reduced, MaxPictureSide, MaxDecodedPixels))
            throw Fail(Cause::TooLarge, Upright());

        // Each library must see the picture Qt's reader saw in the header,
        // whose size the part and the limits come from: one that does not
        // (an interlaced PNG, an animated WebP) leaves the picture to Qt.
        const VarcanzaPictureKind kind = format_ == "webp" ? VARCANZA_PICTURE_WEBP
            : format_ == "png"                             ? VARCANZA_PICTURE_PNG
                                                           : VARCANZA_PICTURE_TIFF;
        ModulePicture reader(path_, kind);
        if (reader.Status() == ModulePicture::ModuleMissing)
            throw ModuleFailure(reader, format_ == "webp" ? QStringLiteral("WebP")
                                                          : QString::fromLatin1(format_.toUpper()));
        if (!reader.Open() || reader.Size() != stored_)
            return std::nullopt;
        QImage picture = reader.Read(part, factor);
        if (picture.isNull())
            throw Fail(Cause::NotAPicture);
        return Turned(std::move(picture), turns_);
    }

    // HEIC and AVIF decode whole, already upright; a picture larger than the
    // caller needs is then averaged down, and its full size freed.
    QImage DecodeHeif()
    {
        const QSize neededStored = NeededStored(stored_, false, options_);
        const bool corner = !options_.topLeft.isEmpty() && !neededStored.isValid();
        const int factor = WholeReduction(stored_, neededStored);
        const QSize kept = corner ? options_.topLeft.boundedTo(stored_) : stored_ / factor;
        if (Exceeds(stored_, MaxPictureSide, MaxScaledAfterDecodingPixels)
            || Exceeds(kept, MaxPictureSide, MaxDecodedPixels))
            throw Fail(Cause::TooLarge, stored_);
        const QRect part(QPoint(0, 0), corner ? kept : stored_);
        QImage picture = heif_->Read(part, corner ? 1 : factor);
        if (picture.isNull())
            throw ModuleFailure(*heif_, heifBrand_);
        return picture;
    }

    QImage DecodeWhole()
    {
        if (stored_.isValid() && Exceeds(stored_, MaxPictureSide, MaxDecodedPixels))
            throw Fail(Cause::TooLarge, Upright());
        return Read();
    }

    QImage Read()
    {
        QImage picture = reader_.read();
        if (picture.isNull())
            throw Fail(Cause::NotAPicture);
        // Some formats give no size in their header.
        if (Exceeds(picture.size(), MaxPictureSide, MaxDecodedPixels))
            throw Fail(Cause::TooLarge, picture.size());
        return picture;
    }

    LoadError Fail(Cause cause, QSize size = {}, QString found = {}) const
    {
        return LoadError(path_, cause, options_, size, std::move(found));
    }

    // What a reader of the picture module met: a module that did not load,
    // a damaged file, or no picture it could read.
    LoadError ModuleFailure(const ModulePicture& reader, const QString& format)
    {
        if (reader.Status() == ModulePicture::ModuleMissing)
            return LoadError(path_, Cause::NoReader, options_, {}, format, reader.Message());
        if (reader.Status() == VARCANZA_PICTURE_DAMAGED && (!heif_ || HeifBoxesFollow(file_)))
            return LoadError(path_, Cause::Damaged, options_, {}, format, reader.Message());
        return Fail(Cause::NotAPicture);
    }

    const QString& path_;
    const LoadOptions& options_;
    QFile file_;
    QImageReader reader_;
    std::optional<ModulePicture> heif_;
    QString heifBrand_;
    QByteArray format_;
    QSize stored_;
    QImageIOHandler::Transformations turns_ = QImageIOHandler::TransformationNone;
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
