/*
 * Joins a show's separately written parts into one MP4 or WebM file without encoding the pictures
 * again. Each part is opened with libavformat and checked against the first part's video coding.
 * Its video packets are then copied into one muxer, their times moved past the frames before it.
 * As the copy advances, the show's sound is mixed by ShowMix over the whole length and encoded
 * beside the video, so audio and video packets interleave. Finish flushes the encoder, writes the
 * trailer and commits the OutputFile, and the extern "C" entry points check the caller's settings
 * and report failures and stops as status codes.
 */
#include "join.h"

#include "av_error.h"
#include "module_entry.h"
#include "output_file.h"
#include "render_error.h"
#include "loudness.h"
#include "show_sound.h"
#include "subtitle_track.h"
#include "video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace varcanza::render {

namespace {

// A part opened for reading, with its video stream.
struct Input {
    // The opened container, owned and closed by the destructor; null until Open succeeds.
    AVFormatContext* format = nullptr;
    // The first video stream of format, owned by format.
    AVStream* video = nullptr;

    Input() = default;
    // Copying is deleted because two copies would close the same context.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() { avformat_close_input(&format); }
};

// Opens `path` and finds its first video stream; throws RenderError "'PATH': CAUSE".
void Open(const char* path, Input& input)
{
    // Only errors from libavformat reach its log.
    av_log_set_level(AV_LOG_ERROR);
    // The "file:" prefix makes libavformat read the path as a local file, even when it holds a
    // colon that would otherwise name another protocol.
    const std::string url = std::string("file:") + path;
    if (int error = avformat_open_input(&input.format, url.c_str(), nullptr, nullptr); error < 0)
        throw RenderError("'" + std::string(path) + "': " + AvErrorText(error));
    // The first video stream wins; any other stream of the part is ignored.
    for (unsigned i = 0; i < input.format->nb_streams; ++i) {
        if (input.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            input.video = input.format->streams[i];
            return;
        }
    }
    throw RenderError("'" + std::string(path) + "': holds no video");
}

bool SameCoding(const AVCodecParameters& a, const AVCodecParameters& b)
{
    // Parts join only if their decoders need nothing different: codec, size, pixel format and the
    // codec's extra data, byte for byte. The sizes are compared first, so std::equal never reads
    // past b's extra data.
    return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height && a.format == b.format
        && a.extradata_size == b.extradata_size
        && (a.extradata_size == 0 || std::equal(a.extradata, a.extradata + a.extradata_size, b.extradata));
}

// Writes the joined file: the video copied, the sound encoded as VideoWriter does.
class Joiner {
public:
    explicit Joiner(const VarcanzaJoinSettings& settings) : settings_(settings)
    {
        // Any container other than MP4 is taken as WebM here; varcanza_video_join lets only these
        // two through.
        mp4_ = settings.container == VARCANZA_VIDEO_MP4;
        what_ = std::string("--out '") + settings.path + "'";
        // The muxer writes to the OutputFile's temporary path, and the file is committed only in
        // Finish.
        file_.emplace(settings.path, (settings.flags & VARCANZA_VIDEO_OVERWRITE) != 0, what_);
        // total_ is the show's length in frames, from which OpenAudio sizes the sound.
        for (std::int32_t i = 0; i < settings.part_count; ++i)
            total_ += settings.part_frames[i];
    }

    std::int64_t Run()
    {
        // The first part says what every other must be.
        Input first;
        // The first part stays open through the loop, so it serves both as the model for the rest
        // and as the part copied first.
        Open(settings_.parts[0], first);
        // H.264 for MP4 and VP9 for WebM are the only video the join copies.
        const AVCodecID expected = mp4_ ? AV_CODEC_ID_H264 : AV_CODEC_ID_VP9;
        if (first.video->codecpar->codec_id != expected)
            throw RenderError("'" + std::string(settings_.parts[0]) + "': its video is not "
                              + (mp4_ ? "H.264: join it into a .webm" : "VP9: join it into an .mp4"));
        // The output's video stream takes the first part's coding, so every part must match it.
        OpenOutput(*first.video);
        std::int64_t before = 0; // the frames of the parts before
        for (std::int32_t i = 0; i < settings_.part_count; ++i) {
            Input input;
            // The first part is not opened again: Open read only its headers, so its packets are
            // still unread.
            Input& part = i == 0 ? first : input;
            if (i > 0)
                Open(settings_.parts[i], part);
            if (!SameCoding(*part.video->codecpar, *first.video->codecpar))
                throw RenderError("'" + std::string(settings_.parts[i]) + "': its video is coded otherwise than '"
                                  + settings_.parts[0] + "' (size, codec or settings): it is not of the same show");
            Copy(part, settings_.parts[i], before, settings_.part_frames[i]);
            // before counts the frames the caller says each part holds, not those read, which is
            // why Copy checks the two agree.
            before += settings_.part_frames[i];
        }
        return Finish();
    }

private:
    void Fail(const std::string& cause, int error) const
    {
        // Gives "cannot write --out 'PATH': CAUSE: ERROR", or drops the cause and its colon when
        // cause is empty.
        throw RenderError("cannot write " + what_ + ": " + cause + (cause.empty() ? "" : ": ") + AvErrorText(error));
    }

