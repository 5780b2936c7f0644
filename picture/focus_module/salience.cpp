#include "salience.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace varcanza::focus {

namespace {

// The border whose colour stands for the background: this many cells deep.
constexpr int BorderCells = 3;
// Blurs, in cells: the colour a little, so that texture does not read as
// colour; the gradient's energy more, so that an object's edges fill it in.
constexpr double ColourBlur = 1.0;
constexpr double EdgeBlur = 2.0;
// The box reaches this many standard deviations each side of the centroid.
constexpr double SpreadReach = 2.0;

// `map` scaled to a mean of 1; left as it is when it is all zero.
cv::Mat ToMeanOne(const cv::Mat& map)
{
    const double mean = cv::mean(map)[0];
    return mean > 1e-6 ? cv::Mat(map / mean) : map;
}

} // namespace

cv::Mat SalienceMap(const cv::Mat& rgbx)
{
    cv::Mat small, rgb, lab;
    cv::resize(rgbx, small, cv::Size(SalienceSide, SalienceSide), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(rgb, CV_32F, 1.0 / 255);
    cv::cvtColor(rgb, lab, cv::COLOR_RGB2Lab);
    cv::GaussianBlur(lab, lab, cv::Size(), ColourBlur, ColourBlur, cv::BORDER_REPLICATE);

    const cv::Rect inner(BorderCells, BorderCells, SalienceSide - 2 * BorderCells, SalienceSide - 2 * BorderCells);
    cv::Mat border = cv::Mat::ones(lab.size(), CV_8U);
    border(inner).setTo(0);
    const cv::Scalar background = cv::mean(lab, border);
    cv::Mat difference = lab - background, distance;
    cv::Mat channels[3];
    cv::split(difference, channels);
    cv::magnitude(channels[0], channels[1], distance);
    cv::magnitude(distance, channels[2], distance);

    cv::split(lab, channels);
    cv::Mat dx, dy, edges;
    cv::Sobel(channels[0], dx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(channels[0], dy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::magnitude(dx, dy, edges);
    cv::GaussianBlur(edges, edges, cv::Size(), EdgeBlur, EdgeBlur, cv::BORDER_REPLICATE);
    return ToMeanOne(distance) + ToMeanOne(edges);
}

std::optional<cv::Rect> SalientBox(const cv::Mat& rgbx)
{
    const cv::Mat map = SalienceMap(rgbx);
    const double mean = cv::mean(map)[0];
    double weight = 0, sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
    for (int y = 0; y < map.rows; ++y) {
        const float* row = map.ptr<float>(y);
        for (int x = 0; x < map.cols; ++x) {
            const double w = row[x] - mean;
            if (!(w > 1e-6))
                continue;
            // The cell's middle, in cells.
            const double cx = x + 0.5, cy = y + 0.5;
            weight += w;
            sumX += w * cx;
            sumY += w * cy;
            sumXX += w * cx * cx;
            sumYY += w * cy * cy;
        }
    }
    if (!(weight > 0))
        return std::nullopt;
    const double meanX = sumX / weight, meanY = sumY / weight;
    // Half a cell more, so that a single cell gives its own box.
    const double reachX = SpreadReach * std::sqrt(std::max(0.0, sumXX / weight - meanX * meanX)) + 0.5;
    const double reachY = SpreadReach * std::sqrt(std::max(0.0, sumYY / weight - meanY * meanY)) + 0.5;
    // From cells to the picture's pixels, outward.
    const double cellWidth = double(rgbx.cols) / map.cols, cellHeight = double(rgbx.rows) / map.rows;
    const int left = int(std::floor((meanX - reachX) * cellWidth));
    const int top = int(std::floor((meanY - reachY) * cellHeight));
    const int right = int(std::ceil((meanX + reachX) * cellWidth));
    const int bottom = int(std::ceil((meanY + reachY) * cellHeight));
    const cv::Rect box = cv::Rect(left, top, right - left, bottom - top) & cv::Rect(0, 0, rgbx.cols, rgbx.rows);
    if (box.empty())
        return std::nullopt;
    return box;
}

} // namespace varcanza::focus
