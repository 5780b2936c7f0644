#pragma once

// Still WebP pictures read through libwebp, which scales while it decodes:
// a large picture costs what its output needs.

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace varcanza {

class WebpReader {
public:
    // Reads the file's header. Open() is false where it is no still WebP
    // picture (animations are left to Qt's reader, which gives their first frame).
    explicit WebpReader(const QString& path);

    bool Open() const { return size_.isValid(); }
    QSize Size() const { return size_; }
    // `part` of the picture, scaled to `size` while decoding: RGBX8888, or
    // RGBA8888_Premultiplied with alpha, with the file's ICC profile as its
    // colour space. Null where the file fails (cut short or corrupt).
    QImage Read(QRect part, QSize size) const;

private:
    QString path_;
    QSize size_;
    bool seeThrough_ = false;
};

} // namespace varcanza
