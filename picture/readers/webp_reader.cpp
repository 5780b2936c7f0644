/*
 * Decodes still WebP pictures with libwebp. The constructor reads only the file's first bytes to
 * learn its size, whether it has alpha and whether it is animated. Read opens the file again on
 * each call and reads all of it. libwebp then crops to the part and scales to the asked size,
 * writing straight into a QImage's buffer. A demuxer then takes the ICCP chunk as the picture's
 * colour space.
 */
#include "webp_reader.h"

#include <QFile>

#include <webp/decode.h>
#include <webp/demux.h>

namespace varcanza {

namespace {

// Enough of a file for libwebp to find its size and kind.
constexpr qint64 HeaderBytes = 4096;

} // namespace

WebpReader::WebpReader(const QString& path) : path_(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file shorter than this gives what it has. A header cut short makes WebPGetFeatures fail,
    // and Open() stays false.
    const QByteArray head = file.read(HeaderBytes);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<size_t>(head.size()),
                        &features)
            != VP8_STATUS_OK
        || features.has_animation || features.width <= 0 || features.height <= 0)
        return;
    // A valid size_ is set only here, which is what Open() tests.
    size_ = QSize(features.width, features.height);
    seeThrough_ = features.has_alpha != 0;
}

QImage WebpReader::Read(QRect part, QSize size) const
{
    if (!Open() || part.isEmpty() || size.isEmpty())
        return {};
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return {};
    // Cropping is asked for only when the part is not the whole picture, and scaling only when the
    // size differs from the part's.
    config.options.use_cropping = part != QRect(QPoint(0, 0), size_);
    config.options.crop_left = part.left();
    config.options.crop_top = part.top();
    config.options.crop_width = part.width();
    config.options.crop_height = part.height();
    config.options.use_scaling = size != part.size();
    config.options.scaled_width = size.width();
    config.options.scaled_height = size.height();
    // libwebp writes straight into the picture.
    QImage picture(size, seeThrough_ ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (picture.isNull())
        return {};
    // MODE_rgbA writes premultiplied colours, matching the premultiplied format. MODE_RGBA writes
    // alpha as 255 for a picture without it, the fourth byte RGBX8888 needs.
    config.output.colorspace = seeThrough_ ? MODE_rgbA : MODE_RGBA;
    // Being external, the buffer belongs to the QImage. WebPFreeDecBuffer below leaves it alone,
    // and it is called before the status is checked.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.bits();
    config.output.u.RGBA.stride = static_cast<int>(picture.bytesPerLine());
    config.output.u.RGBA.size = static_cast<size_t>(picture.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, static_cast<size_t>(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return {};

    const WebPData whole{bytes, static_cast<size_t>(data.size())};
    // Where demuxing fails, the picture is returned without a colour space.
    if (WebPDemuxer* demuxer = WebPDemux(&whole)) {
        WebPChunkIterator chunk;
        // Chunk number 1 is the first ICCP chunk. Its bytes are copied into the QByteArray, so the
        // iterator can be released at once.
        if (WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk)) {
            picture.setColorSpace(QColorSpace::fromIccProfile(QByteArray(
                reinterpret_cast<const char*>(chunk.chunk.bytes), static_cast<qsizetype>(chunk.chunk.size))));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demuxer);
    }
    return picture;
}

} // namespace varcanza
