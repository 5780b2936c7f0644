#pragma once

// A picture made smaller by a whole factor as its rows arrive, each block of
// factor x factor pixels averaged into one: how a picture too large to hold
// whole is read for an output that needs less of it.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace varcanza {

class BoxReduction {
public:
    // How the source's rows hold alpha: none (the fourth byte ignored),
    // straight (blocks then averaged by their pixels' opacity), or already
    // multiplied into the colours.
    enum class Alpha { None, Straight, Premultiplied };

    // Keeps `part` of a source picture, each side divided by `factor` (the
    // pixels of a last, incomplete block dropped).
    BoxReduction(QRect part, int factor, Alpha alpha);

    QSize Size() const { return result_.size(); }
    // Whether source row `y` or any row after it is still wanted.
    bool Wants(int y) const { return y < last_; }
    // Takes source row `y` as 4 bytes a pixel, R, G, B, A, from column 0; rows come in order, those outside the part
    // are ignored.
    void AddRow(int y, const std::uint8_t* rgba);
    // The reduced picture: RGBA8888_Premultiplied where any of it can be
    // seen through, RGBX8888 otherwise. Rows that never came are black (or
    // transparent).
    QImage Take();

private:
    QRect part_;
    int factor_;
    Alpha alpha_;
    int last_; // one past the last source row that lands in the result
    std::vector<std::uint64_t> sums_; // R, G, B, A of each result column
    QImage result_;
};

} // namespace varcanza
