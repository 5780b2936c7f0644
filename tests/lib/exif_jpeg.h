#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace varcanza::testing {

// A JPEG file of `picture` that says in its EXIF data how it is to be turned
// for showing, as phones store photos: orientation 6 means that the stored
// pixels are to be turned 90 degrees clockwise. (Qt's own writer turns the
// pixels instead.) Empty if the picture cannot be encoded.
inline QByteArray JpegWithOrientation(const QImage& picture, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", 95))
        return {};
    // APP1 "Exif": a little-endian TIFF header and one IFD with one entry,
    // Orientation (0x0112), a SHORT.
    const char exif[] = {
        '\xFF', '\xE1', 0, 34,                   // marker, length of what follows the marker
        'E', 'x', 'i', 'f', 0, 0,                // identifier
        'I', 'I', 42, 0, 8, 0, 0, 0,             // byte order, 42, offset of the IFD
        1, 0,                                    // one entry
        0x12, 0x01, 3, 0, 1, 0, 0, 0,            // tag, type SHORT, count 1
        static_cast<char>(orientation), 0, 0, 0, // the value, padded
        0, 0, 0, 0,                              // no next IFD
    };
    return jpeg.insert(2, exif, sizeof exif); // right after the start of image
}

// A JPEG file of `picture` whose EXIF data says when it was taken
// (DateTimeOriginal, "YYYY:MM:DD HH:MM:SS" in the camera's local time), as
// cameras and phones store it. Empty if the picture cannot be encoded.
inline QByteArray JpegTakenAt(const QImage& picture, const char (&taken)[20])
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", 95))
        return {};
    // APP1 "Exif": a little-endian TIFF header; IFD0 with one entry, the
    // pointer (0x8769) to the Exif IFD, which holds DateTimeOriginal (0x9003),
    // 20 ASCII bytes stored after it.
    QByteArray exif = QByteArray::fromRawData("\xFF\xE1\x00\x48" "Exif\0\0", 10);
    const char tiff[] = {
        'I', 'I', 42, 0, 8, 0, 0, 0,       // byte order, 42, offset of IFD0
        1, 0,                              // IFD0: one entry
        0x69, '\x87', 4, 0, 1, 0, 0, 0,    // tag, type LONG, count 1
        26, 0, 0, 0,                       // the Exif IFD's offset
        0, 0, 0, 0,                        // no next IFD
        1, 0,                              // the Exif IFD: one entry
        0x03, '\x90', 2, 0, 20, 0, 0, 0,   // tag, type ASCII, count 20
        44, 0, 0, 0,                       // the text's offset
        0, 0, 0, 0,                        // no next IFD
    };
    exif.append(tiff, sizeof tiff);
    exif.append(taken, 20);
    return jpeg.insert(2, exif); // right after the start of image
}

} // namespace varcanza::testing
