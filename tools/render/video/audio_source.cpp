/*
 * Decodes one sound file with FFmpeg and hands out its samples, converted to a given rate, sample
 * format and channel layout, optionally looping. The constructor opens the file, its best audio
 * stream, a decoder and a resampler, and frees them all if any step throws. Read takes samples
 * from a FIFO, and Fill tops that FIFO up by reading packets, decoding frames and passing them
 * through Convert. At the end of the file, Rewind seeks back and restarts the decoder and
 * resampler for another pass. AudioSeconds uses one source to count every sample at 48 kHz mono.
 */
#include "audio_source.h"

#include "av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

namespace varcanza::render {

AudioSource::AudioSource(const std::string& path, int rate, AVSampleFormat format, const AVChannelLayout& layout)
    : path_(path), rate_(rate), sampleFormat_(format), channels_(layout.nb_channels)
{
    // The destructor does not run when a constructor throws, so what Open allocated is freed here
    // before the error goes on.
    try {
        Open(layout);
    } catch (...) {
        Free();
        throw;
    }
}

void AudioSource::Open(const AVChannelLayout& layout)
{
    const AVSampleFormat format = sampleFormat_;
    const int rate = rate_;
    const std::string& path = path_;
    // This sets FFmpeg's process-wide log level, so failures reach the user only through the
    // AudioError messages below.
    av_log_set_level(AV_LOG_QUIET);
    // Looked at before it is opened: a pipe or a device could keep the program waiting for data that never comes.
    std::error_code failed;
    // The error_code form does not throw; a failure falls to the last check, which gives its
    // message.
    const auto type = std::filesystem::status(path, failed).type();
    if (type == std::filesystem::file_type::not_found)
        throw AudioError("no such file");
    if (type == std::filesystem::file_type::directory)
        throw AudioError("a folder, not a sound file");
    if (type != std::filesystem::file_type::regular)
        throw AudioError(failed ? "cannot read it: " + failed.message() : "not a regular file");
    // "file:" keeps a ':' in the name from naming a protocol.
    const std::string url = "file:" + path;
    if (int error = avformat_open_input(&format_, url.c_str(), nullptr, nullptr); error < 0)
        throw AudioError(error == AVERROR_INVALIDDATA ? "not a sound file in a format this program reads" : AvErrorText(error));
    if (int error = avformat_find_stream_info(format_, nullptr); error < 0)
        throw AudioError("cannot read it: " + AvErrorText(error));
    const AVCodec* codec = nullptr;
    // Returns the stream's index and sets `codec` to a decoder for it.
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND)
        throw AudioError("it holds no sound");
    if (stream_ < 0 || codec == nullptr)
        throw AudioError("its sound is in a codec this program does not read");
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // The FIFO holds samples already in the target format and channel count; 4096 is only its
    // first size, and Convert grows it.
    buffer_ = av_audio_fifo_alloc(format, channels_, 4096);
    if (decoder_ == nullptr || packet_ == nullptr || frame_ == nullptr || buffer_ == nullptr)
        throw std::bad_alloc();
    if (int error = avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar); error < 0)
        throw AudioError("cannot read its sound: " + AvErrorText(error));
    if (int error = avcodec_open2(decoder_, codec, nullptr); error < 0)
        throw AudioError("cannot decode its sound (" + std::string(codec->name) + "): " + AvErrorText(error));
    if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0)
        throw AudioError("its sound has no sample rate or no channels");
    // A file that does not say where its channels go is taken in the usual order.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = decoder_->ch_layout.nb_channels;
        av_channel_layout_uninit(&decoder_->ch_layout);
        av_channel_layout_default(&decoder_->ch_layout, channels);
    }
    // libswresample 4 takes the layout as non-const, though it only reads it.
    AVChannelLayout target = layout;
    // A failure to set up the resampler and a failure to start it give the same message.
    if (int error = swr_alloc_set_opts2(&resampler_, &target, format, rate, &decoder_->ch_layout,
                                        decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
        error < 0 || swr_init(resampler_) < 0)
        throw AudioError("cannot convert its sound to " + std::to_string(rate) + " Hz");
}

AudioSource::~AudioSource() { Free(); }

