/*
 * Encodes a show into an MP4 (x264 and AAC) or a WebM (VP9 and Opus), written to a file or to
 * standard output, and exposes this through C entry points. VideoWriter's constructor prepares the
 * sound first, then makes the muxer, opens the video, sound and subtitle streams in that order,
 * opens the output and writes its header and every subtitle. Each Add, AddClip or Repeat encodes
 * one picture and then the sound up to that picture's end, so the muxer interleaves as frames
 * come. Finish flushes both encoders, writes the trailer and commits the file. The extern "C"
 * functions check their arguments and run the writer inside Guarded, so no exception crosses into
 * the caller.
 */
#include "video_writer.h"

#include "av_error.h"
#include "beat_tracker.h"
#include "loudness.h"
#include "module_entry.h"

#include "render_error.h"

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace varcanza::render {

namespace {

// A path of "-" means standard output.
bool ToStandardOutput(const char* path) { return std::string_view(path) == "-"; }

constexpr double MaxSoundSeconds = 86'400.0;

// Refuses NaN, infinities, negatives and anything over MaxSoundSeconds.
bool Seconds(double value) { return std::isfinite(value) && value >= 0 && value <= MaxSoundSeconds; }

// x264's presets, fastest first, and the libvpx speed each is taken as.
constexpr std::pair<std::string_view, int> PresetSpeeds[]{
    {"ultrafast", 5}, {"superfast", 5}, {"veryfast", 5}, {"faster", 5}, {"fast", 4},
    {"medium", 3},    {"slow", 2},      {"slower", 1},   {"veryslow", 0}, {"placebo", 0}};

} // namespace

// An unknown name gives -1, which varcanza_video_open refuses before any writer is made. For
// example, "medium" gives 3.
int VideoWriter::Vp9SpeedOf(const char* preset)
{
    for (const auto& [name, speed] : PresetSpeeds) {
        if (name == preset)
            return speed;
    }
    return -1;
}

// The struct_size test refuses a struct smaller than the one this module reads. Every path must be
// non-null. Loudness and true peak are checked and taken only when normalising; otherwise the plan
// keeps its defaults.
SoundPlan PlanOf(const VarcanzaSound* sound)
{
    if (sound == nullptr || sound->struct_size < sizeof(VarcanzaSound) || sound->paths == nullptr || sound->count < 1
        || !Seconds(sound->start) || !Seconds(sound->fade_in) || !Seconds(sound->fade_out)
        || !Seconds(sound->crossfade))
        throw std::invalid_argument("the video module was given sound settings it does not take");
    SoundPlan plan;
    for (std::int32_t i = 0; i < sound->count; ++i) {
        if (sound->paths[i] == nullptr)
            throw std::invalid_argument("the video module was given sound settings it does not take");
        plan.tracks.emplace_back(sound->paths[i]);
    }
    plan.loop = sound->loop != 0;
    plan.start = sound->start;
    plan.fadeIn = sound->fade_in;
    plan.fadeOut = sound->fade_out;
    plan.crossfade = sound->crossfade;
    plan.normalise = sound->normalise != 0;
    if (plan.normalise) {
        // Both are levels at or under 0 (LUFS and dBTP); a positive or non-finite value refuses
        // the whole sound.
        if (!std::isfinite(sound->loudness) || sound->loudness > 0 || !std::isfinite(sound->true_peak)
            || sound->true_peak > 0)
            throw std::invalid_argument("the video module was given sound settings it does not take");
        plan.loudness = sound->loudness;
        plan.truePeak = sound->true_peak;
    }
    return plan;
}

void AvFree::operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }

// The output's I/O is closed before the context that points to it is freed.
void AvFree::operator()(AVFormatContext* format) const
{
    avio_closep(&format->pb);
    avformat_free_context(format);
}

void AvFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void AvFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void AvFree::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

