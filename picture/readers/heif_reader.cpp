#include "heif_reader.h"

#include "picture_limits.h"

#include <QColorSpace>
#include <QFile>
#include <QThread>

#include <libheif/heif.h>

#include <algorithm>
#include <memory>

namespace varcanza {

HeifReader::HeifReader(const QString& path)
{
    // Once, before any context: libheif registers its decoders there, under
    // its own lock, which a slideshow's second thread may otherwise race.
    [[maybe_unused]] static const heif_error initialised = heif_init(nullptr);
    context_ = heif_context_alloc();
    if (!context_)
        return;
    // libheif's own guard, which refuses the file as it reads the boxes;
    // within it, the loader's limits on the header's size name the size.
    heif_context_set_maximum_image_size_limit(context_, MaxScaledPictureSide);
    // A grid's tiles are decoded side by side, one thread a core.
    heif_context_set_max_decoding_threads(context_, std::max(1, QThread::idealThreadCount()));
    if (const heif_error read = heif_context_read_from_file(context_, QFile::encodeName(path).constData(), nullptr);
        read.code != heif_error_Ok) {
        Failed(read);
        return;
    }
    heif_image_handle* handle = nullptr;
    if (const heif_error primary = heif_context_get_primary_image_handle(context_, &handle);
        primary.code == heif_error_Ok)
        handle_ = handle;
    else
        Failed(primary);
}

void HeifReader::Failed(const heif_error& error)
{
    // Boxes that contradict themselves or the file's length, and coded
    // pixels the codec cannot decode, are a damaged file; a picture larger
    // than libheif's guard, a feature or codec missing here, or no memory
    // are not.
    const bool content = (error.code == heif_error_Invalid_input
                          && error.subcode != heif_suberror_Security_limit_exceeded)
        || error.code == heif_error_Decoder_plugin_error;
    error_ = content && error.message ? QByteArray(error.message) : QByteArray();
    if (content && error_.isEmpty())
        error_ = "the codec could not decode its pixels";
}

HeifReader::~HeifReader()
{
    if (handle_)
        heif_image_handle_release(handle_);
    if (context_)
        heif_context_free(context_);
}

QSize HeifReader::Size() const
{
    if (!handle_)
        return {};
    return {heif_image_handle_get_width(handle_), heif_image_handle_get_height(handle_)};
}

QImage HeifReader::Decode()
{
    if (!handle_)
        return {};
    const std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    options->convert_hdr_to_8bit = 1;
    // A file whose boxes promise more than it holds fails, rather than
    // giving a picture with parts made up.
    options->strict_decoding = 1;
    const bool seeThrough = heif_image_handle_has_alpha_channel(handle_) != 0;
    heif_image* image = nullptr;
    if (const heif_error decoded =
            heif_decode_image(handle_, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
        decoded.code != heif_error_Ok) {
        Failed(decoded);
        return {};
    }
    int stride = 0;
    uchar* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0
        || heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) != 8) {
        heif_image_release(image);
        return {};
    }
    // The picture keeps libheif's pixels, and releases them with itself.
    QImage picture(
        pixels, width, height, stride, seeThrough ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888,
        [](void* decoded) { heif_image_release(static_cast<heif_image*>(decoded)); }, image);

    const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle_);
    if (profile == heif_color_profile_type_rICC || profile == heif_color_profile_type_prof) {
        QByteArray icc(static_cast<qsizetype>(heif_image_handle_get_raw_color_profile_size(handle_)), '\0');
        if (!icc.isEmpty() && heif_image_handle_get_raw_color_profile(handle_, icc.data()).code == heif_error_Ok)
            picture.setColorSpace(QColorSpace::fromIccProfile(icc));
    }
    return picture;
}

} // namespace varcanza
