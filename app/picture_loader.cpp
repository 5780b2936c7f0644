#include "picture_loader.h"

#include "fatal_error.h"

#include <QFileInfo>
#include <QImageReader>

namespace varcanza {

QImage LoadPicture(const QString& path)
{
    QImageReader reader(path, "jpeg");
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    if (!picture.isNull())
        return picture;

    const QFileInfo file(path);
    if (!file.exists())
        throw LoadError(path, QStringLiteral("il file non esiste"));
    if (!file.isFile() || !file.isReadable())
        throw LoadError(path, QStringLiteral("il file non si può leggere"));
    throw LoadError(path, QStringLiteral("il file non contiene un'immagine JPEG valida"));
}

} // namespace varcanza
