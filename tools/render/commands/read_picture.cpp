/*
 * Reads pictures for the commands through the loader, always upright, and turns the loader's
 * LoadError into a RenderError whose message starts with the picture's shown name.
 */
#include "read_picture.h"

#include "picture_loader.h"
#include "render_error.h"

#include <QImageReader>

namespace varcanza::render {

QImage ReadPicture(const QString& path, const std::string& shown, QSize size, Fit fit)
{
    LoadOptions load{.format = {}, .upright = true};
    // Only with a real canvas and a fit may the loader decode a smaller image, and never smaller
    // than `fit` needs to cover `size`.
    if (!size.isEmpty() && fit != Fit::None) {
        load.atLeast = size;
        load.atLeastMode = ScaledModeFor(fit);
    }
    try {
        return LoadPicture(path, load);
    } catch (const LoadError& error) {
        throw RenderError(shown + ": " + CauseInEnglish(error).toStdString());
    }
}

QSize UprightSizeOf(const QString& path, const std::string& shown)
{
    try {
        return PictureSize(path, {.format = {}, .upright = true});
    } catch (const LoadError& error) {
        throw RenderError(shown + ": " + CauseInEnglish(error).toStdString());
    }
}

// Only more than one frame counts, so a GIF or WebP with a single frame is not animated.
bool IsAnimated(const QString& path)
{
    QImageReader reader(path);
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

} // namespace varcanza::render
