/*
 * Reads back what the renderer wrote, one function per container: animated WebP through libwebp's
 * animation decoder (whole frames) or its demuxer (frames as stored), GIF through giflib with the
 * compositing done here, and video and sound through libavformat. Decoded holds whole frames with
 * cumulative end times, and DecodedVideo adds each frame's start in seconds. StreamReader owns the
 * format and codec contexts of one stream and pushes each decoded frame to a callback; DecodeVideo
 * converts those frames to RGB, and DecodeSound resamples them to mono float. A file that cannot
 * be opened or decoded gives an empty result rather than an error.
 */
#pragma once

// The frames (and sound) of the files varcanza-render writes, read back with
// the formats' own libraries: libwebp's demuxer, giflib and libavformat.

#include <QFile>
#include <QImage>
#include <QString>

#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varcanza::testing {

// What a viewer shows: each frame whole (RGBX8888), and when it ends.
struct Decoded {
    int width = 0, height = 0;
    // Stays -1 when no loop count was read, as for a GIF without the NETSCAPE2.0 block or a file
    // that failed to open.
    int loops = -1; // 0: forever
    std::vector<QImage> frames;
    // Each entry is the time, counted from the start, at which that frame stops showing, not the
    // frame's own duration.
    std::vector<std::int64_t> endsMs;
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which make the decoders below fail and return their
    // empty results.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline Decoded DecodeWebP(const QString& path)
{
    Decoded decoded;
    const QByteArray bytes = ReadAll(path);
    // The WebPData only points into `bytes`, so `bytes` must outlive the decoder or demuxer; here
    // both live until the function returns.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA output matches the byte order of QImage::Format_RGBA8888; the alpha is then dropped by
    // converting to RGBX8888.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return decoded;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    decoded.width = static_cast<int>(info.canvas_width);
    decoded.height = static_cast<int>(info.canvas_height);
    decoded.loops = static_cast<int>(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        // `pixels` belongs to the decoder and is overwritten by the next call, so convertToFormat,
        // which builds a new image, must run before the loop goes on.
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp))
            break;
        decoded.frames.push_back(QImage(pixels, decoded.width, decoded.height, QImage::Format_RGBA8888)
                                     .convertToFormat(QImage::Format_RGBX8888));
        // libwebp's timestamp is where this frame ends, so it goes straight into endsMs.
        decoded.endsMs.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

// Each stored frame of an animated WebP as it is in the file: its rectangle,
// with its own transparency.
struct StoredFrame {
    QRect rect;
    QImage pixels; // RGBA8888
};

inline std::vector<StoredFrame> StoredWebPFrames(const QString& path)
{
    std::vector<StoredFrame> stored;
    const QByteArray bytes = ReadAll(path);
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr)
        return stored;
    WebPIterator frame;
    // The demuxer numbers frames from 1; frame 0 would mean the last one.
    if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
        do {
            int width = 0, height = 0;
            // Each fragment is decoded on its own, giving only the frame's rectangle with its own
            // alpha, not drawn over earlier frames.
            std::uint8_t* rgba = WebPDecodeRGBA(frame.fragment.bytes, frame.fragment.size, &width, &height);
            if (rgba == nullptr)
                break;
            stored.push_back({QRect(frame.x_offset, frame.y_offset, frame.width, frame.height),
                              QImage(rgba, width, height, QImage::Format_RGBA8888).copy()});
            WebPFree(rgba);
        } while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demuxer);
    return stored;
}

