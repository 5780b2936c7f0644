/*
 * Encodes canvases into an MP4 or WebM through libavcodec, libswscale and libavformat, writing
 * into OutputFile's temporary file. The constructor builds the whole chain in order: encoder,
 * muxer, one stream, a reusable frame, an RGB-to-yuv420p converter, then opens the file and writes
 * the header. Add converts each canvas and hands it to Encode, which drains the encoder's packets
 * into the muxer. Finish flushes, writes the trailer, closes the file and commits it, once, after
 * the last Add. Every libav failure goes through Fail, which never returns.
 */
#include "video_writer.h"

#include "export_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QtGlobal>

#include <algorithm>
#include <new>

namespace varcanza::render {

namespace {

std::string AvError(int error)
{
    // Zero-filled, so the text is terminated even where av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

} // namespace

VideoWriter::VideoWriter(const std::string& path, bool overwrite, Kind kind, QSize canvas, int fps)
    : file_(path, overwrite, "--out '" + path + "'"), size_(VideoSize(canvas)),
      encoderName_(kind == Kind::Mp4 ? "libx264" : "libvpx-vp9")
{
    // This level is process-wide: from here on libav prints only errors, for every user of the
    // libraries.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName_);
    if (encoder == nullptr)
        throw ExportError(std::string("cannot write ") + (kind == Kind::Mp4 ? "MP4" : "WebM") + ": this libavcodec has no "
                          + encoderName_ + " encoder");
    const char* container = kind == Kind::Mp4 ? "mp4" : "webm";
    // libavformat writes the temporary file by name ("file:" keeps a ':' in it from naming a protocol).
    const std::string url = "file:" + file_.TemporaryPath();
    if (int error = avformat_alloc_output_context2(&format_, nullptr, container, url.c_str()); error < 0)
        Fail("cannot start the muxer", error);
    codec_ = avcodec_alloc_context3(encoder);
    packet_ = av_packet_alloc();
    picture_ = av_frame_alloc();
    // A null from any of these allocations is reported as running out of memory.
    if (codec_ == nullptr || packet_ == nullptr || picture_ == nullptr)
        throw std::bad_alloc();

    codec_->width = size_.width();
    codec_->height = size_.height();
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of 1/fps, a frame's pts is its index; gop_size puts a keyframe every 10
    // seconds, e.g. every 300 frames at 30 fps.
    codec_->time_base = AVRational{1, fps};
    codec_->framerate = AVRational{fps, 1};
    codec_->gop_size = 10 * fps;
    // Tagged as what the conversion below makes: BT.709, limited range.
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->color_range = AVCOL_RANGE_MPEG;
    // Containers that ask for it get the codec's headers once, in the file's header, rather than
    // before each keyframe.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    if (kind == Kind::Mp4) {
        av_dict_set(&settings, "preset", H264Preset, 0);
        av_dict_set_int(&settings, "crf", H264Crf, 0);
    } else {
        av_dict_set_int(&settings, "crf", Vp9Crf, 0);
        // A target bitrate of 0 alongside crf puts libvpx-vp9 in constant-quality mode.
        av_dict_set(&settings, "b", "0", 0);
        av_dict_set_int(&settings, "cpu-used", Vp9Speed, 0);
        av_dict_set(&settings, "row-mt", "1", 0);
        av_dict_set(&settings, "deadline", "good", 0);
    }
    const int opened = avcodec_open2(codec_, encoder, &settings);
    // Frees whatever options the encoder did not take.
    av_dict_free(&settings);
    if (opened < 0)
        Fail(std::string("cannot start the ") + encoderName_ + " encoder", opened);

    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr)
        throw std::bad_alloc();
    // avformat_write_header may still change the stream's time base, which is why Encode rescales
    // each packet.
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    if (int error = avcodec_parameters_from_context(stream_->codecpar, codec_); error < 0)
        Fail("cannot start the muxer", error);