// Width and height are rounded down to even and kept at least 2, as 4:2:0 chroma needs: 1921
// becomes 1920 and 1 becomes 2.
VideoWriter::VideoWriter(const VarcanzaVideoSettings& settings)
    : width_(std::max(2, settings.width & ~1)), height_(std::max(2, settings.height & ~1)),
      fpsNum_(settings.fps_num), fpsDen_(settings.fps_den), alpha_((settings.flags & VARCANZA_VIDEO_ALPHA) != 0)
{
    // Only libav's errors reach the log, not its warnings.
    av_log_set_level(AV_LOG_ERROR);
    const bool mp4 = settings.container == VARCANZA_VIDEO_MP4;
    // crf 0 in an MP4 is taken as lossless: RGB through libx264rgb instead of converting to YUV.
    rgb_ = mp4 && settings.crf == 0;
    encoderName_ = rgb_ ? "libx264rgb" : mp4 ? "libx264" : "libvpx-vp9";
    if (ToStandardOutput(settings.path)) {
        what_ = "to standard output";
#ifndef _WIN32
        // Encoded bytes on a terminal are refused before any file or encoder is made.
        if (::isatty(STDOUT_FILENO))
            throw RenderError("will not write a video to a terminal: send standard output to a file or a pipe");
#endif
    } else {
        what_ = std::string("--out '") + settings.path + "'";
        // The muxer writes to the file's temporary path; Finish commits it.
        file_.emplace(settings.path, (settings.flags & VARCANZA_VIDEO_OVERWRITE) != 0, what_);
    }
    // The sound file first: a bad one is refused before any encoding starts.
    const bool clipSounds = settings.clip_sound_count > 0 && settings.clip_sounds != nullptr;
    const bool voices = settings.voice_count > 0 && settings.voices != nullptr;
    // Any sound at all needs the container's sound encoder, so a missing one is told before the
    // music is decoded.
    if (settings.sound != nullptr || clipSounds || voices) {
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const AVCodec* encoder = avcodec_find_encoder_by_name(mp4 ? "aac" : "libopus");
        if (encoder == nullptr)
            throw RenderError(std::string("cannot write sound in ") + (mp4 ? "MP4" : "WebM") + ": this libavcodec has no "
                              + (mp4 ? "AAC" : "Opus") + " encoder");
        if (clipSounds)
            clipSounds_ = std::make_unique<ClipSoundMix>(settings.clip_sounds, settings.clip_sound_count, fpsNum_,
                                                         fpsDen_, AudioRate,
                                                         mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT, stereo);
        // The sound lasts as long as the pictures: frames / fps seconds, to a sample.
        const std::int64_t scaled = settings.frames * fpsDen_ * AudioRate;
        // (2a + b) / 2b is a / b rounded half up: a = 7, b = 2 gives 16 / 4 = 4. So the sound's
        // length is frames × fpsDen / fpsNum seconds, to the nearest sample.
        audioSamples_ = (2 * scaled + fpsNum_) / (2 * std::int64_t{fpsNum_});
        // The music and the voices, brought to the show's loudness if it asks (each song and voice
        // matched, and the whole mix measured once).
        if (settings.sound != nullptr || voices) {
            // Without a sound plan the voices alone are mixed, over silence.
            const std::optional<SoundPlan> plan
                = settings.sound != nullptr ? std::optional<SoundPlan>(PlanOf(settings.sound)) : std::nullopt;
            mix_ = ShowMix::Made(plan ? &*plan : nullptr, voices ? settings.voices : nullptr,
                                 voices ? settings.voice_count : 0, settings.duck_db, AudioRate, audioSamples_);
        }
    }
    // "file:" keeps a ':' in the name from naming a protocol.
    const std::string url = file_ ? "file:" + file_->TemporaryPath() : "pipe:1";
    AVFormatContext* format = nullptr;
    if (int error = avformat_alloc_output_context2(&format, nullptr, mp4 ? "mp4" : "webm", url.c_str()); error < 0)
        Fail("cannot start the muxer", error);
    // Owned from here, so a later throw frees the muxer and closes its output.
    format_.reset(format);
    // Streams are added video first, then sound, then subtitles, all before the output is opened
    // and the header written; the muxer takes its stream indexes from this order.
    OpenVideo(settings);
    if (mix_ || clipSounds_)
        OpenAudio(mp4);
    if (settings.subtitle_count > 0 && settings.subtitles != nullptr)
        subtitles_ = std::make_unique<SubtitleTrack>(format_.get(), mp4, settings.subtitles, settings.subtitle_count, what_);
    // An empty cause makes the message libav's error text alone.
    if (int error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE); error < 0)
        Fail("", error);
    // The metadata the program asks for (a show's fingerprint and part).
    for (std::int32_t i = 0; settings.tags != nullptr && i < settings.tag_count; ++i)
        av_dict_set(&format_->metadata, settings.tags[2 * i], settings.tags[2 * i + 1], 0);
    // Writes the header and then, if there are any, every subtitle.
    OpenOutput(mp4);
}

