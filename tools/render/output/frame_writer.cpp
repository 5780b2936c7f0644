/*
 * Finds and extracts what changed between consecutive frames. ChangeTracker keeps a copy of the
 * last frame. Next trims each hinted rectangle to the pixels that differ from that copy, without
 * changing the copy. Advance then copies only those parts into the copy, so Next and Advance must
 * be called with the same canvas and change. ChangedPixels turns a frame's change into a buffer in
 * which unchanged pixels stay zero.
 */
#include "frame_writer.h"

#include <algorithm>
#include <cstring>

namespace varcanza::render {

namespace {

// Treats each 4-byte RGBX pixel as a single 32-bit word.
const std::uint32_t* Row(const QImage& image, int y) { return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)); }

// The smallest rectangle within `rect` that holds every pixel in which the
// two pictures differ; empty if none does.
QRect Trimmed(const QImage& now, const QImage& before, QRect rect)
{
    const auto rowDiffers = [&](int y) {
        return std::memcmp(Row(now, y) + rect.left(), Row(before, y) + rect.left(),
                           static_cast<std::size_t>(rect.width()) * 4)
            != 0;
    };
    int top = rect.top();
    int bottom = rect.bottom();
    // If every row is equal, the top scan runs past the bottom and the result is empty.
    while (top <= bottom && !rowDiffers(top))
        ++top;
    if (top > bottom)
        return {};
    // This scan needs no bound, because the row at top is known to differ.
    while (!rowDiffers(bottom))
        --bottom;
    // left and right start outside the rectangle, and each row only searches the range not yet
    // covered. If one row gives left 5, the next row scans only x below 5.
    int left = rect.right() + 1;
    int right = rect.left() - 1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* a = Row(now, y);
        const std::uint32_t* b = Row(before, y);
        int x = rect.left();
        while (x < left && a[x] == b[x])
            ++x;
        left = x;
        x = rect.right();
        while (x > right && a[x] == b[x])
            --x;
        right = x;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

ChangeTracker::ChangeTracker(QSize size) : previous_(size, QImage::Format_RGBX8888) {}

Change ChangeTracker::Next(const QImage& canvas, const QRegion& hint) const
{
    Change change;
    for (const QRect& rect : hint) {
        // The hint is clipped to the canvas before its rows are read.
        const QRect part = Trimmed(canvas, previous_, rect & canvas.rect());
        if (part.isEmpty())
            continue;
        change.parts.push_back(part);
        // bounds is the union of all the trimmed parts.
        change.bounds |= part;
    }
    return change;
}

void ChangeTracker::Advance(const QImage& canvas, const Change& change)
{
    for (const QRect& part : change.parts) {
        // Only the changed parts are copied, which is enough to make the copy match the canvas
        // again.
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(previous_.scanLine(y) + part.left() * 4, canvas.constScanLine(y) + part.left() * 4,
                        static_cast<std::size_t>(part.width()) * 4);
    }
}

void ChangedPixels(const Frame& frame, QRect rect, std::vector<std::uint32_t>& rgba)
{
    // Zeros are transparent, so every pixel that did not change stays invisible in the output.
    rgba.assign(static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(rect.height()), 0);
    // Without a previous frame, every pixel of the parts is taken, whether it changed or not.
    const bool first = frame.previous.isNull();
    for (const QRect& whole : frame.change.parts) {
        const QRect part = whole & rect;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const std::uint32_t* now = Row(frame.canvas, y);
            // The pointer is shifted by rect.left(), so out[x] can be indexed with canvas x.
            std::uint32_t* out = rgba.data() + static_cast<std::size_t>(y - rect.top()) * rect.width() - rect.left();
            if (first) {
                std::memcpy(out + part.left(), now + part.left(), static_cast<std::size_t>(part.width()) * 4);
                continue;
            }
            const std::uint32_t* before = Row(frame.previous, y);
            for (int x = part.left(); x <= part.right(); ++x) {
                if (now[x] != before[x])
                    out[x] = now[x]; // RGBX's fourth byte is 0xFF: opaque
            }
        }
    }
}

} // namespace varcanza::render
