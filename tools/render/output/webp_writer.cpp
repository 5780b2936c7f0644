/*
 * Encodes each frame with libwebp into memory and pushes it to a WebPMux as an animation frame at
 * its rectangle's offset. The constructor prepares three configs: the main one, lossy or lossless;
 * a level-0 lossless one for frames that change nothing; and one for the first frame. Each Add
 * picks the config, rectangle, source pixels and blend mode from whether the frame is first,
 * unchanged or see-through. Finish sets the loop count, background and canvas size, assembles the
 * animation and writes it to the file.
 */
#include "webp_writer.h"

#include "render_error.h"

#include <new>

namespace varcanza::render {

namespace {

// Whether every changed pixel of a see-through frame is opaque.
bool AllOpaque(const Frame& frame)
{
    // Takes alpha from the top byte of each 32-bit pixel word and checks only pixels inside the
    // change's parts, not the whole bounds.
    for (const QRect& part : frame.change.parts) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(frame.canvas.constScanLine(y));
            for (int x = part.left(); x <= part.right(); ++x) {
                if ((row[x] >> 24) != 0xFF)
                    return false;
            }
        }
    }
    return true;
}

} // namespace

WebPWriter::WebPWriter(const std::string& path, bool overwrite, QSize size, std::optional<int> quality, AnimationSettings settings)
    : file_(path, overwrite, "--out '" + path + "'"), size_(size), settings_(settings)
{
    mux_ = WebPMuxNew();
    if (mux_ == nullptr || !WebPConfigInit(&config_) || !WebPConfigInit(&unchangedConfig_))
        throw RenderError("cannot start the WebP encoder (a libwebp of another version?)");
    if (quality) {
        config_.lossless = 0;
        config_.quality = static_cast<float>(*quality);
        config_.method = LossyMethod;
    } else {
        WebPConfigLosslessPreset(&config_, LosslessLevel);
    }
    WebPConfigLosslessPreset(&unchangedConfig_, 0);
    firstConfig_ = config_;
    // Only lossless output switches: 1920 x 1080 gives 2,073,600 pixels, so its first frame is
    // made at level 0, while 800 x 600 gives 480,000 and keeps LosslessLevel.
    if (!quality && std::int64_t{size.width()} * size.height() >= LargeFirstFrame)
        WebPConfigLosslessPreset(&firstConfig_, 0);
}

WebPWriter::~WebPWriter() { WebPMuxDelete(mux_); }

void WebPWriter::Add(const Frame& frame)
{
    const bool first = frames_ == 0;
    QRect rect = frame.change.bounds;
    // The first frame is never treated as unchanged, so it is encoded even if its change is empty.
    const bool unchanged = !first && frame.change.Empty();
    if (unchanged)
        rect = QRect(0, 0, 1, 1); // one transparent pixel
    else if (!first)
        rect.setTopLeft(QPoint(rect.left() & ~1, rect.top() & ~1));

    WebPPicture picture;
    WebPMemoryWriter memory;
    if (!WebPPictureInit(&picture))
        throw RenderError("cannot start the WebP encoder (a libwebp of another version?)");
    WebPMemoryWriterInit(&memory);
    // Frees the picture and the encoded bytes on every exit, thrown or not.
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
    // Lossless encoding works on ARGB, lossy on YUV, so the flag follows the config.
    picture.use_argb = config.lossless;
    picture.width = rect.width();
    picture.height = rect.height();
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    bool imported = false;
    // Drawn over the frame before, unchanged pixels transparent; but a pixel
    // that is itself see-through would show the one before: such a frame
    // replaces its rectangle with what it shows.
    const bool blend = !first && (!settings_.transparent || unchanged || AllOpaque(frame));
    if (first && !settings_.transparent) {
        imported = WebPPictureImportRGBX(&picture, frame.canvas.constScanLine(0), static_cast<int>(frame.canvas.bytesPerLine()));
    } else if (!blend) {
        imported = WebPPictureImportRGBA(&picture, frame.canvas.constScanLine(rect.top()) + rect.left() * 4,
                                         static_cast<int>(frame.canvas.bytesPerLine()));
    } else {
        // With blending, the rectangle is first gathered into the reused pixels_ buffer, so its
        // rows are packed rect.width() * 4 bytes apart.
        ChangedPixels(frame, rect, pixels_);
        imported = WebPPictureImportRGBA(&picture, reinterpret_cast<const std::uint8_t*>(pixels_.data()), rect.width() * 4);
    }
    if (!imported)
        throw std::bad_alloc();
    if (!WebPEncode(&config, &picture))
        throw RenderError("the WebP encoder failed on frame " + std::to_string(frames_) + " (libwebp error "
                          + std::to_string(picture.error_code) + ")");

    WebPMuxFrameInfo info{};
    info.bitstream.bytes = memory.mem;
    info.bitstream.size = memory.size;
    info.x_offset = rect.left();
    info.y_offset = rect.top();
    info.duration = frame.durationMs;
    info.id = WEBP_CHUNK_ANMF;
    // Nothing is disposed, so each frame stays under the next one drawn over it.
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
    if (WebPMuxPushFrame(mux_, &info, 1) != WEBP_MUX_OK)
        throw RenderError("the WebP encoder could not add frame " + std::to_string(frames_));
    ++frames_;
}

std::int64_t WebPWriter::Finish()
{
    WebPMuxAnimParams params{};
    params.bgcolor = settings_.transparent ? 0u : 0xFFFFFFFFu;
    params.loop_count = settings_.loops; // the plays in all; 0 for ever
    WebPData data;
    WebPDataInit(&data);
    // Any failing mux step clears whatever was assembled before throwing.
    if (WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK
        || WebPMuxSetCanvasSize(mux_, size_.width(), size_.height()) != WEBP_MUX_OK
        || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK) {
        WebPDataClear(&data);
        throw RenderError("the WebP encoder could not assemble the animation");
    }
    // Frees the assembled bytes after writing, even if Write or Commit throws.
    struct Clear {
        WebPData& data;
        ~Clear() { WebPDataClear(&data); }
    } clear{data};
    file_.Write(data.bytes, data.size);
    return file_.Commit();
}

} // namespace varcanza::render
