/*
 * Turns the caller's cues into one subtitle stream of the output. The constructor checks and
 * copies the cues, opens the mov_text or webvtt encoder with a SubStation Alpha style header, and
 * adds a stream to the format before its header is written. WriteAll, called after that header,
 * encodes each cue as an event timed in milliseconds and hands it to the muxer, which interleaves
 * it by time; the caller's packet is reused for each one.
 */
#include "subtitle_track.h"

#include "av_error.h"
#include "render_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace varcanza::render {

namespace {

// The SubStation Alpha header the text encoders read their default style
// from: one style, white on nothing, at the bottom in the middle.
constexpr const char* AssHeader = "[Script Info]\r\n"
                                  "ScriptType: v4.00+\r\n"
                                  "PlayResX: 384\r\n"
                                  "PlayResY: 288\r\n"
                                  "\r\n"
                                  "[V4+ Styles]\r\n"
                                  "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                                  "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
                                  "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
                                  "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\r\n"
                                  "\r\n"
                                  "[Events]\r\n"
                                  "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

// The size of the buffer each cue is encoded into.
constexpr int MostCueBytes = 1 << 16;

// A cue's text as an event of the header's: its lines joined by "\N"; a
// backslash of its own followed by a word joiner, so that it starts no
// override code.
std::string AssEvent(int order, const std::string& text)
{
    // The fields before the text are the read order (counting from 0), layer 0, the header's
    // Default style, no name, zero margins and no effect. For example, order 3 with "a\nb" gives
    // "3,0,Default,,0,0,0,,a\Nb".
    std::string event = std::to_string(order) + ",0,Default,,0,0,0,,";
    for (const char c : text) {
        if (c == '\n')
            event += "\\N";
        else if (c == '\\')
            event += "\\\u2060";
        else
            event += c;
    }
    return event;
}

} // namespace

SubtitleTrack::SubtitleTrack(AVFormatContext* format, bool mp4, const VarcanzaSubtitle* subtitles, int count,
                             std::string what)
    : format_(format), what_(std::move(what))
{
    // Every cue is checked before any encoder is made, and one bad cue refuses them all. This
    // covers a null text, a time that is not finite, a negative start, or an end at or before its
    // start: start 2 with end 2 is refused.
    for (int i = 0; i < count; ++i) {
        const VarcanzaSubtitle& cue = subtitles[i];
        if (cue.text == nullptr || !std::isfinite(cue.start) || !std::isfinite(cue.end) || cue.start < 0
            || cue.end <= cue.start)
            throw std::invalid_argument("the video module was given subtitles it does not take");
        cues_.push_back({cue.start, cue.end, cue.text});
    }
    const char* name = mp4 ? "mov_text" : "webvtt";
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (encoder == nullptr)
        throw RenderError("cannot write " + what_ + ": this libavcodec has no " + name + " encoder for the subtitles");
    codec_ = avcodec_alloc_context3(encoder);
    if (codec_ == nullptr)
        throw std::bad_alloc();
    // Milliseconds: both cue times are rounded to this tick in WriteAll.
    codec_->time_base = AVRational{1, 1000};
    const std::size_t header = std::strlen(AssHeader);
    // The zeroed extra byte ends the header as a string; the codec context frees this buffer with
    // itself.
    codec_->subtitle_header = static_cast<std::uint8_t*>(av_mallocz(header + 1));
    if (codec_->subtitle_header == nullptr)
        throw std::bad_alloc();
    std::memcpy(codec_->subtitle_header, AssHeader, header);
    codec_->subtitle_header_size = static_cast<int>(header);
    // A muxer that keeps codec headers apart needs the encoder to put them there.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int error = avcodec_open2(codec_, encoder, nullptr); error < 0)
        Fail(std::string("cannot start the ") + name + " encoder for the subtitles", error);
    // The stream belongs to the format; its time base is only asked for, since writing the header
    // may change it.
    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr)
        throw std::bad_alloc();
    stream_->time_base = codec_->time_base;
    if (int error = avcodec_parameters_from_context(stream_->codecpar, codec_); error < 0)
        Fail("cannot start the muxer", error);
}

// The stream is left to the format that owns it.
SubtitleTrack::~SubtitleTrack() { avcodec_free_context(&codec_); }

void SubtitleTrack::Fail(const std::string& cause, int error) const
{
    throw RenderError("cannot write " + what_ + ": " + cause + ": " + AvErrorText(error));
}

// Must run after the format's header is written and before its trailer. Cues go in the order they
// were given, all at once.
void SubtitleTrack::WriteAll(AVPacket* packet)
{
    std::vector<std::uint8_t> buffer(MostCueBytes);
    for (std::size_t i = 0; i < cues_.size(); ++i) {
        const Cue& cue = cues_[i];
        const std::string event = AssEvent(static_cast<int>(i), cue.text);
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_ASS;
        // The encoder only reads the event text; event outlives the call.
        rect.ass = const_cast<char*>(event.c_str());
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle subtitle{};
        // 1 marks the rects as text, not bitmaps.
        subtitle.format = 1; // text
        subtitle.num_rects = 1;
        subtitle.rects = rects;
        // Rounded to the millisecond: 1.2345 s becomes 1235.
        const std::int64_t start = std::llround(cue.start * 1000), end = std::llround(cue.end * 1000);
        // 1235 ms becomes 1235000 in the microsecond time base the encoder reads pts in.
        subtitle.pts = start * 1000; // in AV_TIME_BASE
        // The display time runs from the start, in milliseconds.
        subtitle.end_display_time = static_cast<std::uint32_t>(end - start);
        const int size = avcodec_encode_subtitle(codec_, buffer.data(), static_cast<int>(buffer.size()), &subtitle);
        if (size < 0)
            Fail("the subtitles' encoder failed", size);
        // The packet may still hold the last cue's data; it is released before a new buffer is
        // made.
        av_packet_unref(packet);
        if (int error = av_new_packet(packet, size); error < 0)
            throw std::bad_alloc();
        std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
        // Stamped in milliseconds, then moved to the stream's time base, which the header may have
        // changed.
        packet->pts = packet->dts = start;
        packet->duration = end - start;
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        if (int error = av_interleaved_write_frame(format_, packet); error < 0)
            Fail("cannot write the subtitles", error);
    }
}

} // namespace varcanza::render
