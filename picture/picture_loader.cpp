#include "picture_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace varcanza {

namespace {

// Qt's own limit on what a decoder may allocate, in MiB, for formats whose
// header does not give the size: the largest picture at 8 bytes a pixel.
constexpr int AllocationLimitMiB = static_cast<int>(MaxPicturePixels * 8 / (1024 * 1024)) + 1;

bool TooLarge(QSize size)
{
    return size.width() > MaxPictureSide || size.height() > MaxPictureSide
        || qint64{size.width()} * size.height() > MaxPicturePixels;
}

} // namespace

LoadError::LoadError(const QString& path, Cause cause, const LoadOptions& options, QSize size)
    : path_(path), cause_(cause), format_(options.format), size_(size)
{
    what_ = (path + QStringLiteral(": ") + CauseInEnglish(*this)).toStdString();
}

QString CauseInItalian(const LoadError& error)
{
    switch (error.WhatCause()) {
    case LoadError::Cause::Missing:
        return QStringLiteral("il file non esiste");
    case LoadError::Cause::Folder:
        return QStringLiteral("è una cartella, non un file");
    case LoadError::Cause::NotAFile:
        return QStringLiteral("non è un file normale");
    case LoadError::Cause::Empty:
        return QStringLiteral("il file è vuoto");
    case LoadError::Cause::Unreadable:
        return QStringLiteral("il file non si può leggere");
    case LoadError::Cause::TooLarge:
        return QStringLiteral("l'immagine è troppo grande (%1 x %2 pixel)")
            .arg(error.Size().width())
            .arg(error.Size().height());
    case LoadError::Cause::NotAPicture:
        if (error.Format() == "jpeg")
            return QStringLiteral("il file non contiene un'immagine JPEG valida");
        return QStringLiteral("il file non contiene un'immagine in un formato leggibile");
    }
    return {};
}

QString CauseInEnglish(const LoadError& error)
{
    switch (error.WhatCause()) {
    case LoadError::Cause::Missing:
        return QStringLiteral("no such file");
    case LoadError::Cause::Folder:
        return QStringLiteral("a folder, not a file");
    case LoadError::Cause::NotAFile:
        return QStringLiteral("not a regular file");
    case LoadError::Cause::Empty:
        return QStringLiteral("the file is empty");
    case LoadError::Cause::Unreadable:
        return QStringLiteral("the file cannot be read");
    case LoadError::Cause::TooLarge:
        return QStringLiteral("the picture is too large (%1 x %2); at most %3 pixels a side and %4 megapixels")
            .arg(error.Size().width())
            .arg(error.Size().height())
            .arg(MaxPictureSide)
            .arg(MaxPicturePixels / 1'000'000);
    case LoadError::Cause::NotAPicture:
        if (!error.Format().isEmpty())
            return QStringLiteral("not a valid %1 picture").arg(QString::fromLatin1(error.Format().toUpper()));
        return QStringLiteral("not a picture in a format this program reads");
    }
    return {};
}

QImage LoadPicture(const QString& path, const LoadOptions& options)
{
    using Cause = LoadError::Cause;
    const auto fail = [&](Cause cause, QSize size = {}) { return LoadError(path, cause, options, size); };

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
    QImageReader reader(&file, options.format);
    // With a format named, only its own decoder is asked. Otherwise Qt asks
    // the installed image plugins one by one, loading each, until one takes
    // the format: milliseconds of every start of the window, more with every
    // plugin installed.
    reader.setAutoDetectImageFormat(options.format.isEmpty());
    reader.setAutoTransform(options.upright);
    reader.setAllocationLimit(AllocationLimitMiB);
    if (!reader.canRead())
        throw fail(Cause::NotAPicture);
    if (const QSize size = reader.size(); size.isValid() && TooLarge(size))
        throw fail(Cause::TooLarge, size);
    QImage picture = reader.read();
    if (picture.isNull())
        throw fail(Cause::NotAPicture);
    // Some formats give no size in their header.
    if (TooLarge(picture.size()))
        throw fail(Cause::TooLarge, picture.size());
    return picture;
}

} // namespace varcanza
