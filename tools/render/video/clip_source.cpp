/*
 * Reads a video file's best picture stream with libavformat and libavcodec and converts its frames
 * with libswscale, either to RGBX for the module's C entry points or into a caller's YUV frame.
 * Two frames are held: current_ is the one shown and next_ the one decoded after it. Advance steps
 * them forward while next_ is at least as near the time asked, so rising times decode forward and
 * an earlier time gets current_ again. DecodeNext feeds packets until the decoder hands back a
 * frame, draining it at the file's end. The extern "C" functions wrap a ClipSource in a
 * VarcanzaClip handle and pass their work to Guarded along with the caller's message buffer.
 */
#include "clip_source.h"

#include "av_error.h"
#include "module_entry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace varcanza::render {

// A throwing constructor runs no destructor, so whatever Open allocated before failing is released
// here before rethrowing.
ClipSource::ClipSource(const std::string& path) : path_(path)
{
    try {
        Open();
    } catch (...) {
        Free();
        throw;
    }
}

ClipSource::~ClipSource() { Free(); }

// Every pointer ends null, so Free does no harm on a half-opened clip.
void ClipSource::Free()
{
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    sws_freeContext(yuvScaler_);
    yuvScaler_ = nullptr;
    av_frame_free(&current_);
    av_frame_free(&next_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

void ClipSource::Open()
{
    // This sets libav's log level for the whole process, not just this clip.
    av_log_set_level(AV_LOG_QUIET);
    // "file:" keeps a ':' in the name from naming a protocol.
    const std::string url = "file:" + path_;
    if (int error = avformat_open_input(&format_, url.c_str(), nullptr, nullptr); error < 0)
        throw ClipError(error == AVERROR_INVALIDDATA ? "not a video in a format this program reads" : AvErrorText(error));
    if (int error = avformat_find_stream_info(format_, nullptr); error < 0)
        throw ClipError("cannot read it: " + AvErrorText(error));
    const AVCodec* codec = nullptr;
    // A negative return is an error code; otherwise it is the stream's index and `codec` is its
    // decoder.
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND)
        throw ClipError("it holds no video");
    if (stream_ < 0 || codec == nullptr)
        throw ClipError("its video is in a codec this program does not read");
    // Only whether an audio stream exists is recorded; the sound itself is read elsewhere.
    hasSound_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    AVStream* stream = format_->streams[stream_];
    // Only the clip's pictures are read: the muxer drops the other streams' packets.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    current_ = av_frame_alloc();
    next_ = av_frame_alloc();
    if (decoder_ == nullptr || packet_ == nullptr || current_ == nullptr || next_ == nullptr)
        throw std::bad_alloc();
    if (int error = avcodec_parameters_to_context(decoder_, stream->codecpar); error < 0)
        throw ClipError("cannot read its video: " + AvErrorText(error));
    decoder_->thread_count = 0; // as many as libavcodec finds useful
    if (int error = avcodec_open2(decoder_, codec, nullptr); error < 0)
        throw ClipError("cannot decode its video (" + std::string(codec->name) + "): " + AvErrorText(error));

    // The stream's start time stands in until the first decoded frame gives its own, which then
    // becomes time 0.
    start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The first frame is decoded into next_ and swapped into current_, leaving next_ to be filled
    // by Advance.
    if (!DecodeNext())
        throw ClipError("no picture of it could be decoded");
    std::swap(current_, next_);
    haveNext_ = false;
    if (current_->best_effort_timestamp != AV_NOPTS_VALUE)
        start_ = current_->best_effort_timestamp;

    // Shown in square pixels: an anamorphic clip is widened (or narrowed).
    width_ = current_->width;
    height_ = current_->height;
    // For example, 1440×1080 stored with a 4:3 sample aspect ratio is shown 1920 wide.
    const AVRational aspect = av_guess_sample_aspect_ratio(format_, stream, current_);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        width_ = static_cast<int>(std::max<std::int64_t>(1, av_rescale(width_, aspect.num, aspect.den)));
    // A phone's clip filmed upright is stored on its side, with a display matrix saying so.
    if (const auto* matrix = reinterpret_cast<const std::int32_t*>(
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
        // A value of -90 gives 90, and 1 gives -1 quarter turns, which the modulo arithmetic turns
        // into 270.
        const double degrees = -av_display_rotation_get(matrix); // counter-clockwise there
        if (std::isfinite(degrees))
            rotation_ = ((static_cast<int>(std::lround(degrees / 90.0)) % 4 + 4) % 4) * 90;
    }

    // Its length: the stream's, else the file's.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds_ = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        seconds_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else
        throw ClipError("its length is not known");
}

// A frame without a timestamp takes the last one seen. In a 1/30000 time base, 3003 ticks past
// start_ is 0.1001 s.
double ClipSource::TimeOf(const AVFrame* frame) const
{
    const std::int64_t at
        = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : lastTimestamp_;
    return static_cast<double>(at - start_) * av_q2d(format_->streams[stream_]->time_base);
}

// A failed receive reads another packet; only end-of-stream, or any failure once draining has
// begun, ends the clip.
bool ClipSource::DecodeNext()
{
    while (true) {
        const int received = avcodec_receive_frame(decoder_, next_);
        if (received == 0) {
            if (next_->best_effort_timestamp != AV_NOPTS_VALUE)
                lastTimestamp_ = next_->best_effort_timestamp;
            return true;
        }
        // Any other error is a damaged frame, passed over as players do.
        if (received == AVERROR_EOF || ended_)
            return false;
        const int read = av_read_frame(format_, packet_);
        // A null packet sets the decoder draining, and the loop collects the frames it still
        // holds.
        if (read == AVERROR_EOF) {
            avcodec_send_packet(decoder_, nullptr);
            ended_ = true;
            continue;
        }
        if (read < 0)
            throw ClipError("cannot read it: " + AvErrorText(read));
        // Packets from other streams, should any still arrive, are dropped unsent.
        if (packet_->stream_index == stream_)
            avcodec_send_packet(decoder_, packet_); // a damaged packet is passed over too
        // The packet is unreferenced each turn so packet_ can be reused for the next read.
        av_packet_unref(packet_);
    }
}

// Frames at 0, 0.04 and 0.08 s with 0.05 asked: 0.04 is nearer than 0 and is taken; 0.08 is
// farther than 0.04, so current_ stops at 0.04. On a tie the later frame wins.
void ClipSource::Advance(double seconds)
{
    // On to the next frame while it is at least as near to the time asked.
    while (true) {
        if (!haveNext_) {
            // next_ may still hold the frame swapped out of current_; it is cleared before being
            // decoded into again.
            av_frame_unref(next_);
            haveNext_ = DecodeNext();
            if (!haveNext_)
                break;
        }
        if (TimeOf(next_) - seconds > seconds - TimeOf(current_))
            break;
        // Swapping keeps both frames allocated, so no frame is freed or allocated while playing.
        std::swap(current_, next_);
        haveNext_ = false;
    }
}

bool ClipSource::CodedAsHd() const
{
    const auto format = static_cast<AVPixelFormat>(current_->format);
    // An unstated colour space counts as HD from 720 lines up, the same rule FrameAt uses.
    const bool hd = current_->colorspace == AVCOL_SPC_BT709
        || (current_->colorspace == AVCOL_SPC_UNSPECIFIED && current_->height >= 720);
    return hd && current_->color_range != AVCOL_RANGE_JPEG && format != AV_PIX_FMT_YUVJ420P
        && format != AV_PIX_FMT_YUVJ422P && format != AV_PIX_FMT_YUVJ444P
        && (av_pix_fmt_desc_get(format)->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA)) == 0;
}

void ClipSource::FrameInto(double seconds, AVFrame* target)
{
    Advance(seconds);
    const auto format = static_cast<AVPixelFormat>(current_->format);
    // The cached context is reused while sizes and formats stay the same. No colour details are
    // set here, unlike FrameAt; CodedAsHd tells the caller when that keeps the colours.
    yuvScaler_ = sws_getCachedContext(yuvScaler_, current_->width, current_->height, format, target->width,
                                      target->height, static_cast<AVPixelFormat>(target->format), SWS_BICUBIC,
                                      nullptr, nullptr, nullptr);
    if (yuvScaler_ == nullptr)
        throw ClipError("cannot convert its pictures");
    sws_scale(yuvScaler_, current_->data, current_->linesize, 0, current_->height, target->data, target->linesize);
}

void ClipSource::FrameAt(double seconds, int width, int height, std::uint8_t* pixels, std::ptrdiff_t stride)
{
    Advance(seconds);
    const auto format = static_cast<AVPixelFormat>(current_->format);
    scaler_ = sws_getCachedContext(scaler_, current_->width, current_->height, format, width, height, AV_PIX_FMT_RGB0,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr)
        throw ClipError("cannot convert its pictures from " + std::string(av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "their format"));
    // The colours as the clip says they are coded; unsaid, as HD or SD video usually is.
    int space = current_->colorspace;
    // Unstated colours follow the same 720-line rule as CodedAsHd.
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
        space = current_->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // The YUVJ formats always store full range, whatever color_range says.
    const int fullRange = current_->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
        || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
    const int* coefficients = sws_getCoefficients(space);
    const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
    // The output RGB is full range; brightness is 0, and contrast and saturation are 1<<16, which
    // is 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(scaler_, coefficients, fullRange, rgb, 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* planes[] = {pixels};
    const int strides[] = {static_cast<int>(stride)};
    sws_scale(scaler_, current_->data, current_->linesize, 0, current_->height, planes, strides);
}

} // namespace varcanza::render

