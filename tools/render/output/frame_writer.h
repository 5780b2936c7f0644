#pragma once

// FrameWriter, what every output format implements, and what a frame is to
// it: the canvas, the frame before, what changed and how long it shows.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <string>
#include <vector>

namespace varcanza::render {

// What changed in a frame since the one before: the pixels that differ lie in
// `parts` (each trimmed to its changed pixels), and `bounds` holds them all.
// The first frame is all new: one part, the whole canvas.
struct Change {
    QRect bounds;
    std::vector<QRect> parts;

    bool Empty() const { return parts.empty(); }
};

// One frame as the writers see it.
struct Frame {
    const QImage& canvas;   // RGBX8888 (RGBA8888 for a see-through animation), of the export's size
    const QImage& previous; // the frame before (the first frame's is null)
    const Change& change;   // how `canvas` differs from `previous`
    int durationMs;         // how long it is shown
};

// How an animation (WebP, GIF) plays and shows.
struct AnimationSettings {
    int loops = 0; // how many times it plays in all; 0: for ever
    // Whether its frames are see-through: RGBA8888 canvases, not
    // premultiplied, instead of RGBX8888.
    bool transparent = false;
};

// Where an export's frames go, one after the other. Nothing shows at the
// target until Finish; a writer destroyed before it leaves nothing behind.
// Failures throw RenderError.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    virtual void Add(const Frame& frame) = 0;
    // Whether Add reads the frame's change; a writer that takes whole frames
    // gets the whole canvas as changed (or no change, for a frame that is
    // the one before again), and no previous frame.
    virtual bool StoresChanges() const { return true; }
    // Puts everything written in place; returns the bytes written.
    virtual std::int64_t Finish() = 0;
};

// Follows an export's frames and finds what changed from one to the next.
class ChangeTracker {
public:
    explicit ChangeTracker(QSize size);

    // The change from the previous frame to `canvas`, looked for only within
    // `hint` (where pixels were set since the previous frame).
    Change Next(const QImage& canvas, const QRegion& hint) const;
    // The frame before the one Next looked at.
    const QImage& Previous() const { return previous_; }
    // Takes `canvas` as the previous frame, copying only what changed.
    void Advance(const QImage& canvas, const Change& change);

private:
    QImage previous_;
};

// The pixels of `frame` in `rect`, row by row as RGBA8888 words, with every
// pixel that did not change transparent (0): what an animation's frame holds
// when it is drawn over the one before.
void ChangedPixels(const Frame& frame, QRect rect, std::vector<std::uint32_t>& rgba);

} // namespace varcanza::render
