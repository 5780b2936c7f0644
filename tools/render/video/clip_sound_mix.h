#pragma once

// The sounds of the clips a slideshow shows, added into the video's sound.

#include "audio_source.h"
#include "video_module_api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varcanza::render {

// Clips' sounds, each heard from its clip's start for as long as the clip
// shows, opened only when its time comes (one at a time, a few thousand
// samples held) and added to what is already there, kept within full scale.
// Part of the video module.
class ClipSoundMix {
public:
    // sounds: as the video's settings give them; the mix is at `rate`, in
    // 32-bit float samples (planar or not, as `format` says) of `layout`.
    ClipSoundMix(const VarcanzaClipSound* sounds, int count, std::int64_t fpsNum, std::int64_t fpsDen, int rate,
                 AVSampleFormat format, const AVChannelLayout& layout);

    bool Empty() const { return parts_.empty(); }

    // Adds the clips' sound for the video's samples from `at` to `at + count`
    // into `planes`. Calls follow one another through the video without gaps.
    // Throws ClipError naming the clip when its sound cannot be read.
    void AddInto(std::uint8_t* const* planes, std::int64_t at, int count);

private:
    struct Part {
        std::string path;
        std::int64_t first = 0, end = 0; // the video's samples it plays over
    };
    std::vector<Part> parts_;
    int rate_;
    AVSampleFormat format_;
    AVChannelLayout layout_;
    std::size_t open_ = 0; // the part `source_` reads, when it is set
    std::unique_ptr<AudioSource> source_;
    std::vector<float> scratch_;
};

} // namespace varcanza::render