    void OpenOutput(const AVStream& model)
    {
        const std::string url = "file:" + file_->TemporaryPath();
        AVFormatContext* format = nullptr;
        if (int error = avformat_alloc_output_context2(&format, nullptr, mp4_ ? "mp4" : "webm", url.c_str()); error < 0)
            Fail("cannot start the muxer", error);
        format_.reset(format);
        video_ = avformat_new_stream(format_.get(), nullptr);
        if (video_ == nullptr)
            throw std::bad_alloc();
        if (int error = avcodec_parameters_copy(video_->codecpar, model.codecpar); error < 0)
            Fail("cannot start the muxer", error);
        // A zero tag lets the muxer choose the tag of its own container instead of keeping the
        // input's.
        video_->codecpar->codec_tag = 0;
        // The muxer may change this time base in avformat_write_header; Copy rescales to whatever
        // it ends as.
        video_->time_base = model.time_base;
        video_->avg_frame_rate = AVRational{settings_.fps_num, settings_.fps_den};
        // The sound and subtitle streams are added here because libavformat needs every stream
        // before avformat_write_header.
        if (settings_.sound != nullptr || (settings_.voice_count > 0 && settings_.voices != nullptr))
            OpenAudio();
        if (settings_.subtitle_count > 0 && settings_.subtitles != nullptr)
            subtitles_ = std::make_unique<SubtitleTrack>(format_.get(), mp4_, settings_.subtitles, settings_.subtitle_count,
                                                         what_);
        // tags holds tag_count pairs, the key at 2i and the value at 2i+1.
        for (std::int32_t i = 0; settings_.tags != nullptr && i < settings_.tag_count; ++i)
            av_dict_set(&format_->metadata, settings_.tags[2 * i], settings_.tags[2 * i + 1], 0);
        if (int error = avio_open(&format_->pb, url.c_str(), AVIO_FLAG_WRITE); error < 0)
            Fail("", error);
        AVDictionary* muxing = nullptr;
        // faststart puts the MP4 index before the media; use_metadata_tags, added only when there
        // are tags, lets the MP4 muxer store keys outside its fixed set, such as those
        // ReadVideoTags reads back.
        if (mp4_)
            av_dict_set(&muxing, "movflags", format_->metadata != nullptr ? "+faststart+use_metadata_tags" : "+faststart", 0);
        const int written = avformat_write_header(format_.get(), &muxing);
        av_dict_free(&muxing);
        if (written < 0)
            Fail("", written);
        // One packet is reused for the subtitles, the copied video and the encoded sound.
        packet_.reset(av_packet_alloc());
        if (packet_ == nullptr)
            throw std::bad_alloc();
        // Every subtitle is written right after the header, before any video packet is copied.
        if (subtitles_)
            subtitles_->WriteAll(packet_.get());
    }

