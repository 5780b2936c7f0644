#pragma once

// HEIC and AVIF pictures (the HEIF container, HEVC or AV1 inside), read
// through libheif: upright as their transform boxes say, at 8 bits a channel.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

struct heif_context;
struct heif_error;
struct heif_image_handle;

namespace varcanza {

class HeifReader {
public:
    // Reads the file's boxes, not its pixels. Open() is false where the file
    // is no HEIF picture that libheif can read (cut short before its index of
    // pixels, or holding no picture); Error() then says why.
    explicit HeifReader(const QString& path);
    ~HeifReader();
    HeifReader(const HeifReader&) = delete;
    HeifReader& operator=(const HeifReader&) = delete;

    bool Open() const { return handle_ != nullptr; }
    // The primary picture's size as it is shown, after its rotation and crop.
    QSize Size() const;
    // The primary picture decoded whole and upright (turned once, as its
    // boxes say: EXIF orientation, which such files may also carry, must not
    // be applied again), 8 bits a channel (10- and 12-bit pictures brought
    // down), with its ICC profile as its colour space: RGBX8888, or
    // RGBA8888 when it has alpha. Null when its pixels cannot be decoded;
    // Error() then says why. The tiles of a grid, as phones write their
    // photos, are decoded on as many threads as the machine has cores.
    QImage Decode();

    // libheif's words for the last failure; empty when nothing failed, or
    // when what failed was not the file's content (memory, a missing codec).
    const QByteArray& Error() const { return error_; }

private:
    // Keeps the cause of a failure that lies in the file's content.
    void Failed(const heif_error& error);


    heif_context* context_ = nullptr;
    heif_image_handle* handle_ = nullptr;
    QByteArray error_;
};

} // namespace varcanza