// A GIF as browsers show it: each frame drawn over the one before, its
// transparent pixels showing what is under them. An opaque animation is drawn
// on black (RGBX8888); a see-through one (`seeThrough`) on nothing
// (RGBA8888), a frame to be disposed to the background being cleared after it.
inline Decoded DecodeGif(const QString& path, bool seeThrough = false)
{
    Decoded decoded;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (gif == nullptr)
        return decoded;
    // DGifSlurp loads every image and its extension blocks; on failure the file is closed and the
    // empty result returned.
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return decoded;
    }
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    // The loop count: giflib keeps the blocks before the first picture with it.
    const auto findLoops = [&](const ExtensionBlock* blocks, int count) {
        // The loop count sits in the sub-block after the NETSCAPE2.0 application block, hence e +
        // 1; bytes 1 and 2 are little-endian, so {1, 5, 0} gives 5.
        for (int e = 0; e + 1 < count; ++e) {
            if (blocks[e].Function == APPLICATION_EXT_FUNC_CODE && blocks[e].ByteCount == 11
                && std::memcmp(blocks[e].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[e + 1].ByteCount == 3)
                decoded.loops = blocks[e + 1].Bytes[1] | blocks[e + 1].Bytes[2] << 8;
        }
    };
    // The file's blocks are searched first and the first image's second, so a match in the image's
    // blocks overwrites one found earlier.
    findLoops(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    if (gif->ImageCount > 0)
        findLoops(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    QImage canvas(decoded.width, decoded.height, seeThrough ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    canvas.fill(seeThrough ? Qt::transparent : Qt::black);
    std::int64_t elapsedCs = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Without a graphics control block the delay stays 0 and no index counts as transparent.
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        // The image's own color map wins over the global one; with neither, every pixel is
        // skipped.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& at = image.ImageDesc;
        for (int y = 0; y < at.Height; ++y) {
            for (int x = 0; x < at.Width; ++x) {
                const int index = image.RasterBits[y * at.Width + x];
                // A skipped pixel keeps what earlier frames drew there, which is how each frame
                // shows through the next.
                if (index == control.TransparentColor || map == nullptr || index >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[index];
                canvas.setPixel(at.Left + x, at.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        }
        // GIF delays are in hundredths of a second and are summed; delays of 10 and 4 give ends of
        // 100 and 140 ms.
        elapsedCs += control.DelayTime;
        decoded.frames.push_back(canvas.copy());
        decoded.endsMs.push_back(elapsedCs * 10);
        // Disposal is applied only when seeThrough is set; on the opaque canvas, and for any other
        // disposal mode, the next frame is drawn over what is there.
        if (seeThrough && control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = 0; y < at.Height; ++y)
                for (int x = 0; x < at.Width; ++x)
                    canvas.setPixelColor(at.Left + x, at.Top + y, Qt::transparent);
        }
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// A file's best stream of one kind, its decoder open, decoded frame by frame.
class StreamReader {
public:
    StreamReader(const QString& path, AVMediaType type)
    {
        if (avformat_open_input(&format_, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            return;
        const AVCodec* codec = nullptr;
        // index_ is -1 when stream info fails; av_find_best_stream returns a negative error when
        // the file has no stream of this type, and otherwise sets `codec` to a decoder for it.
        index_ = avformat_find_stream_info(format_, nullptr) < 0 ? -1 : av_find_best_stream(format_, type, -1, -1, &codec, 0);
        if (index_ < 0)
            return;
        context_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context_, Stream()->codecpar);
        // On failure the context is freed back to null, so Ready() reports false.
        if (avcodec_open2(context_, codec, nullptr) < 0)
            avcodec_free_context(&context_);
    }
    ~StreamReader()
    {
        avcodec_free_context(&context_);
        avformat_close_input(&format_);
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    bool Ready() const { return context_ != nullptr; }
    const AVFormatContext* Format() const { return format_; }
    // Only valid when index_ is not negative, that is after Ready() is true, or in the constructor
    // after its check.
    const AVStream* Stream() const { return format_->streams[index_]; }
    const AVCodecContext* Context() const { return context_; }

    // Calls `take` with each frame of the stream, in order, to its end.
    template <class Take>
    void Decode(Take&& take)
    {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // One packet can yield no frame or several, so every frame the decoder has ready is taken.
        const auto drain = [&] {
            while (avcodec_receive_frame(context_, frame) >= 0) {
                take(*frame);
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format_, packet) >= 0) {
            // Packets of other streams are skipped, and a packet the decoder refuses is dropped
            // without notice.
            if (packet->stream_index == index_ && avcodec_send_packet(context_, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        // The null packet starts draining, releasing frames the decoder still holds, such as
        // reordered ones, after the last packet.
        avcodec_send_packet(context_, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* context_ = nullptr;
    int index_ = -1;
};

// A video's frames in RGB, and when each starts (in endsMs: the next one's start).
struct DecodedVideo : Decoded {
    std::string codec;
    std::string pixelFormat;
    // best_effort_timestamp times the stream's time base: 512 at 1/15360 gives 0.0333 s.
    std::vector<double> startsS;
    int streams = 0; // the file's streams, the sound's too
};

inline DecodedVideo DecodeVideo(const QString& path)
{
    DecodedVideo decoded;
    StreamReader reader(path, AVMEDIA_TYPE_VIDEO);
    if (!reader.Ready())
        return decoded;
    const AVCodecContext* context = reader.Context();
    decoded.streams = static_cast<int>(reader.Format()->nb_streams);
    decoded.codec = context->codec->name;
    // av_get_pix_fmt_name returns null for a format it does not know, which is stored as an empty
    // string.
    decoded.pixelFormat = av_get_pix_fmt_name(context->pix_fmt) ? av_get_pix_fmt_name(context->pix_fmt) : "";
    decoded.width = context->width;
    decoded.height = context->height;
    const AVRational timeBase = reader.Stream()->time_base;
    reader.Decode([&](const AVFrame& frame) {
        QImage rgb(frame.width, frame.height, QImage::Format_RGBX8888);
        // A scaler is made for each frame, so frames differing in size or format each convert with
        // their own settings.
        SwsContext* scaler = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                            frame.width, frame.height, AV_PIX_FMT_RGB0, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr);
        // BT.709 on both sides, limited range in (0) and full range out (1); brightness 0, and
        // contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        // RGB0 is one packed plane whose byte order matches RGBX8888, so sws_scale writes straight
        // into the QImage's buffer.
        std::uint8_t* planes[] = {rgb.bits()};
        const int strides[] = {static_cast<int>(rgb.bytesPerLine())};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
        sws_freeContext(scaler);
        decoded.frames.push_back(rgb);
        decoded.startsS.push_back(static_cast<double>(frame.best_effort_timestamp) * av_q2d(timeBase));
    });
    return decoded;
}

// A file's sound, mixed to one channel at 48 kHz, and how long its stream says it is.
struct DecodedSound {
    static constexpr int Rate = 48000;
    std::vector<float> samples;
    double streamSeconds = 0;
    std::string codec;

    // The root mean square of the samples from `from` to `to` seconds.
    double Level(double from, double to) const
    {
        // Seconds are truncated to sample indices: 0.5 to 1.0 s covers samples 24000 to 47999.
        // Only `to` is clamped to the data; when a is not below b the level is 0.
        const auto a = static_cast<std::size_t>(from * Rate);
        const auto b = std::min(samples.size(), static_cast<std::size_t>(to * Rate));
        double sum = 0;
        for (std::size_t i = a; i < b; ++i)
            sum += double{samples[i]} * samples[i];
        return a < b ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
    }
};

inline DecodedSound DecodeSound(const QString& path)
{
    DecodedSound sound;
    StreamReader reader(path, AVMEDIA_TYPE_AUDIO);
    if (!reader.Ready())
        return sound;
    const AVCodecContext* context = reader.Context();
    // The duration is in the stream's time base and is converted to seconds.
    sound.streamSeconds = static_cast<double>(reader.Stream()->duration) * av_q2d(reader.Stream()->time_base);
    sound.codec = context->codec->name;
    SwrContext* resampler = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout layout = context->ch_layout; // libswresample 4 takes it as non-const
    // Any layout, sample format and rate is converted to one channel of float at
    // DecodedSound::Rate.
    swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, DecodedSound::Rate, &layout,
                        context->sample_fmt, context->sample_rate, 0, nullptr);
    swr_init(resampler);
    reader.Decode([&](const AVFrame& frame) {
        // Room for twice the frame's samples plus 256 per call.
        std::vector<float> out(static_cast<std::size_t>(frame.nb_samples) * 2 + 256);
        // Mono float output is packed, so a single plane pointer is enough.
        auto* planes = reinterpret_cast<std::uint8_t*>(out.data());
        // swr_convert returns the samples it wrote, or a negative error; clamping at 0 keeps a
        // failed call from adding any.
        const int made = swr_convert(resampler, &planes, static_cast<int>(out.size()),
                                     const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        sound.samples.insert(sound.samples.end(), out.begin(), out.begin() + std::max(made, 0));
    });
    swr_free(&resampler);
    return sound;
}

} // namespace varcanza::testing
