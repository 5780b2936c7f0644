#pragma once

// Reading the pictures a command shows, with errors that name them.

#include "placement.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <string>

namespace varcanza::render {

// Reads a picture in any format Qt reads, upright as its EXIF orientation
// says, for a canvas of `size` that it fills as `fit`: a larger picture may be
// decoded scaled down, to no less than the canvas needs (an empty size, or
// Fit::None: at its full size). Throws RenderError "SHOWN: CAUSE", where
// `shown` names the picture, such as "--from 'a.jpg'".
QImage ReadPicture(const QString& path, const std::string& shown, QSize size = {}, Fit fit = Fit::None);

// The upright size of a picture from its header, after the loader's checks
// (a pipe or a folder is refused, never opened); invalid for a format whose
// header does not say. Throws RenderError as ReadPicture does.
QSize UprightSizeOf(const QString& path, const std::string& shown);

// Whether the picture has more than one frame (an animated GIF or WebP).
bool IsAnimated(const QString& path);

} // namespace varcanza::render
