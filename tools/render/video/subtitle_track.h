#pragma once

// A video's subtitles as a track of their own, which players can show or
// hide: mov_text in an MP4, WebVTT in a WebM. Part of the video module.

#include "video_module_api.h"

#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace varcanza::render {

class SubtitleTrack {
public:
    // Adds the track to `format`, whose header is not written yet; the cues
    // are copied. Throws RenderError "cannot write WHAT: CAUSE".
    SubtitleTrack(AVFormatContext* format, bool mp4, const VarcanzaSubtitle* subtitles, int count, std::string what);
    ~SubtitleTrack();
    SubtitleTrack(const SubtitleTrack&) = delete;
    SubtitleTrack& operator=(const SubtitleTrack&) = delete;

    // Encodes every cue and hands it to the muxer (after its header), which
    // interleaves them with the pictures and the sound by time.
    void WriteAll(AVPacket* packet);

private:
    struct Cue {
        double start, end;
        std::string text;
    };
    [[noreturn]] void Fail(const std::string& cause, int error) const;

    AVFormatContext* format_;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr; // the muxer's
    std::vector<Cue> cues_;
    std::string what_;
};

} // namespace varcanza::render