void VideoWriter::OpenVideo(const VarcanzaVideoSettings& settings)
{
    const bool mp4 = settings.container == VARCANZA_VIDEO_MP4;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName_);
    if (encoder == nullptr)
        throw RenderError(std::string("cannot write ") + (mp4 ? "MP4" : "WebM") + ": this libavcodec has no "
                          + encoderName_ + " encoder");
    codec_.reset(avcodec_alloc_context3(encoder));
    packet_.reset(av_packet_alloc());
    picture_.reset(av_frame_alloc());
    if (codec_ == nullptr || packet_ == nullptr || picture_ == nullptr)
        throw std::bad_alloc();

    codec_->width = width_;
    codec_->height = height_;
    // RGB for the lossless x264, with alpha for a transparent WebM, and 4:2:0 otherwise.
    codec_->pix_fmt = rgb_ ? AV_PIX_FMT_RGB24 : alpha_ ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    // One tick a frame, so a picture's pts is its frame number.
    codec_->time_base = AVRational{fpsDen_, fpsNum_};
    codec_->framerate = AVRational{fpsNum_, fpsDen_};
    // A key frame every ten seconds or so.
    codec_->gop_size = std::max(1, static_cast<int>(10LL * fpsNum_ / fpsDen_));
    // Tagged as what the conversion below makes: BT.709, limited range.
    codec_->colorspace = rgb_ ? AVCOL_SPC_RGB : AVCOL_SPC_BT709;
    // The RGB output keeps BT.709 primaries and transfer, but full range and an RGB matrix.
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_BT709;
    codec_->color_range = rgb_ ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // Asked for: a constant rate factor (crf 0 as a constant quantiser of 0,
    // lossless) and a preset, taken by VP9 as a speed.
    const char* preset = settings.preset != nullptr ? settings.preset : H264Preset;
    // The preset is passed to x264 as it is named; VP9 takes it through Vp9SpeedOf.
    if (mp4) {
        av_dict_set(&options, "preset", preset, 0);
        if (rgb_)
            av_dict_set_int(&options, "qp", 0, 0);
        else
            av_dict_set_int(&options, "crf", settings.crf >= 0 ? settings.crf : H264Crf, 0);
        // Memory: x264 holds each frame of its look-ahead at full size and
        // halved (about 7 MB at 1080p; 40 frames at this preset), and more
        // frames with each frame thread (1.5 a core by default). 20 frames
        // of look-ahead and at most 4 threads keep a 1080p show under 400 MB
        // on any machine; a lower qcomp (0.6 by default) makes the macroblock
        // tree's shorter look-ahead give the frames that a picture's hold
        // refers to as many bits as the longer one did: the same size and
        // SSIM within 0.001 on a show of photos (bench/measure_show_memory.py).
        av_dict_set_int(&options, "rc-lookahead", 20, 0);
        av_dict_set(&options, "x264-params", "qcomp=0.4", 0);
        // hardware_concurrency gives 0 when it cannot tell; the clamp then makes it 1.
        codec_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    } else {
        // A rate factor with a bit rate of 0 asks libvpx for constant quality.
        av_dict_set_int(&options, "crf", settings.crf >= 0 ? settings.crf : Vp9Crf, 0);
        av_dict_set(&options, "b", "0", 0);
        // A named preset goes through the table; with none, the module's own VP9 speed is used.
        av_dict_set_int(&options, "cpu-used", settings.preset != nullptr ? Vp9SpeedOf(preset) : Vp9Speed, 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "deadline", "good", 0);
    }
    // The options are freed whether or not the encoder opened.
    const int opened = avcodec_open2(codec_.get(), encoder, &options);
    av_dict_free(&options);
    if (opened < 0)
        Fail(std::string("cannot start the ") + encoderName_ + " encoder", opened);

    // The video stream, owned by the format; its time base may be changed when the header is
    // written, so Encode rescales every packet.
    stream_ = avformat_new_stream(format_.get(), nullptr);
    if (stream_ == nullptr)
        throw std::bad_alloc();
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    if (int error = avcodec_parameters_from_context(stream_->codecpar, codec_.get()); error < 0)
        Fail("cannot start the muxer", error);

    // One picture buffer, reused for every frame; Add and AddClip make it writable first in case
    // the encoder still holds it.
    picture_->format = codec_->pix_fmt;
    picture_->width = codec_->width;
    picture_->height = codec_->height;
    if (int error = av_frame_get_buffer(picture_.get(), 0); error < 0)
        Fail("cannot start the encoder", error);
    // The input is 4 bytes a pixel, RGBA when keeping transparency and RGB with an unused byte
    // otherwise. Full horizontal chroma interpolation and accurate rounding are traded for speed.
    scaler_.reset(sws_getContext(width_, height_, alpha_ ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB0, width_, height_,
                                 codec_->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                 nullptr));
    if (scaler_ == nullptr)
        throw RenderError("cannot start the colour conversion to yuv420p");
    // Full-range input to limited-range BT.709 output, with brightness 0 and contrast and
    // saturation at 1.0 in swscale's 16.16 fixed point. The RGB output needs no matrix.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (!rgb_)
        sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