    // The sound's encoder and stream, set as VideoWriter sets its own, so
    // that the same samples give the same packets.
    void OpenAudio()
    {
        // Encoders are looked up by name, so a libavcodec built without them fails here with a
        // named error.
        const AVCodec* encoder = avcodec_find_encoder_by_name(mp4_ ? "aac" : "libopus");
        if (encoder == nullptr)
            throw RenderError(std::string("cannot write sound in ") + (mp4_ ? "MP4" : "WebM") + ": this libavcodec has no "
                              + (mp4_ ? "AAC" : "Opus") + " encoder");
        const std::int64_t rate = VideoWriter::AudioRate;
        const std::int64_t scaled = total_ * settings_.fps_den * rate;
        // samples_ is the show's length in samples, total frames × fps_den × rate / fps_num,
        // rounded to the nearest: (2x + n) / (2n) rounds x/n, so x = 7, n = 2 gives 16 / 4 = 4.
        samples_ = (2 * scaled + settings_.fps_num) / (2 * std::int64_t{settings_.fps_num});
        // The music and the voices over it, brought to the show's loudness over
        // the whole show, as the show made whole is.
        std::optional<SoundPlan> plan;
        // Music is planned only when the settings carry sound; ShowMix::Made measures and matches
        // loudness when the plan asks for it.
        if (settings_.sound != nullptr)
            plan = PlanOf(settings_.sound);
        const bool voiced = settings_.voice_count > 0 && settings_.voices != nullptr;
        sound_ = ShowMix::Made(plan ? &*plan : nullptr, voiced ? settings_.voices : nullptr,
                               voiced ? settings_.voice_count : 0, settings_.duck_db, VideoWriter::AudioRate, samples_);
        audioCodec_.reset(avcodec_alloc_context3(encoder));
        block_.reset(av_frame_alloc());
        if (audioCodec_ == nullptr || block_ == nullptr)
            throw std::bad_alloc();
        // AAC takes planar floats and Opus interleaved ones; AddAudioUntil fills either.
        audioCodec_->sample_fmt = mp4_ ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
        audioCodec_->sample_rate = VideoWriter::AudioRate;
        audioCodec_->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        audioCodec_->bit_rate = mp4_ ? VideoWriter::AacBitRate : VideoWriter::OpusBitRate;
        // A time base of one sample makes each frame's pts the index of its first sample.
        audioCodec_->time_base = AVRational{1, VideoWriter::AudioRate};
        // Containers that want global headers get the encoder's headers in its extradata rather
        // than in the stream.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            audioCodec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int error = avcodec_open2(audioCodec_.get(), encoder, nullptr); error < 0)
            Fail(std::string("cannot start the ") + encoder->name + " encoder for the sound", error);
        // The audio stream is made after the encoder opens, so its parameters include the
        // encoder's extradata.
        audio_ = avformat_new_stream(format_.get(), nullptr);
        if (audio_ == nullptr)
            throw std::bad_alloc();
        audio_->time_base = audioCodec_->time_base;
        if (int error = avcodec_parameters_from_context(audio_->codecpar, audioCodec_.get()); error < 0)
            Fail("cannot start the muxer", error);
    }

    // Copies the video packets of `part`, its times moved by `before` frames.
    void Copy(Input& part, const char* path, std::int64_t before, std::int64_t frames)
    {
        const AVRational frame{settings_.fps_den, settings_.fps_num};
        // shift is before frames in the part's own time base: 300 frames at 30/1 in a 1/15360 time
        // base give 300 × 15360 / 30 = 153600.
        const std::int64_t shift = av_rescale_q(before, frame, part.video->time_base);
        std::int64_t copied = 0;
        AVPacket* packet = packet_.get();
        while (true) {
            const int read = av_read_frame(part.format, packet);
            if (read == AVERROR_EOF)
                break;
            if (read < 0)
                throw RenderError("'" + std::string(path) + "': " + AvErrorText(read));
            // Packets of the part's other streams are dropped.
            if (packet->stream_index != part.video->index) {
                av_packet_unref(packet);
                continue;
            }
            // One packet past the caller's count ends the reading without being written, and the
            // check after the loop throws for it.
            if (++copied > frames)
                break;
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += shift;
            // Times go from the part's time base to the output's, which the muxer may have chosen
            // in avformat_write_header.
            av_packet_rescale_ts(packet, part.video->time_base, video_->time_base);
            packet->stream_index = video_->index;
            // The input's byte position means nothing in the output file.
            packet->pos = -1;
            if (int error = av_interleaved_write_frame(format_.get(), packet); error < 0)
                Fail("", error);
            // An I/O error can be left in the AVIOContext instead of being returned by the write,
            // so both are checked.
            if (format_->pb->error < 0)
                Fail("", format_->pb->error);
            const std::int64_t done = before + copied;
            // The sound is encoded up to the sample where the copied frames end, truncated, so the
            // audio written never runs ahead of the video written.
            if (audioCodec_)
                AddAudioUntil(done * settings_.fps_den * VideoWriter::AudioRate / settings_.fps_num);
            // The caller hears every 16th frame and each part's last; a nonzero answer stops the
            // join through JoinStopped.
            if (settings_.progress != nullptr && (copied % 16 == 0 || copied == frames)
                && settings_.progress(settings_.context, done) != 0)
                throw JoinStopped();
        }
        av_packet_unref(packet);
        // A part cut short and a part with more frames than its count both fail, naming the file.
        if (copied != frames)
            throw RenderError("'" + std::string(path) + "': holds " + (copied > frames ? "more than " : "")
                              + std::to_string(copied > frames ? frames : copied) + " frames where its part has "
                              + std::to_string(frames) + (copied < frames ? ": it was cut short" : ""));
    }

