// The picture module's C entry points over its readers: HeifReader, PngRows,
// TiffRows and WebpReader, each part reduced by BoxReduction or its library.

#include "box_reduction.h"
#include "heif_reader.h"
#include "picture_module_api.h"
#include "png_rows.h"
#include "tiff_rows.h"
#include "webp_reader.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QRect>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <variant>

// The handle varcanza_picture_open gives out: one reader of the file's kind, held here until
// varcanza_picture_close deletes both. The monostate is only the state before a reader is stored,
// and a handle is never handed out in it.
struct VarcanzaPicture {
    std::variant<std::monostate, std::unique_ptr<varcanza::HeifReader>, std::unique_ptr<varcanza::PngRows>,
                 std::unique_ptr<varcanza::TiffRows>, std::unique_ptr<varcanza::WebpReader>>
        reader;
    // The size the header reported. Every request is checked against it, and a decoded HEIF
    // picture must match it.
    QSize size;
};

namespace {

using namespace varcanza;

// What a read gave: the pixels and the profile the caller sees through VarcanzaPixels.
struct Decoded {
    // The caller's pixel pointer points into this picture's bits, so it lives as long as the
    // Decoded that holds it.
    QImage picture;
    // Left empty for sRGB pictures and for those with no valid colour space.
    QByteArray icc;
};

// Writes at most size - 1 characters and a terminator, cutting longer text. It does nothing where
// the caller gave no buffer.
void Say(char* message, std::size_t size, const char* text)
{
    if (message != nullptr && size > 0)
        std::snprintf(message, size, "%s", text);
}

// Runs `body`, turning what it throws into a status: no exception leaves the module.
template <class Body>
int Guarded(char* message, std::size_t size, Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // This handler comes before std::exception, from which bad_alloc derives, so that running
        // out of memory is reported as such rather than as an unreadable picture.
        Say(message, size, "out of memory");
        return VARCANZA_PICTURE_NO_MEMORY;
    } catch (const std::exception& error) {
        Say(message, size, error.what());
        return VARCANZA_PICTURE_UNREADABLE;
    } catch (...) {
        Say(message, size, "the picture module failed");
        return VARCANZA_PICTURE_UNREADABLE;
    }
}

// The part of a picture decoded whole, reduced by `factor`.
QImage Reduced(const QImage& whole, QRect part, int factor)
{
    // A factor of 1 needs no averaging. The whole picture is shared when the part covers all of
    // it, and copied otherwise.
    if (factor == 1)
        return part == whole.rect() ? whole : whole.copy(part);
    // HeifReader gives RGBA8888 with straight alpha, or RGBX8888 whose fourth byte is to be
    // ignored.
    BoxReduction reduction(part, factor,
                           whole.hasAlphaChannel() ? BoxReduction::Alpha::Straight : BoxReduction::Alpha::None);
    // Rows above the part would be ignored, so the loop starts at its top. It stops at the
    // picture's end or once the reduction has every row it keeps.
    for (int y = part.top(); y < whole.height() && reduction.Wants(y); ++y)
        reduction.AddRow(y, whole.constScanLine(y));
    QImage picture = reduction.Take();
    picture.setColorSpace(whole.colorSpace());
    return picture;
}

// A reader that hands rows to a BoxReduction, for PngRows and TiffRows.
template <class Rows>
QImage ReducedRows(Rows& rows, QRect part, int factor, BoxReduction::Alpha alpha)
{
    BoxReduction reduction(part, factor, alpha);
    // False means the file failed partway through. The null image returned here becomes
    // VARCANZA_PICTURE_UNREADABLE in varcanza_picture_read.
    if (!rows.ReadInto(reduction))
        return {};
    QImage picture = reduction.Take();
    picture.setColorSpace(rows.ColourSpace());
    return picture;
}