// The constructor has already found this encoder. AAC takes planar samples and Opus interleaved
// ones; a time base of one sample makes a frame's pts its first sample.
void VideoWriter::OpenAudio(bool mp4)
{
    const AVCodec* encoder = avcodec_find_encoder_by_name(mp4 ? "aac" : "libopus");
    audioCodec_.reset(avcodec_alloc_context3(encoder));
    sound_.reset(av_frame_alloc());
    if (audioCodec_ == nullptr || sound_ == nullptr)
        throw std::bad_alloc();
    audioCodec_->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
    audioCodec_->sample_rate = AudioRate;
    audioCodec_->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    audioCodec_->bit_rate = mp4 ? AacBitRate : OpusBitRate;
    audioCodec_->time_base = AVRational{1, AudioRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        audioCodec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int error = avcodec_open2(audioCodec_.get(), encoder, nullptr); error < 0)
        Fail(std::string("cannot start the ") + encoder->name + " encoder for the sound", error);
    audioStream_ = avformat_new_stream(format_.get(), nullptr);
    if (audioStream_ == nullptr)
        throw std::bad_alloc();
    audioStream_->time_base = audioCodec_->time_base;
    if (int error = avcodec_parameters_from_context(audioStream_->codecpar, audioCodec_.get()); error < 0)
        Fail("cannot start the muxer", error);
}

// A file can be rewritten to move the MP4 index to its front; a pipe cannot seek, so its MP4 is
// fragmented, with an empty index up front.
void VideoWriter::OpenOutput(bool mp4)
{
    AVDictionary* muxing = nullptr;
    if (mp4)
        av_dict_set(&muxing, "movflags", file_ ? "+faststart" : "+frag_keyframe+empty_moov+default_base_moof", 0);
    // An MP4 keeps keys of its own only in its metadata box.
    if (mp4 && format_->metadata != nullptr)
        av_dict_set(&muxing, "movflags", "+use_metadata_tags", AV_DICT_APPEND);
    const int written = avformat_write_header(format_.get(), &muxing);
    av_dict_free(&muxing);
    if (written < 0)
        Fail("", written);
    // The subtitles follow the header directly; the muxer holds them until the pictures and sound
    // reach their times.
    if (subtitles_)
        subtitles_->WriteAll(packet_.get());
}