    // Encodes the sound up to sample `until`, a whole encoder frame at a time
    // (the last may be short), as VideoWriter does.
    void AddAudioUntil(std::int64_t until)
    {
        until = std::min(until, samples_);
        // An encoder that takes any frame size reports 0 and is given blocks of 1024.
        const int frameSize = audioCodec_->frame_size > 0 ? audioCodec_->frame_size : 1024;
        const bool planar = av_sample_fmt_is_planar(audioCodec_->sample_fmt) != 0;
        const int channels = audioCodec_->ch_layout.nb_channels;
        // Only whole frames are encoded until until reaches samples_; then the rest goes out as
        // one short last frame. With a frame size of 1024 and samples_ of 5000, an until of 3000
        // leaves written_ at 2048; an until of 5000 then adds frames of 1024, 1024 and 904.
        while (written_ < until && (until - written_ >= frameSize || until == samples_)) {
            const int count = static_cast<int>(std::min<std::int64_t>(frameSize, samples_ - written_));
            // The frame is unreffed so that av_frame_get_buffer allocates new buffers rather than
            // writing into ones the encoder may still hold.
            av_frame_unref(block_.get());
            block_->format = audioCodec_->sample_fmt;
            block_->sample_rate = VideoWriter::AudioRate;
            block_->nb_samples = count;
            if (av_channel_layout_copy(&block_->ch_layout, &audioCodec_->ch_layout) < 0)
                throw std::bad_alloc();
            if (int error = av_frame_get_buffer(block_.get(), 0); error < 0)
                Fail("cannot encode the sound", error);
            // The music (or silence) and the voices over it, planar, as VideoWriter mixes them.
            std::vector<float*> planes;
            if (planar) {
                for (int c = 0; c < channels; ++c)
                    planes.push_back(reinterpret_cast<float*>(block_->extended_data[c]));
            } else {
                // For interleaved output the mix goes into mixed_, one vector per channel, and is
                // interleaved below.
                mixed_.resize(static_cast<std::size_t>(channels));
                for (std::vector<float>& channel : mixed_) {
                    channel.resize(static_cast<std::size_t>(count));
                    planes.push_back(channel.data());
                }
            }
            // With no sound plan the block is silence.
            if (sound_) {
                sound_->Read(planes.data(), count);
            } else {
                for (float* plane : planes)
                    std::fill(plane, plane + count, 0.0f);
            }
            if (!planar) {
                float* samples = reinterpret_cast<float*>(block_->extended_data[0]);
                for (int i = 0; i < count; ++i) {
                    for (int c = 0; c < channels; ++c)
                        samples[i * channels + c] = mixed_[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                }
            }
            // The pts counts samples from the show's start, matching the encoder's one-sample time
            // base.
            block_->pts = written_;
            written_ += count;
            Encode(block_.get());
        }
    }

    void Encode(AVFrame* frame)
    {
        if (int error = avcodec_send_frame(audioCodec_.get(), frame); error < 0)
            Fail("the sound's encoder failed", error);
        while (true) {
            // EAGAIN means the encoder wants more input; EOF comes only after the null frame sent
            // from Finish.
            const int received = avcodec_receive_packet(audioCodec_.get(), packet_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            if (received < 0)
                Fail("the sound's encoder failed", received);
            av_packet_rescale_ts(packet_.get(), audioCodec_->time_base, audio_->time_base);
            packet_->stream_index = audio_->index;
            if (int error = av_interleaved_write_frame(format_.get(), packet_.get()); error < 0)
                Fail("", error);
        }
    }

    // Runs after every part is copied: the rest of the sound, with its short last frame, then a
    // null frame that flushes the encoder's delayed packets.
    std::int64_t Finish()
    {
        if (audioCodec_) {
            AddAudioUntil(samples_);
            Encode(nullptr);
        }
        if (int error = av_write_trailer(format_.get()); error < 0)
            Fail("", error);
        if (format_->pb->error < 0)
            Fail("", format_->pb->error);
        // The output is closed before Commit, so every byte is written when the file is committed.
        if (int error = avio_closep(&format_->pb); error < 0)
            Fail("", error);
        return file_->Commit();
    }

    // A reference to the caller's settings, which must outlive the Joiner.
    const VarcanzaJoinSettings& settings_;
    bool mp4_ = true;
    std::string what_;
    std::int64_t total_ = 0;
    // Destroyed after the muxer, which closes its output first.
    std::optional<OutputFile> file_;
    AvPointer<AVFormatContext> format_;
    AVStream* video_ = nullptr; // the muxer's
    AvPointer<AVPacket> packet_;
    std::unique_ptr<ShowMix> sound_;
    AvPointer<AVCodecContext> audioCodec_;
    AVStream* audio_ = nullptr; // the muxer's
    std::unique_ptr<SubtitleTrack> subtitles_;
    AvPointer<AVFrame> block_;
    // samples_ and written_ count samples per channel.
    std::int64_t samples_ = 0; // the sound's whole length
    std::int64_t written_ = 0;
    // Per-channel scratch for WebM's interleaved blocks.
    std::vector<std::vector<float>> mixed_;
};

} // namespace

// Opens the file only for its container metadata; no stream is looked for.
std::string ReadVideoTags(const char* path)
{
    Input input;
    av_log_set_level(AV_LOG_ERROR);
    const std::string url = std::string("file:") + path;
    if (int error = avformat_open_input(&input.format, url.c_str(), nullptr, nullptr); error < 0)
        throw RenderError("'" + std::string(path) + "': " + AvErrorText(error));
    std::string lines;
    const AVDictionaryEntry* entry = nullptr;
    // AV_DICT_IGNORE_SUFFIX makes "varcanza-" match every key that begins with it. Without
    // AV_DICT_MATCH_CASE the match ignores case, hence the lowering.
    while ((entry = av_dict_get(input.format->metadata, "varcanza-", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        std::string key = entry->key;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        lines += key + "=" + entry->value + "\n";
    }
    return lines;
}

// The Joiner lives only for this call; as it is destroyed its members close the muxer and then the
// OutputFile.
std::int64_t JoinVideos(const VarcanzaJoinSettings& settings) { return Joiner(settings).Run(); }

} // namespace varcanza::render

// The module's entry points for them (see video_module_api.h).

using varcanza::render::Guarded;
using varcanza::render::Say;

extern "C" {

Q_DECL_EXPORT int varcanza_video_tags(const char* path, char* tags, std::size_t tags_size, char* message,
                                      std::size_t message_size)
{
    // A null or empty tags buffer is refused before anything is opened.
    if (path == nullptr || tags == nullptr || tags_size == 0)
        return VARCANZA_VIDEO_BAD_CALL;
    // The read runs inside Guarded with the caller's message buffer; Say copies the tag lines into
    // tags, bounded by tags_size.
    return Guarded(message, message_size, [&] { Say(tags, tags_size, varcanza::render::ReadVideoTags(path).c_str()); });
}

Q_DECL_EXPORT int varcanza_video_join(const VarcanzaJoinSettings* settings, std::int64_t* bytes, char* message,
                                      std::size_t message_size)
{
    // struct_size must be at least this build's size of VarcanzaJoinSettings, so no field read
    // lies past the caller's struct. Written as !(a && b), the duck_db test also refuses NaN.
    if (settings == nullptr || settings->struct_size < sizeof(VarcanzaJoinSettings) || settings->path == nullptr
        || settings->parts == nullptr || settings->part_frames == nullptr || settings->part_count < 1
        || settings->fps_num < 1 || settings->fps_den < 1 || settings->subtitle_count < 0
        || settings->voice_count < 0 || (settings->voice_count > 0 && settings->voices == nullptr)
        || !(settings->duck_db >= 0 && settings->duck_db <= 60)
        || (settings->container != VARCANZA_VIDEO_MP4 && settings->container != VARCANZA_VIDEO_WEBM)) {
        Say(message, message_size, "the video module was given settings it does not take");
        return VARCANZA_VIDEO_BAD_CALL;
    }
    bool stopped = false;
    const int status = Guarded(message, message_size, [&] {
        // JoinStopped is caught inside the lambda, so Guarded sees a finished call and the stop is
        // reported as VARCANZA_VIDEO_STOPPED instead.
        try {
            const std::int64_t written = varcanza::render::JoinVideos(*settings);
            if (bytes != nullptr)
                *bytes = written;
        } catch (const varcanza::render::JoinStopped&) {
            stopped = true;
        }
    });
    return stopped ? VARCANZA_VIDEO_STOPPED : status;
}

} // extern "C"