void AudioSource::Free()
{
    swr_free(&resampler_);
    av_audio_fifo_free(buffer_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

void AudioSource::Convert(const AVFrame* frame)
{
    // swr_get_out_samples bounds the output for these input samples plus what the resampler still
    // holds; a null frame asks for that held remainder alone.
    const int room = swr_get_out_samples(resampler_, frame != nullptr ? frame->nb_samples : 0);
    if (room <= 0)
        return;
    // The FIFO is grown first, so the write below always has room for up to `room` samples.
    if (av_audio_fifo_realloc(buffer_, av_audio_fifo_size(buffer_) + room) < 0)
        throw std::bad_alloc();
    std::vector<std::uint8_t*> planes(static_cast<std::size_t>(channels_));
    std::vector<std::uint8_t> memory;
    int lineSize = 0;
    // A scratch buffer in the target layout: one pointer a channel when the format is planar, only
    // the first pointer when it is packed.
    const int size = av_samples_get_buffer_size(&lineSize, channels_, room, sampleFormat_, 0);
    if (size < 0)
        throw std::bad_alloc();
    memory.resize(static_cast<std::size_t>(size));
    av_samples_fill_arrays(planes.data(), &lineSize, memory.data(), channels_, room, sampleFormat_, 0);
    const int made = swr_convert(resampler_, planes.data(), room, frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                 frame != nullptr ? frame->nb_samples : 0);
    if (made < 0)
        throw AudioError("cannot convert its sound: " + AvErrorText(made));
    av_audio_fifo_write(buffer_, reinterpret_cast<void**>(planes.data()), made);
    // Counts the samples made since the last Rewind, so Read can tell a pass that gave nothing.
    passSamples_ += made;
}

void AudioSource::Fill(int count)
{
    // Stops once `count` samples are queued or the file has ended; a packet decodes to whole
    // frames, so more than `count` can be queued.
    while (!ended_ && av_audio_fifo_size(buffer_) < count) {
        const int read = av_read_frame(format_, packet_);
        if (read == AVERROR_EOF) {
            // A null packet puts the decoder into draining, so the loop below gets its last frames
            // and then AVERROR_EOF.
            avcodec_send_packet(decoder_, nullptr);
        } else if (read < 0) {
            throw AudioError("cannot read it: " + AvErrorText(read));
        } else if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        } else {
            // A damaged packet is passed over, as players do: the rest still plays.
            avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
        }
        while (true) {
            const int received = avcodec_receive_frame(decoder_, frame_);
            // EAGAIN: the decoder needs another packet before it gives a frame.
            if (received == AVERROR(EAGAIN))
                break;
            if (received == AVERROR_EOF) {
                Convert(nullptr); // what the resampler still holds
                ended_ = true;
                break;
            }
            // Any other decoding error ends this packet's frames, and reading goes on with the
            // next packet.
            if (received < 0)
                break;
            Convert(frame_);
            av_frame_unref(frame_);
        }
    }
}

void AudioSource::Rewind()
{
    // Seeks to the stream's start time, or 0 when it has none; if that fails, avformat_seek_file
    // tries timestamp 0 over all streams.
    if (int error = av_seek_frame(format_, stream_, format_->streams[stream_]->start_time == AV_NOPTS_VALUE ? 0 : format_->streams[stream_]->start_time, AVSEEK_FLAG_BACKWARD); error < 0)
        if (int again = avformat_seek_file(format_, -1, INT64_MIN, 0, 0, 0); again < 0)
            throw AudioError("cannot go back to its start: " + AvErrorText(again));
    // Flushing drops decoder state from before the seek, so no old frames leak into the new pass.
    avcodec_flush_buffers(decoder_);
    // The resampler was drained at the end; it starts afresh.
    swr_close(resampler_);
    if (swr_init(resampler_) < 0)
        throw AudioError("cannot convert its sound");
    ended_ = false;
    passSamples_ = 0;
}

int AudioSource::Read(std::uint8_t* const* planes, int count, bool loop)
{
    int done = 0;
    while (done < count) {
        Fill(count - done);
        if (av_audio_fifo_size(buffer_) == 0 && ended_) {
            // A file that gave nothing since its start would loop for ever.
            if (!loop || passSamples_ == 0)
                break;
            Rewind();
            continue;
        }
        const int bytesPerSample = av_get_bytes_per_sample(sampleFormat_);
        const bool planar = av_sample_fmt_is_planar(sampleFormat_) != 0;
        std::vector<void*> at(planar ? static_cast<std::size_t>(channels_) : 1u);
        for (std::size_t i = 0; i < at.size(); ++i)
            at[i] = planes[i] + static_cast<std::ptrdiff_t>(done) * bytesPerSample * (planar ? 1 : channels_);
        const int got = av_audio_fifo_read(buffer_, at.data(), count - done);
        // A FIFO that gives nothing ends the read early instead of spinning.
        if (got <= 0)
            break;
        done += got;
    }
    // Less than `count` only when the sound has ended and is not looping, or the FIFO gave
    // nothing.
    return done;
}

double AudioSeconds(const std::string& path)
{
    constexpr int Rate = 48000;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AudioSource source(path, Rate, AV_SAMPLE_FMT_FLT, mono);
    // One 65536-sample block, reused for every read; only the count of samples matters here.
    std::vector<float> block(1 << 16);
    std::int64_t samples = 0;
    std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(block.data())};
    // Without looping, Read returns 0 only once the whole file has been decoded.
    while (const int got = source.Read(planes, static_cast<int>(block.size()), false))
        samples += got;
    if (samples == 0)
        throw AudioError("it holds no sound that could be decoded");
    // Example: 96000 samples at 48000 Hz give 2.0 seconds.
    return static_cast<double>(samples) / Rate;
}

} // namespace varcanza::render
