#pragma once

// GifWriter: an animated GIF (libimagequant's palettes, giflib), each frame
// only the part that changed.

#include "frame_writer.h"
#include "output_file.h"

#include <QSize>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GifFileType;
struct liq_attr;

namespace varcanza::render {

// An animated GIF. A see-through one has a transparent palette entry for the
// pixels less than half opaque, and each frame is whole, drawn after the one
// before is cleared (a pixel that turns transparent could not show otherwise).
// Otherwise each frame gets a palette of its own,
// made by libimagequant from the pixels the frame shows and applied with
// dithering, and holds only the rectangle around what changed, with the
// unchanged pixels transparent so that the frame before shows through.
// GIF counts time in hundredths of a second: frame k starts at round(k
// milliseconds / 10) of the export's timing, so that a frame at 30 frames a
// second lasts 3 or 4 hundredths and the whole keeps its length. giflib
// writes the file, through an OutputFile.
class GifWriter final : public FrameWriter {
public:
    GifWriter(const std::string& path, bool overwrite, QSize size, AnimationSettings settings = {});
    ~GifWriter() override;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void Add(const Frame& frame) override;
    std::int64_t Finish() override;

    // libimagequant's speed, from 1 (best) to 10 (fastest).
    static constexpr int QuantizerSpeed = 8;

private:
    static int WriteBytes(GifFileType* gif, const unsigned char* bytes, int size);
    // Throws the write's own error if one failed, else one that names giflib's.
    [[noreturn]] void FailWith(int gifError);

    OutputFile file_;
    QSize size_;
    bool transparent_;
    GifFileType* gif_ = nullptr;
    liq_attr* quantizer_ = nullptr;
    std::string writeError_; // the first write that failed
    std::vector<std::uint32_t> pixels_;
    std::vector<unsigned char> indices_;
    std::int64_t frames_ = 0;
    std::int64_t elapsedMs_ = 0;
};

} // namespace varcanza::render
