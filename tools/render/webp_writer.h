#pragma once

#include "frame_writer.h"

#include <QSaveFile>
#include <QSize>

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varcanza::render {

// An animated WebP that loops forever, built frame by frame with libwebp: each
// frame after the first holds only the rectangle that changed since the one
// before (its corner moved up and left to even coordinates, as WebP asks),
// drawn over the previous frame. A frame that changes nothing still becomes a
// frame, of one unchanged pixel, so that every frame keeps its own time
// (WebPAnimEncoder would merge it into the one before). The file is written
// beside the target under a temporary name and renamed by Finish.
class WebPWriter final : public FrameWriter {
public:
    // Lossless unless a quality from 0 to 100 is given.
    WebPWriter(const std::string& path, QSize size, std::optional<int> quality);
    ~WebPWriter() override;
    WebPWriter(const WebPWriter&) = delete;
    WebPWriter& operator=(const WebPWriter&) = delete;

    void Add(const QImage& canvas, int durationMs) override;
    void Finish() override;

    // libwebp's lossless level (0..9) and lossy method (0..6): the fastest
    // levels that keep the files small (see the README's Performance).
    static constexpr int LosslessLevel = 1;
    static constexpr int LossyMethod = 2;

private:
    struct Rect {
        int left, top, right, bottom; // [left, right) x [top, bottom)
    };
    // What changed against the previous frame; empty if nothing did.
    Rect Changed(const QImage& canvas) const;

    std::string path_;
    QSaveFile file_;
    QSize size_;
    std::vector<std::uint32_t> previous_; // the last frame's pixels, row by row
    WebPConfig config_;
    WebPConfig unchangedConfig_; // for the one-pixel frame that changes nothing
    WebPMux* mux_ = nullptr;
    std::int64_t frames_ = 0;
};

} // namespace varcanza::render
