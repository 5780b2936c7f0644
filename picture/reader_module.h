#pragma once

// The loader's side of the picture module (varcanza-pictures.so): the
// readers of HEIC, AVIF, and of PNG, TIFF and WebP in rows or scaled, loaded
// only when such a picture is read, so that libheif, its codecs, libtiff,
// libpng and libwebp stay out of every start of the programs.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "picture_module_api.h"

namespace varcanza {

// A picture opened by the module. Every call says how it went in Status():
// a VarcanzaPictureStatus, or ModuleMissing; Message() holds the cause.
class ModulePicture {
public:
    // The module could not be loaded or used; Message() says why.
    static constexpr int ModuleMissing = -1;

    // Loads the module (once in the program's life) and opens the file at
    // `path` as a picture of `kind`, reading its header alone.
    ModulePicture(const QString& path, VarcanzaPictureKind kind);
    ~ModulePicture();
    ModulePicture(const ModulePicture&) = delete;
    ModulePicture& operator=(const ModulePicture&) = delete;

    bool Open() const { return picture_ != nullptr; }
    int Status() const { return status_; }
    const QString& Message() const { return message_; }
    // The size the reader gives its pixels at; invalid unless open.
    QSize Size() const { return size_; }
    // `part` of the picture, each side divided by `factor`, with its colour
    // space; null where the read fails (Status() says why).
    QImage Read(QRect part, int factor);

private:
    VarcanzaPicture* picture_ = nullptr;
    int status_ = VARCANZA_PICTURE_OK;
    QString message_;
    QSize size_;
};

} // namespace varcanza