VideoWriter::~VideoWriter() = default;

// With an empty `what`, the message is libav's error text alone.
void VideoWriter::Fail(const std::string& what, int error) const
{
    Fail(what.empty() ? AvErrorText(error) : what + ": " + AvErrorText(error));
}

void VideoWriter::Fail(const std::string& cause) const { throw RenderError("cannot write " + what_ + ": " + cause); }

// The caller's picture must be width × height pixels of 4 bytes each, rows `stride` bytes apart;
// it is converted whole and encoded as the next frame.
void VideoWriter::Add(const std::uint8_t* pixels, std::ptrdiff_t stride)
{
    if (int error = av_frame_make_writable(picture_.get()); error < 0)
        Fail("cannot encode", error);
    const std::uint8_t* source[] = {pixels};
    const int strides[] = {static_cast<int>(stride)};
    sws_scale(scaler_.get(), source, strides, 0, height_, picture_->data, picture_->linesize);
    EncodePicture();
}

void VideoWriter::AddClip(ClipSource& clip, double seconds)
{
    // When the output is plain 4:2:0 and CodedAsHd says so, the clip writes its frame straight
    // into the encoder's picture, with no RGB step.
    if (!alpha_ && !rgb_ && clip.CodedAsHd()) {
        if (int error = av_frame_make_writable(picture_.get()); error < 0)
            Fail("cannot encode", error);
        clip.FrameInto(seconds, picture_.get());
        EncodePicture();
        return;
    }
    // Otherwise the clip is drawn as RGBA into clipRgb_, kept between calls so it is not made anew
    // every frame, and converted like any picture.
    const std::ptrdiff_t stride = std::ptrdiff_t{4} * width_;
    clipRgb_.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height_));
    clip.FrameAt(seconds, width_, height_, clipRgb_.data(), stride);
    Add(clipRgb_.data(), stride);
}

// Encodes the last picture again as the next frame; there must be one.
void VideoWriter::Repeat()
{
    if (frames_ == 0)
        throw std::logic_error("no frame to repeat");
    EncodePicture();
}

void VideoWriter::EncodePicture()
{
    // Frame n is stamped n, one tick of the time base.
    picture_->pts = frames_++;
    Encode(codec_.get(), stream_, picture_.get());
    // Sound up to the end of frame n is n × fpsDen × AudioRate / fpsNum samples, rounded down.
    // AddAudioUntil caps it at the sound's length, and Finish writes whatever is left.
    if (audioCodec_) {
        // The sound up to the end of this frame, so that the muxer interleaves as it goes.
        AddAudioUntil(frames_ * fpsDen_ * AudioRate / fpsNum_);
    }
}

