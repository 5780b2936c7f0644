#pragma once

// WebPWriter: an animated WebP (libwebp), lossless or lossy, each frame only
// the part that changed.

#include "frame_writer.h"
#include "output_file.h"

#include <QSize>

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// An animated WebP, built frame by frame with libwebp. The
// first frame is whole; each later one holds the rectangle around what
// changed (its corner moved up and left to even coordinates, as WebP asks),
// with every unchanged pixel in it transparent, blended over the frame
// before: lossless WebP stores such pixels almost for free, so that two bands
// far apart cost little more than the bands. A frame that changes nothing
// still becomes a frame, of one transparent pixel, so that every frame keeps
// its own time (WebPAnimEncoder would merge it into the one before).
class WebPWriter final : public FrameWriter {
public:
    // Lossless unless a quality from 0 to 100 is given.
    WebPWriter(const std::string& path, bool overwrite, QSize size, std::optional<int> quality, AnimationSettings settings = {});
    ~WebPWriter() override;
    WebPWriter(const WebPWriter&) = delete;
    WebPWriter& operator=(const WebPWriter&) = delete;

    void Add(const Frame& frame) override;
    std::int64_t Finish() override;

    // libwebp's lossless level (0..9) and lossy method (0..6): the fastest
    // levels that keep the files small (see the README's Performance).
    static constexpr int LosslessLevel = 1;
    static constexpr int LossyMethod = 2;
    // The first frame is the whole picture: from this many pixels on, it is
    // made at level 0, three times faster for a file about a tenth larger
    // (at 3840 x 2160 it is otherwise half the export's time).
    static constexpr std::int64_t LargeFirstFrame = 1'000'000;

private:
    OutputFile file_;
    QSize size_;
    WebPConfig config_;
    WebPConfig unchangedConfig_; // for the one-pixel frame that changes nothing
    WebPConfig firstConfig_;     // for the first frame
    AnimationSettings settings_;
    WebPMux* mux_ = nullptr;
    std::vector<std::uint32_t> pixels_; // the frame's rectangle, reused
    std::int64_t frames_ = 0;
};

} // namespace varcanza::render
