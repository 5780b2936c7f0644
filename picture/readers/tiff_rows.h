#pragma once

// TIFF pictures read a band of rows at a time through libtiff, whatever
// their layout (strips or tiles) and kind of pixels, so that a picture larger
// than memory should hold can be made smaller as it is read.

#include <QColorSpace>
#include <QSize>
#include <QString>

#include <tiffio.h>

namespace varcanza {

class BoxReduction;

class TiffRows {
public:
    // Reads the file's first picture's header. Open() is false where libtiff
    // cannot turn its pixels into RGBA.
    explicit TiffRows(const QString& path);
    ~TiffRows();
    TiffRows(const TiffRows&) = delete;
    TiffRows& operator=(const TiffRows&) = delete;

    bool Open() const { return open_; }
    QSize Size() const { return size_; }
    // From the file's ICC profile; invalid without one.
    const QColorSpace& ColourSpace() const { return colourSpace_; }
    // Hands the rows as stored (not turned as the file's orientation says),
    // 8-bit R, G, B and alpha multiplied into them, to `reduction` until it
    // wants no more. False where the file fails on the way.
    bool ReadInto(BoxReduction& reduction);

private:
    TIFF* tiff_ = nullptr;
    TIFFRGBAImage image_{};
    bool open_ = false;
    QSize size_;
    QColorSpace colourSpace_;
};

} // namespace varcanza
