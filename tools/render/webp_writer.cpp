/*
 * Builds an animated WebP in memory: each frame is encoded on its own by WebPEncode and pushed
 * into a WebPMux with its offset and duration, and Finish sets the loop count and canvas size,
 * assembles the file and writes and commits it through OutputFile. A frame's settings are chosen
 * per frame: firstConfig_ for the first, unchangedConfig_ for one that changes nothing, config_
 * for the rest.
 */
#include "webp_writer.h"

#include "export_error.h"

#include <new>

namespace varcanza::render {

WebPWriter::WebPWriter(const std::string& path, bool overwrite, QSize size, std::optional<int> quality, Looping looping)
    : file_(path, overwrite, "--out '" + path + "'"), size_(size), looping_(looping)
{
    mux_ = WebPMuxNew();
    // WebPConfigInit fails when the libwebp headers and the library disagree on version.
    if (mux_ == nullptr || !WebPConfigInit(&config_) || !WebPConfigInit(&unchangedConfig_))
        throw ExportError("cannot start the WebP encoder (a libwebp of another version?)");
    if (quality) {
        config_.lossless = 0;
        config_.quality = static_cast<float>(*quality);
        config_.method = LossyMethod;
    } else {
        WebPConfigLosslessPreset(&config_, LosslessLevel);
    }
    WebPConfigLosslessPreset(&unchangedConfig_, 0);
    firstConfig_ = config_;
    // A large first frame is the whole canvas, so when lossless it is encoded at the fastest
    // level, 0.
    if (!quality && std::int64_t{size.width()} * size.height() >= LargeFirstFrame)
        WebPConfigLosslessPreset(&firstConfig_, 0);
}

WebPWriter::~WebPWriter() { WebPMuxDelete(mux_); }

void WebPWriter::Add(const Frame& frame)
{
    const bool first = frames_ == 0;
    QRect rect = frame.change.bounds;
    const bool unchanged = !first && frame.change.Empty();
    if (unchanged)
        rect = QRect(0, 0, 1, 1); // one transparent pixel
    else if (!first)
        rect.setTopLeft(QPoint(rect.left() & ~1, rect.top() & ~1));

    WebPPicture picture;
    WebPMemoryWriter memory;
    if (!WebPPictureInit(&picture))
        throw ExportError("cannot start the WebP encoder (a libwebp of another version?)");
    WebPMemoryWriterInit(&memory);
    // Frees the picture and the encoded bytes on every way out, throws included.
    struct Release {
        WebPPicture& picture;
        WebPMemoryWriter& memory;
        ~Release()
        {
            WebPPictureFree(&picture);
            WebPMemoryWriterClear(&memory);
        }
    } release{picture, memory};

    const WebPConfig& config = unchanged ? unchangedConfig_ : first ? firstConfig_ : config_;
    // Lossless encoding reads ARGB; lossy encoding converts to YUV.
    picture.use_argb = config.lossless;
    picture.width = rect.width();
    picture.height = rect.height();
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    bool imported = false;
    if (first) {
        // The first frame is the whole opaque canvas; later ones are the changed rectangle's
        // pixels, packed by ChangedPixels at four bytes a pixel.
        imported = WebPPictureImportRGBX(&picture, frame.canvas.constScanLine(0), static_cast<int>(frame.canvas.bytesPerLine()));
    } else {
        ChangedPixels(frame, rect, pixels_);
        imported = WebPPictureImportRGBA(&picture, reinterpret_cast<const std::uint8_t*>(pixels_.data()), rect.width() * 4);
    }
    if (!imported)
        throw std::bad_alloc();
    if (!WebPEncode(&config, &picture))
        throw ExportError("the WebP encoder failed on frame " + std::to_string(frames_) + " (libwebp error "
                          + std::to_string(picture.error_code) + ")");

    WebPMuxFrameInfo info{};
    info.bitstream.bytes = memory.mem;
    info.bitstream.size = memory.size;
    info.x_offset = rect.left();
    info.y_offset = rect.top();
    info.duration = frame.durationMs;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    // The first frame replaces the background; later frames blend over the kept previous frame, so
    // their transparent pixels leave it showing.
    info.blend_method = first ? WEBP_MUX_NO_BLEND : WEBP_MUX_BLEND;
    if (WebPMuxPushFrame(mux_, &info, 1) != WEBP_MUX_OK)
        throw ExportError("the WebP encoder could not add frame " + std::to_string(frames_));
    ++frames_;
}

std::int64_t WebPWriter::Finish()
{
    WebPMuxAnimParams params{};
    // Opaque white.
    params.bgcolor = 0xFFFFFFFFu;
    params.loop_count = looping_.loops; // the plays in all; 0 for ever
    WebPData data;
    WebPDataInit(&data);
    if (WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK
        || WebPMuxSetCanvasSize(mux_, size_.width(), size_.height()) != WEBP_MUX_OK
        || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK) {
        WebPDataClear(&data);
        throw ExportError("the WebP encoder could not assemble the animation");
    }
    // Frees the assembled file after writing, even if Write throws.
    struct Clear {
        WebPData& data;
        ~Clear() { WebPDataClear(&data); }
    } clear{data};
    file_.Write(data.bytes, data.size);
    return file_.Commit();
}

} // namespace varcanza::render