// The part a request names, or none where it does not fit the picture.
std::optional<QRect> RequestedPart(const VarcanzaPictureRequest* request, QSize size)
{
    // A struct_size smaller than this module's struct refuses a caller built against a smaller
    // struct. A factor below 1 is refused too.
    if (request == nullptr || request->struct_size < sizeof(VarcanzaPictureRequest) || request->factor < 1)
        return std::nullopt;
    const QRect part(request->x, request->y, request->width, request->height);
    // The part must lie inside the picture and leave at least one whole block each way. For
    // example, a part 100 wide at factor 128 gives 100 / 128 = 0 and is refused.
    if (part.isEmpty() || !QRect(QPoint(0, 0), size).contains(part) || part.width() / request->factor < 1
        || part.height() / request->factor < 1)
        return std::nullopt;
    return part;
}

// RGBA8888 comes only from a HEIF picture with alpha read at factor 1. The premultiplied format
// comes from BoxReduction or WebpReader with alpha. Every other format is reported as RGBX8888.
int32_t FormatOf(const QImage& picture)
{
    switch (picture.format()) {
    case QImage::Format_RGBA8888:
        return VARCANZA_PIXELS_RGBA8888;
    case QImage::Format_RGBA8888_Premultiplied:
        return VARCANZA_PIXELS_RGBA8888_PREMULTIPLIED;
    default:
        return VARCANZA_PIXELS_RGBX8888;
    }
}

} // namespace

