#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace varcanza {

// Reads a file by its full path and decodes it; throws LoadError.
using PictureLoader = std::function<QImage(const QString& path)>;

QImage LoadPicture(const QString& path);

} // namespace varcanza
