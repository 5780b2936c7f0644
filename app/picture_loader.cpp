#include "picture_loader.h"

#include "fatal_error.h"

#include <QFileInfo>
#include <QImageReader>

namespace varcanza {

namespace {

// Larger pictures are refused from their header, before any pixel memory is
// taken: 128 MiB holds a picture of about 5,800 x 5,800 pixels.
constexpr int MaxPictureMiB = 128;

bool TooLarge(QSize size)
{
    return qint64{size.width()} * size.height() * 4 > qint64{MaxPictureMiB} * 1024 * 1024;
}

} // namespace

QImage LoadPicture(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw LoadError(path, QStringLiteral("il file non esiste"));
    if (file.isDir())
        throw LoadError(path, QStringLiteral("è una cartella, non un file"));
    // A pipe or a device could keep the program waiting for data that never comes.
    if (!file.isFile())
        throw LoadError(path, QStringLiteral("non è un file normale"));
    if (file.size() == 0)
        throw LoadError(path, QStringLiteral("il file è vuoto"));

    QImageReader reader(path, "jpeg");
    reader.setAutoTransform(false);
    reader.setAllocationLimit(MaxPictureMiB);
    if (const QSize size = reader.size(); size.isValid() && TooLarge(size))
        throw LoadError(path, QStringLiteral("l'immagine è troppo grande (%1 x %2 pixel)")
                                  .arg(size.width())
                                  .arg(size.height()));
    const QImage picture = reader.read();
    if (!picture.isNull())
        return picture;
    if (reader.error() == QImageReader::FileNotFoundError)
        throw LoadError(path, QStringLiteral("il file non si può leggere"));
    throw LoadError(path, QStringLiteral("il file non contiene un'immagine JPEG valida"));
}

} // namespace varcanza