extern "C" {

Q_DECL_EXPORT int varcanza_pictures_interface(void) { return VARCANZA_PICTURES_INTERFACE; }

Q_DECL_EXPORT int varcanza_picture_open(const char* path, int32_t kind, VarcanzaPicture** picture,
                                        VarcanzaPictureHeader* header, char* message, std::size_t message_size)
{
    // These checks come before Guarded, so a bad call is refused without touching the message
    // buffer.
    if (path == nullptr || picture == nullptr || header == nullptr
        || header->struct_size < sizeof(VarcanzaPictureHeader))
        return VARCANZA_PICTURE_BAD_CALL;
    *picture = nullptr;
    // `opened` is deleted on every early return. It is released to the caller only at the end, so
    // a failed open leaves *picture null.
    return Guarded(message, message_size, [&] {
        const QString file = QFile::decodeName(path);
        auto opened = std::make_unique<VarcanzaPicture>();
        switch (kind) {
        case VARCANZA_PICTURE_HEIF: {
            auto heif = std::make_unique<HeifReader>(file);
            if (!heif->Open()) {
                Say(message, message_size, heif->Error().constData());
                // A message from the file's content marks it as damaged. An empty one, such as a
                // missing codec or no memory, marks it only as unreadable.
                return heif->Error().isEmpty() ? VARCANZA_PICTURE_UNREADABLE : VARCANZA_PICTURE_DAMAGED;
            }
            opened->size = heif->Size();
            opened->reader = std::move(heif);
            break;
        }
        case VARCANZA_PICTURE_PNG: {
            auto png = std::make_unique<PngRows>(file);
            if (!png->Open())
                return VARCANZA_PICTURE_UNREADABLE;
            opened->size = png->Size();
            opened->reader = std::move(png);
            break;
        }
        case VARCANZA_PICTURE_TIFF: {
            auto tiff = std::make_unique<TiffRows>(file);
            if (!tiff->Open())
                return VARCANZA_PICTURE_UNREADABLE;
            opened->size = tiff->Size();
            opened->reader = std::move(tiff);
            break;
        }
        case VARCANZA_PICTURE_WEBP: {
            auto webp = std::make_unique<WebpReader>(file);
            if (!webp->Open())
                return VARCANZA_PICTURE_UNREADABLE;
            opened->size = webp->Size();
            opened->reader = std::move(webp);
            break;
        }
        default:
            return VARCANZA_PICTURE_BAD_CALL;
        }
        // The header is written only when opening succeeds.
        header->width = opened->size.width();
        header->height = opened->size.height();
        *picture = opened.release();
        return VARCANZA_PICTURE_OK;
    });
}

Q_DECL_EXPORT int varcanza_picture_read(VarcanzaPicture* picture, const VarcanzaPictureRequest* request,
                                        VarcanzaPixels* pixels, char* message, std::size_t message_size)
{
    if (picture == nullptr || pixels == nullptr || pixels->struct_size < sizeof(VarcanzaPixels))
        return VARCANZA_PICTURE_BAD_CALL;
    // Requests are checked against the header's size before anything is decoded. RequestedPart
    // refuses a null request, so `request` can be used below.
    const std::optional<QRect> part = RequestedPart(request, picture->size);
    if (!part)
        return VARCANZA_PICTURE_BAD_CALL;
    const int factor = request->factor;
    return Guarded(message, message_size, [&] {
        // Allocated on the heap so that the pixels outlive this call. varcanza_pixels_free deletes
        // it.
        auto decoded = std::make_unique<Decoded>();
        if (auto* heif = std::get_if<std::unique_ptr<HeifReader>>(&picture->reader)) {
            const QImage whole = (*heif)->Decode();
            // A non-empty Error() means the content failed, not memory or a codec.
            if (whole.isNull() && !(*heif)->Error().isEmpty()) {
                Say(message, message_size, (*heif)->Error().constData());
                return VARCANZA_PICTURE_DAMAGED;
            }
            // Pixels that are not what the header promised are not the picture.
            if (whole.isNull() || whole.size() != picture->size)
                return VARCANZA_PICTURE_UNREADABLE;
            decoded->picture = Reduced(whole, *part, factor);
        } else if (auto* png = std::get_if<std::unique_ptr<PngRows>>(&picture->reader)) {
            // PNG keeps alpha unmultiplied, so blocks are averaged by their pixels' opacity.
            decoded->picture = ReducedRows(**png, *part, factor,
                                           (*png)->SeeThrough() ? BoxReduction::Alpha::Straight
                                                                : BoxReduction::Alpha::None);
        } else if (auto* tiff = std::get_if<std::unique_ptr<TiffRows>>(&picture->reader)) {
            // TiffRows hands over colours with alpha already multiplied into them.
            decoded->picture = ReducedRows(**tiff, *part, factor, BoxReduction::Alpha::Premultiplied);
        } else if (auto* webp = std::get_if<std::unique_ptr<WebpReader>>(&picture->reader)) {
            // Integer division drops the incomplete last block, as BoxReduction does. A part 1000
            // wide at factor 3 gives 333.
            decoded->picture = (*webp)->Read(*part, QSize(part->width() / factor, part->height() / factor));
        }
        if (decoded->picture.isNull())
            return VARCANZA_PICTURE_UNREADABLE;
        const QColorSpace colours = decoded->picture.colorSpace();
        // An sRGB picture sends no profile, only the flag. A picture with no valid colour space
        // sends neither.
        const bool srgb = colours.isValid() && colours == QColorSpace(QColorSpace::SRgb);
        if (colours.isValid() && !srgb)
            decoded->icc = colours.iccProfile();
        // Every pointer given out points into `decoded`, which stays alive until
        // varcanza_pixels_free.
        pixels->pixels = decoded->picture.constBits();
        pixels->stride = decoded->picture.bytesPerLine();
        pixels->width = decoded->picture.width();
        pixels->height = decoded->picture.height();
        pixels->format = FormatOf(decoded->picture);
        pixels->icc = decoded->icc.isEmpty() ? nullptr : reinterpret_cast<const uint8_t*>(decoded->icc.constData());
        pixels->icc_size = static_cast<std::size_t>(decoded->icc.size());
        pixels->srgb = srgb ? 1 : 0;
        // From here on, the Decoded belongs to the caller.
        pixels->owner = decoded.release();
        return VARCANZA_PICTURE_OK;
    });
}

Q_DECL_EXPORT void varcanza_pixels_free(VarcanzaPixels* pixels)
{
    if (pixels == nullptr)
        return;
    // Owner is cleared afterwards, so a second call deletes a null pointer and does nothing.
    delete static_cast<Decoded*>(pixels->owner);
    pixels->owner = nullptr;
    pixels->pixels = nullptr;
    pixels->icc = nullptr;
}

// Deleting the handle destroys its reader. A null handle is allowed, since deleting null does
// nothing.
Q_DECL_EXPORT void varcanza_picture_close(VarcanzaPicture* picture) { delete picture; }

} // extern "C"
