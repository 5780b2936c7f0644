#include "webp_writer.h"

#include "export_error.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>

namespace varcanza::render {

WebPWriter::WebPWriter(const std::string& path, QSize size, std::optional<int> quality)
    : path_(path), file_(QFile::decodeName(path.c_str())), size_(size),
      previous_(static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()))
{
    if (!file_.open(QIODevice::WriteOnly))
        throw ExportError("cannot write --out '" + path_ + "': " + file_.errorString().toStdString());
    mux_ = WebPMuxNew();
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
}

WebPWriter::~WebPWriter() { WebPMuxDelete(mux_); }

WebPWriter::Rect WebPWriter::Changed(const QImage& canvas) const
{
    const int width = size_.width();
    const int height = size_.height();
    const auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y)); };
    const auto before = [&](int y) { return previous_.data() + static_cast<std::size_t>(y) * width; };
    const auto rowChanged
        = [&](int y) { return std::memcmp(row(y), before(y), static_cast<std::size_t>(width) * 4) != 0; };

    Rect rect{width, 0, 0, height};
    while (rect.top < height && !rowChanged(rect.top))
        ++rect.top;
    if (rect.top == height)
        return {0, 0, 0, 0};
    while (!rowChanged(rect.bottom - 1))
        --rect.bottom;
    for (int y = rect.top; y < rect.bottom; ++y) {
        const std::uint32_t* now = row(y);
        const std::uint32_t* then = before(y);
        int left = 0;
        while (left < rect.left && now[left] == then[left])
            ++left;
        rect.left = left;
        int right = width;
        while (right > rect.right && now[right - 1] == then[right - 1])
            --right;
        rect.right = right;
    }
    return rect;
}

void WebPWriter::Add(const QImage& canvas, int durationMs)
{
    Rect rect{0, 0, size_.width(), size_.height()};
    bool lossless = config_.lossless != 0;
    if (frames_ > 0) {
        rect = Changed(canvas);
        if (rect.right == 0) {
            rect = {0, 0, 1, 1}; // nothing changed: one pixel, exactly as it is
            lossless = true;
        }
        rect.left &= ~1;
        rect.top &= ~1;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::memcpy(previous_.data() + static_cast<std::size_t>(y) * size_.width() + rect.left,
                    canvas.constScanLine(y) + rect.left * 4, static_cast<std::size_t>(rect.right - rect.left) * 4);
    }

    WebPPicture picture;
    WebPMemoryWriter memory;
    if (!WebPPictureInit(&picture))
        throw ExportError("cannot start the WebP encoder (a libwebp of another version?)");
    WebPMemoryWriterInit(&memory);
    struct Release {
        WebPPicture& picture;
        WebPMemoryWriter& memory;
        ~Release()
        {
            WebPPictureFree(&picture);
            WebPMemoryWriterClear(&memory);
        }
    } release{picture, memory};

    picture.use_argb = lossless ? 1 : 0;
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    if (!WebPPictureImportRGBX(&picture, canvas.constScanLine(rect.top) + rect.left * 4,
                               static_cast<int>(canvas.bytesPerLine())))
        throw std::bad_alloc();
    const WebPConfig& config = lossless == (config_.lossless != 0) ? config_ : unchangedConfig_;
    if (!WebPEncode(&config, &picture))
        throw ExportError("the WebP encoder failed on frame " + std::to_string(frames_) + " (libwebp error "
                          + std::to_string(picture.error_code) + ")");

    WebPMuxFrameInfo frame{};
    frame.bitstream.bytes = memory.mem;
    frame.bitstream.size = memory.size;
    frame.x_offset = rect.left;
    frame.y_offset = rect.top;
    frame.duration = durationMs;
    frame.id = WEBP_CHUNK_ANMF;
    frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
    frame.blend_method = WEBP_MUX_NO_BLEND;
    if (WebPMuxPushFrame(mux_, &frame, 1) != WEBP_MUX_OK)
        throw ExportError("the WebP encoder could not add frame " + std::to_string(frames_));
    ++frames_;
}

void WebPWriter::Finish()
{
    WebPMuxAnimParams params{};
    params.bgcolor = 0xFFFFFFFFu;
    params.loop_count = 0; // forever
    WebPData data;
    WebPDataInit(&data);
    if (WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK
        || WebPMuxSetCanvasSize(mux_, size_.width(), size_.height()) != WEBP_MUX_OK
        || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK) {
        WebPDataClear(&data);
        throw ExportError("the WebP encoder could not assemble the animation");
    }
    const qint64 written = file_.write(reinterpret_cast<const char*>(data.bytes), static_cast<qint64>(data.size));
    WebPDataClear(&data);
    if (written < 0 || !file_.commit())
        throw ExportError("cannot write --out '" + path_ + "': " + file_.errorString().toStdString());
}

} // namespace varcanza::render