// The module's clip entry points (see video_module_api.h): no exception leaves them.

extern "C" {

Q_DECL_EXPORT int varcanza_clip_open(const char* path, VarcanzaClip** clip, VarcanzaClipInfo* info, char* message,
                                     std::size_t message_size)
{
    if (clip == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    *clip = nullptr;
    // struct_size must cover the VarcanzaClipInfo compiled here, so every field written below lies
    // inside the caller's struct.
    if (path == nullptr || info == nullptr || info->struct_size < sizeof(VarcanzaClipInfo)) {
        varcanza::render::Say(message, message_size, "the video module was given settings it does not take");
        return VARCANZA_VIDEO_BAD_CALL;
    }
    return varcanza::render::Guarded(message, message_size, [&] {
        // The ClipSource is built in place by C++17's guaranteed elision, since it can be neither
        // copied nor moved. If it throws, *clip stays null.
        std::unique_ptr<VarcanzaClip> opened(new VarcanzaClip{varcanza::render::ClipSource(path)});
        const varcanza::render::ClipSource& source = opened->source;
        info->width = source.Width();
        info->height = source.Height();
        info->rotation = source.Rotation();
        info->seconds = source.Seconds();
        // The handle is released to the caller only after every info field has been filled.
        info->has_sound = source.HasSound() ? 1 : 0;
        *clip = opened.release();
    });
}

Q_DECL_EXPORT int varcanza_clip_frame(VarcanzaClip* clip, double seconds, std::int32_t width, std::int32_t height,
                                      std::uint8_t* pixels, std::ptrdiff_t stride, char* message,
                                      std::size_t message_size)
{
    // Each row needs 4 bytes a pixel, and NaN or infinite times are refused. These refusals write
    // no message.
    if (clip == nullptr || pixels == nullptr || width < 1 || height < 1 || stride < std::ptrdiff_t{4} * width
        || !std::isfinite(seconds))
        return VARCANZA_VIDEO_BAD_CALL;
    return varcanza::render::Guarded(message, message_size,
                                     [&] { clip->source.FrameAt(seconds, width, height, pixels, stride); });
}

// Deleting the handle closes the file and frees the decoder through ~ClipSource; a null handle
// does nothing.
Q_DECL_EXPORT void varcanza_clip_close(VarcanzaClip* clip) { delete clip; }

} // extern "C"
