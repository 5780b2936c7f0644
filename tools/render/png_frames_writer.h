#pragma once

#include "frame_writer.h"
#include "options.h"

#include <string>
#include <vector>

namespace varcanza::render {

// One PNG a frame, named by a pattern. Each is written to a new temporary
// file in the target folder (closed as soon as written, so that long
// sequences do not run out of file handles) and all are renamed by Finish.
class PngFramesWriter final : public FrameWriter {
public:
    // `out` is the --out argument, for messages.
    PngFramesWriter(const std::string& out, const FramePattern& pattern);
    ~PngFramesWriter() override;
    PngFramesWriter(const PngFramesWriter&) = delete;
    PngFramesWriter& operator=(const PngFramesWriter&) = delete;

    void Add(const QImage& canvas, int durationMs) override;
    void Finish() override;

private:
    std::string out_;
    FramePattern pattern_;
    std::string temporaryPrefix_;
    std::vector<std::string> temporary_; // a name is emptied once renamed
    std::vector<std::string> placed_;    // renamed by an unfinished Finish
};

} // namespace varcanza::render
