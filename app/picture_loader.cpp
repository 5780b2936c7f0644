#include "picture_loader.h"

#include "fatal_error.h"

#include <QFileInfo>
#include <QImageReader>

namespace varcanza {

QImage LoadPicture(const QString& path)
{
    QImageReader reader(path, "jpeg");
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (!picture.isNull()) {
        // Qt decodes colour JPEGs to RGB32, the panes keep RGBX8888: converted
        // here, in place, setting the picture on a pane is a plain copy.
        // Drawing RGB32 onto RGBX8888 instead converts every pixel, handed
        // out to a thread pool, on each reload after a run.
        picture.convertTo(QImage::Format_RGBX8888);
        return picture;
    }

    const QFileInfo file(path);
    if (!file.exists())
        throw LoadError(path, QStringLiteral("il file non esiste"));
    if (!file.isFile() || !file.isReadable())
        throw LoadError(path, QStringLiteral("il file non si può leggere"));
    throw LoadError(path, QStringLiteral("il file non contiene un'immagine JPEG valida"));
}

} // namespace varcanza
