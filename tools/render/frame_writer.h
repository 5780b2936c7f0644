#pragma once

#include <QImage>

namespace varcanza::render {

// Where an export's frames go, one after the other. Nothing shows at the
// target until Finish; a writer destroyed before it leaves nothing behind.
// Failures throw ExportError.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // The next frame, shown for `durationMs`; `canvas` is RGBX8888 of the export's size.
    virtual void Add(const QImage& canvas, int durationMs) = 0;
    // Puts everything written in place.
    virtual void Finish() = 0;
};

} // namespace varcanza::render
