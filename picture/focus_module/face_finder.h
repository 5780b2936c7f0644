#pragma once

// Faces in a picture, through OpenCV's cascade detectors and the models
// Debian's opencv-data ships: faces seen from the front, else in profile
// either way.

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace varcanza::focus {

class FaceFinder {
public:
    // Reads the two models (files of OpenCV's cascade format); throws
    // std::runtime_error naming a file that cannot be read.
    FaceFinder(const std::string& frontalModel, const std::string& profileModel);

    // The faces in a grey picture, in its pixels: those seen from the front,
    // or, when there are none, those in profile (either way, at half the
    // picture's size). Faces narrower than a tenth of the picture's
    // shorter side are left out.
    std::vector<cv::Rect> Find(const cv::Mat& grey);

private:
    std::vector<cv::Rect> Detect(cv::CascadeClassifier& model, const cv::Mat& grey, double step) const;

    cv::CascadeClassifier frontal_;
    cv::CascadeClassifier profile_;
    std::mutex mutex_; // a model is not to be run from two threads at once
};

// The box to keep of `faces`: the union of those at least half as wide as
// the widest (so that a face far behind, or a stray match, does not stretch
// it), grown by a quarter of a face's size at the sides and below (chin) and
// by half of it above (hair), inside `bounds`. `kept` says how many faces it
// holds. Empty for no faces.
cv::Rect FaceBox(const std::vector<cv::Rect>& faces, cv::Size bounds, int& kept);

} // namespace varcanza::focus
