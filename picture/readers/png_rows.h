#pragma once

// PNG pictures read a row at a time through libpng, so that a picture larger
// than memory should hold can be made smaller as it is read.

#include <QColorSpace>
#include <QFile>
#include <QSize>
#include <QString>

#include <png.h>

namespace varcanza {

class BoxReduction;

class PngRows {
public:
    // Reads the file's header. Open() is false where it is no PNG that can
    // be read a row at a time (interlaced pictures need all of their rows).
    explicit PngRows(const QString& path);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    bool Open() const { return open_; }
    QSize Size() const { return size_; }
    bool SeeThrough() const { return seeThrough_; }
    // From the file's ICC profile or sRGB chunk; invalid without either.
    const QColorSpace& ColourSpace() const { return colourSpace_; }
    // Hands the rows, 8-bit R, G, B, A, to `reduction` until it wants no
    // more. False where the file fails on the way (cut short or corrupt).
    bool ReadInto(BoxReduction& reduction);

private:
    bool ReadHeader();

    QFile file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool open_ = false;
    QSize size_;
    bool seeThrough_ = false;
    QColorSpace colourSpace_;
};

} // namespace varcanza