// Writes sound from audioWritten_ up to `until`, one encoder frame at a time. A remainder shorter
// than a frame waits for a later call, unless `until` is the sound's end. For example, with
// 1024-sample frames, nothing written and until 1500, one frame is written and 476 samples wait.
void VideoWriter::AddAudioUntil(std::int64_t until)
{
    until = std::min(until, audioSamples_);
    // An encoder that takes any frame size is given 1024 samples.
    const int frameSize = audioCodec_->frame_size > 0 ? audioCodec_->frame_size : 1024;
    const bool planar = av_sample_fmt_is_planar(audioCodec_->sample_fmt) != 0;
    const int channels = audioCodec_->ch_layout.nb_channels;
    // A whole encoder frame at a time; the last may be short.
    while (audioWritten_ < until && (until - audioWritten_ >= frameSize || until == audioSamples_)) {
        const int count = static_cast<int>(std::min<std::int64_t>(frameSize, audioSamples_ - audioWritten_));
        // Each frame gets a fresh buffer, since the encoder may still hold a reference to the last
        // one.
        av_frame_unref(sound_.get());
        sound_->format = audioCodec_->sample_fmt;
        sound_->sample_rate = AudioRate;
        sound_->nb_samples = count;
        if (int error = av_channel_layout_copy(&sound_->ch_layout, &audioCodec_->ch_layout); error < 0)
            throw std::bad_alloc();
        if (int error = av_frame_get_buffer(sound_.get(), 0); error < 0)
            Fail("cannot encode the sound", error);
        // The music (or silence) and the voices over it, planar: in the
        // frame itself, or first apart for an interleaved encoder (Opus).
        std::vector<float*> planes;
        if (planar) {
            for (int c = 0; c < channels; ++c)
                planes.push_back(reinterpret_cast<float*>(sound_->extended_data[c]));
        } else {
            // Opus takes interleaved samples, so the mix is made planar in mixed_ first and
            // interleaved below.
            mixed_.resize(static_cast<std::size_t>(channels));
            for (std::vector<float>& channel : mixed_) {
                channel.resize(static_cast<std::size_t>(count));
                planes.push_back(channel.data());
            }
        }
        if (mix_) {
            // ShowMix gives silence past the sound's end, so a frame is always filled.
            mix_->Read(planes.data(), count);
        } else {
            for (float* plane : planes)
                std::fill(plane, plane + count, 0.0f);
        }
        if (!planar) {
            // Left, right, left, right: channel c of sample i lands at i × channels + c.
            float* samples = reinterpret_cast<float*>(sound_->extended_data[0]);
            for (int i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c)
                    samples[i * channels + c] = mixed_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
            }
        }
        // A clip's sound under the music (already faded as the show is), while the clip plays.
        if (clipSounds_)
            clipSounds_->AddInto(sound_->extended_data, audioWritten_, count);
        // The pts is the frame's first sample, in the one-sample time base.
        sound_->pts = audioWritten_;
        audioWritten_ += count;
        Encode(audioCodec_.get(), audioStream_, sound_.get());
    }
}

// A null frame flushes the encoder. Every packet it has ready is drained, moved to the stream's
// time base and handed to the interleaving muxer, until it needs more input or has ended.
void VideoWriter::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    // The encoder's name, for the message.
    const std::string encoder = codec->codec != nullptr ? codec->codec->name : "the";
    if (int error = avcodec_send_frame(codec, frame); error < 0)
        Fail("the " + encoder + " encoder failed", error);
    while (true) {
        const int received = avcodec_receive_packet(codec, packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        if (received < 0)
            Fail("the " + encoder + " encoder failed", received);
        av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        const int written = av_interleaved_write_frame(format_.get(), packet_.get());
        if (written < 0)
            Fail("", written);
        // A write error the muxer did not report is still caught from the I/O context.
        if (format_->pb->error < 0)
            Fail("", format_->pb->error);
    }
}

// Flushes the video first, then writes the sound's last frames and flushes the sound encoder. Only
// then is the trailer written. The byte count is read before the output is closed; for a file,
// Commit's result is given instead.
std::int64_t VideoWriter::Finish()
{
    Encode(codec_.get(), stream_, nullptr);
    if (audioCodec_) {
        AddAudioUntil(audioSamples_);
        Encode(audioCodec_.get(), audioStream_, nullptr);
    }
    if (int error = av_write_trailer(format_.get()); error < 0)
        Fail("", error);
    if (format_->pb->error < 0)
        Fail("", format_->pb->error);
    const std::int64_t bytes = avio_tell(format_->pb);
    if (int error = avio_closep(&format_->pb); error < 0)
        Fail("", error);
    return file_ ? file_->Commit() : bytes;
}

} // namespace varcanza::render

// The module's entry points (see video_module_api.h): no exception leaves them.

struct VarcanzaVideo {
    // The writer lives in the handle the caller gets, made and freed with it.
    varcanza::render::VideoWriter writer;
};

using varcanza::render::Guarded;
using varcanza::render::Say;

