#pragma once

// Where a picture without faces draws the eye: the region that stands out
// from its surroundings by colour, and by edges and texture.

#include <opencv2/core.hpp>

#include <optional>

namespace varcanza::focus {

// The salience of each cell of a SalienceSide x SalienceSide grid over the
// picture (RGBX, 4 bytes a pixel), as floats: how far the cell's colour lies
// from the mean colour of the picture's border in CIELAB (the border is most
// often background), plus the energy of its lightness's gradient (edges and
// texture), each scaled to a mean of 1 over the grid. All zero for a flat
// picture.
cv::Mat SalienceMap(const cv::Mat& rgbx);
inline constexpr int SalienceSide = 64;

// The box around the picture's salient region, in its pixels: the centroid
// of the cells above the map's mean, weighted by how far above it they are,
// give or take twice their spread on each axis (a little past the edge of a
// uniform object, at the square root of 3). Nothing for a flat picture.
std::optional<cv::Rect> SalientBox(const cv::Mat& rgbx);

} // namespace varcanza::focus