    picture_->format = codec_->pix_fmt;
    picture_->width = codec_->width;
    picture_->height = codec_->height;
    if (int error = av_frame_get_buffer(picture_, 0); error < 0)
        Fail("cannot start the encoder", error);
    // Input and output are the same size, so only the pixel format changes; because the rows are
    // read at size_, an odd canvas's last column and row are left out.
    scaler_ = sws_getContext(size_.width(), size_.height(), AV_PIX_FMT_RGB0, size_.width(), size_.height(),
                             AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                             nullptr);
    if (scaler_ == nullptr)
        throw ExportError("cannot start the colour conversion to yuv420p");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The source is full range and the destination limited; brightness 0, and contrast and
    // saturation 1<<16, which is 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    if (int error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE); error < 0)
        Fail("", error);
    AVDictionary* muxing = nullptr;
    if (kind == Kind::Mp4)
        av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format_, &muxing);
    av_dict_free(&muxing);
    if (written < 0)
        Fail("", written);
    headerWritten_ = true;
}

VideoWriter::~VideoWriter()
{
    sws_freeContext(scaler_);
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    // After Finish, avio_closep has already nulled pb, so this close does nothing; otherwise it
    // closes the unfinished temporary file.
    if (format_ != nullptr) {
        avio_closep(&format_->pb);
        avformat_free_context(format_);
    }
}

void VideoWriter::Fail(const std::string& what, int error) const
{
    file_.Fail(what.empty() ? AvError(error) : what + ": " + AvError(error));
}

void VideoWriter::Add(const Frame& frame)
{
    // The encoder may still hold a reference to the last frame's buffers; if it does, this gives
    // picture_ buffers of its own before they are overwritten.
    if (int error = av_frame_make_writable(picture_); error < 0)
        Fail("cannot encode", error);
    const std::uint8_t* source[] = {frame.canvas.constScanLine(0)};
    const int stride[] = {static_cast<int>(frame.canvas.bytesPerLine())};
    sws_scale(scaler_, source, stride, 0, size_.height(), picture_->data, picture_->linesize);
    // Frame k gets pts k, which is k / fps seconds.
    picture_->pts = frames_++;
    Encode(picture_);
}

void VideoWriter::Encode(AVFrame* frame)
{
    if (int error = avcodec_send_frame(codec_, frame); error < 0)
        Fail(std::string("the ") + encoderName_ + " encoder failed", error);
    // One frame sent can yield no packet or several: EAGAIN means the encoder wants more input,
    // and EOF means it is fully drained after a flush.
    while (true) {
        const int received = avcodec_receive_packet(codec_, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0)
            Fail(std::string("the ") + encoderName_ + " encoder failed", received);
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int written = av_interleaved_write_frame(format_, packet_);
        if (written < 0)
            Fail("", written);
        // A write can fail inside the I/O context without the muxer reporting it, so the context's
        // error is checked too.
        if (format_->pb->error < 0)
            Fail("", format_->pb->error);
    }
}

std::int64_t VideoWriter::Finish()
{
    // A null frame flushes the frames the encoder still holds back; with faststart, the trailer
    // moves the MP4's index to the front.
    Encode(nullptr);
    if (int error = av_write_trailer(format_); error < 0)
        Fail("", error);
    if (format_->pb->error < 0)
        Fail("", format_->pb->error);
    // Closed before Commit so that every byte has been written when OutputFile takes the file.
    if (int error = avio_closep(&format_->pb); error < 0)
        Fail("", error);
    return file_.Commit();
}

} // namespace varcanza::render

// The module's one entry point: a writer, or the ExportError that says why not.
extern "C" Q_DECL_EXPORT varcanza::render::FrameWriter* varcanza_open_video_writer(
    const std::string& path, bool overwrite, varcanza::render::VideoKind kind, QSize canvas, int fps)
{
    // Ownership passes to OpenVideoWriter's unique_ptr; constructor exceptions reach it across the
    // module boundary.
    return new varcanza::render::VideoWriter(path, overwrite, kind, canvas, fps);
}
