#pragma once

// PngFramesWriter: one PNG file a frame, named by a pattern.

#include "frame_writer.h"
#include "frame_pattern.h"
#include "output_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varcanza::render {

// One PNG a frame, named by a pattern. The frames' folder is made if missing,
// with the folders above it (and removed again, if still empty, when the
// command fails). Before anything is written, every name the pattern gives for
// `frames` frames is checked: one taken by a folder (or anything but a file)
// is an error, and so is a file unless `overwrite`; then the temporary files
// that an earlier run of the pattern left when it was killed are removed.
// Each frame goes to a new temporary file in the target folder (closed as
// soon as written, so that long sequences do not run out of file handles).
// Finish puts them in place: a file they replace is first moved aside and put
// back if a later frame cannot be placed, and is removed only once all are
// (so that a failure leaves the frames that were there);
// then, with `overwrite`, the frames of an earlier, longer run (numbers from
// `frames` on, in the same pattern) are removed.
class PngFramesWriter final : public FrameWriter {
public:
    // `out` is the --out argument, for messages. A part of a show numbers
    // its frames from `first` (the show's number for them) and leaves the
    // frames past its own alone; every frame carries `tags` as PNG text.
    PngFramesWriter(const std::string& out, const FramePattern& pattern, std::int64_t frames, bool overwrite,
                    std::int64_t first = 0, bool part = false,
                    std::vector<std::pair<std::string, std::string>> tags = {});
    ~PngFramesWriter() override;
    PngFramesWriter(const PngFramesWriter&) = delete;
    PngFramesWriter& operator=(const PngFramesWriter&) = delete;

    void Add(const Frame& frame) override;
    bool StoresChanges() const override { return false; }
    std::int64_t Finish() override;

    // Qt's PNG quality, which sets zlib's level: 80 is level 1, several
    // times faster than the default and a little larger.
    static constexpr int PngQuality = 80;

private:
    // The checks before anything is written (see the class).
    void CheckFrames();
    // Whether a file name (no folder) is one the pattern gives a frame.
    bool IsFrameName(const std::string& name) const;
    // The frames of an earlier run past this one's last.
    std::vector<std::string> LaterFrames() const;

    std::string out_;
    FramePattern pattern_;
    std::string folder_;
    std::int64_t frames_;
    bool overwrite_;
    std::int64_t first_;
    bool part_;
    std::vector<std::pair<std::string, std::string>> tags_;
    std::int64_t bytes_ = 0;
    MadeFolders folders_; // destroyed after the temporary files in them
    std::vector<std::unique_ptr<OutputFile>> written_;
};

} // namespace varcanza::render