extern "C" {

// Lets the caller check that it and the module agree on the interface.
Q_DECL_EXPORT int varcanza_video_interface(void) { return VARCANZA_VIDEO_INTERFACE; }

// *video is cleared first, so a caller never keeps a stale handle after a refused call. A null
// handle slot is refused with no message, since there is nothing to give one to.
Q_DECL_EXPORT int varcanza_video_open(const VarcanzaVideoSettings* settings, VarcanzaVideo** video, char* message,
                                      std::size_t message_size)
{
    if (video == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    *video = nullptr;
    // Sizes and frame-rate parts must be positive; the struct_size test refuses a struct smaller
    // than this module reads.
    if (settings == nullptr || settings->struct_size < sizeof(VarcanzaVideoSettings) || settings->path == nullptr
        || settings->width < 1 || settings->height < 1 || settings->fps_num < 1 || settings->fps_den < 1
        || (settings->container != VARCANZA_VIDEO_MP4 && settings->container != VARCANZA_VIDEO_WEBM)
        || settings->frames < 0) {
        Say(message, message_size, "the video module was given settings it does not take");
        return VARCANZA_VIDEO_BAD_CALL;
    }
    // x264's rate factor goes to 51 and VP9's to 63; -1 means the module's default.
    const int mostCrf = settings->container == VARCANZA_VIDEO_MP4 ? 51 : 63;
    // Ducking from 0 to 60 dB; any voice count needs an array, and each voice needs a path and a
    // finite start of at least 0.
    bool voicesTaken = settings->voice_count >= 0 && std::isfinite(settings->duck_db) && settings->duck_db >= 0
        && settings->duck_db <= 60 && (settings->voice_count == 0 || settings->voices != nullptr);
    for (std::int32_t i = 0; voicesTaken && i < settings->voice_count; ++i)
        voicesTaken = settings->voices[i].path != nullptr && std::isfinite(settings->voices[i].start)
            && settings->voices[i].start >= 0;
    if (settings->crf < -1 || settings->crf > mostCrf
        || (settings->preset != nullptr && varcanza::render::VideoWriter::Vp9SpeedOf(settings->preset) < 0)
        || !voicesTaken || settings->subtitle_count < 0) {
        Say(message, message_size, "the video module was given settings it does not take");
        return VARCANZA_VIDEO_BAD_CALL;
    }
    // Transparency is only kept in VP9, so an MP4 with alpha is refused up front.
    if ((settings->flags & VARCANZA_VIDEO_ALPHA) != 0 && settings->container != VARCANZA_VIDEO_WEBM) {
        Say(message, message_size, "an MP4 video cannot keep transparency: write a .webm");
        return VARCANZA_VIDEO_BAD_CALL;
    }
    // The handle is set only once the writer is made; if its constructor throws, *video stays null
    // and the status says why.
    return Guarded(message, message_size, [&] { *video = new VarcanzaVideo{varcanza::render::VideoWriter(*settings)}; });
}

Q_DECL_EXPORT int varcanza_video_add(VarcanzaVideo* video, const std::uint8_t* pixels, std::ptrdiff_t stride,
                                     char* message, std::size_t message_size)
{
    // A null handle or picture is refused without a message; the stride is taken as given.
    if (video == nullptr || pixels == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    return Guarded(message, message_size, [&] { video->writer.Add(pixels, stride); });
}

Q_DECL_EXPORT int varcanza_video_add_clip(VarcanzaVideo* video, VarcanzaClip* clip, double seconds, char* message,
                                          std::size_t message_size)
{
    // A seconds value that is not finite is refused before the clip is asked for a frame.
    if (video == nullptr || clip == nullptr || !std::isfinite(seconds))
        return VARCANZA_VIDEO_BAD_CALL;
    return Guarded(message, message_size, [&] { video->writer.AddClip(clip->source, seconds); });
}

Q_DECL_EXPORT int varcanza_video_repeat(VarcanzaVideo* video, char* message, std::size_t message_size)
{
    if (video == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    return Guarded(message, message_size, [&] { video->writer.Repeat(); });
}

Q_DECL_EXPORT int varcanza_video_finish(VarcanzaVideo* video, std::int64_t* bytes, char* message,
                                        std::size_t message_size)
{
    if (video == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    // The byte count is optional; the status alone tells whether the video was finished.
    return Guarded(message, message_size, [&] {
        const std::int64_t written = video->writer.Finish();
        if (bytes != nullptr)
            *bytes = written;
    });
}

// Deleting null does nothing, so a null handle may be closed.
Q_DECL_EXPORT void varcanza_video_close(VarcanzaVideo* video) { delete video; }

Q_DECL_EXPORT int varcanza_audio_length(const VarcanzaSound* sound, double* seconds, char* message,
                                        std::size_t message_size)
{
    if (sound == nullptr || seconds == nullptr)
        return VARCANZA_VIDEO_BAD_CALL;
    // The plan is checked the same way an open would check it, then the music is decoded once to
    // count it.
    return Guarded(message, message_size,
                   [&] { *seconds = varcanza::render::SoundSeconds(varcanza::render::PlanOf(sound)); });
}

// *beats is zeroed before any work, so a caller may free it whatever the status.
Q_DECL_EXPORT int varcanza_audio_beats(const VarcanzaSound* sound, double until, double bpm, VarcanzaBeats* beats,
                                       char* message, std::size_t message_size)
{
    if (sound == nullptr || beats == nullptr || !std::isfinite(until) || until < 0 || !std::isfinite(bpm) || bpm < 0)
        return VARCANZA_VIDEO_BAD_CALL;
    *beats = VarcanzaBeats{};
    return Guarded(message, message_size, [&] {
        const varcanza::render::BeatAnalysis found
            = varcanza::render::FindBeats(varcanza::render::PlanOf(sound), until, bpm);
        // Music that gave no seconds of sound is refused, naming its first track.
        if (found.seconds <= 0)
            throw varcanza::render::AudioError("--audio '" + std::string(sound->paths[0])
                                               + "': it holds no sound that could be decoded");
        VarcanzaBeats result{};
        // Each array given to the caller as soon as it is made, so that a failure frees them all.
        const auto copied = [&](const auto& values, auto value, double*& into) {
            if (values.empty())
                return;
            into = static_cast<double*>(std::malloc(values.size() * sizeof(double)));
            if (into == nullptr) {
                varcanza_beats_free(&result);
                throw std::bad_alloc();
            }
            // Each value is taken through its projection: a time as it is, or a beat's time or
            // strength.
            std::transform(values.begin(), values.end(), into, value);
        };
        const auto same = [](double time) { return time; };
        const auto time = [](const varcanza::MarkedBeat& mark) { return mark.time; };
        const auto strength = [](const varcanza::MarkedBeat& mark) { return mark.strength; };
        copied(found.times, same, result.times);
        copied(found.form.downbeats, time, result.downbeats);
        copied(found.form.downbeats, strength, result.downbeat_strengths);
        copied(found.form.phrases, time, result.phrases);
        copied(found.form.phrases, strength, result.phrase_strengths);
        // The levels are floats, copied as they are.
        if (!found.levels.empty()) {
            result.levels = static_cast<float*>(std::malloc(found.levels.size() * sizeof(float)));
            if (result.levels == nullptr) {
                varcanza_beats_free(&result);
                throw std::bad_alloc();
            }
            std::copy(found.levels.begin(), found.levels.end(), result.levels);
        }
        // The counts are set only after every array is made.
        result.level_count = static_cast<std::int64_t>(found.levels.size());
        result.level_step = found.levelStep;
        result.count = static_cast<std::int64_t>(found.times.size());
        result.downbeat_count = static_cast<std::int64_t>(found.form.downbeats.size());
        result.phrase_count = static_cast<std::int64_t>(found.form.phrases.size());
        result.bpm = found.bpm;
        result.seconds = found.seconds;
        result.end = found.end;
        result.steady = found.steady ? 1 : 0;
        *beats = result;
    });
}

// free of null does nothing, so a partly filled or already emptied struct can be passed. Zeroing
// it afterwards makes a second call harmless.
Q_DECL_EXPORT void varcanza_beats_free(VarcanzaBeats* beats)
{
    if (beats == nullptr)
        return;
    std::free(beats->times);
    std::free(beats->downbeats);
    std::free(beats->downbeat_strengths);
    std::free(beats->phrases);
    std::free(beats->phrase_strengths);
    std::free(beats->levels);
    *beats = VarcanzaBeats{};
}

} // extern "C"
