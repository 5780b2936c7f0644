#include "face_finder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <stdexcept>

namespace varcanza::focus {

namespace {

// Frontal faces: each scale 15 % above the last, and a face where at least
// four windows agree, which keeps stray matches rare. Faces smaller than a
// tenth of the shorter side are not looked for: a crop need not keep them,
// and the largest scales cost the most.
constexpr double FrontalStep = 1.15;
constexpr int Neighbours = 4;
constexpr int SmallestShare = 10;
// Faces in profile, looked for only when no face is seen from the front, on
// a copy of half the size with scales a fifth apart: at a third of the cost
// of the frontal search for both ways, and without the stray matches the
// profile model makes in fine detail.
constexpr double ProfileStep = 1.2;

cv::CascadeClassifier Read(const std::string& path)
{
    cv::CascadeClassifier model;
    if (!model.load(path))
        throw std::runtime_error("cannot read the face model " + path + " (Debian's opencv-data holds it)");
    return model;
}

} // namespace

FaceFinder::FaceFinder(const std::string& frontalModel, const std::string& profileModel)
    : frontal_(Read(frontalModel)), profile_(Read(profileModel))
{
}

std::vector<cv::Rect> FaceFinder::Detect(cv::CascadeClassifier& model, const cv::Mat& grey, double step) const
{
    const int smallest = std::min(grey.cols, grey.rows) / SmallestShare;
    std::vector<cv::Rect> faces;
    model.detectMultiScale(grey, faces, step, Neighbours, 0, cv::Size(smallest, smallest));
    return faces;
}

std::vector<cv::Rect> FaceFinder::Find(const cv::Mat& grey)
{
    const std::lock_guard lock(mutex_);
    std::vector<cv::Rect> faces = Detect(frontal_, grey, FrontalStep);
    if (!faces.empty())
        return faces;
    // The profile model knows faces turned one way; the mirrored picture
    // shows it those turned the other way.
    cv::Mat half, mirrored;
    cv::resize(grey, half, cv::Size(std::max(1, grey.cols / 2), std::max(1, grey.rows / 2)), 0, 0, cv::INTER_AREA);
    cv::flip(half, mirrored, 1);
    const double back = double(grey.cols) / half.cols;
    // A face turned only a little may be found both ways: it counts once.
    const auto add = [&](const cv::Rect& face, bool flipped) {
        const int x = flipped ? half.cols - face.x - face.width : face.x;
        const cv::Rect found(int(x * back), int(face.y * back), int(face.width * back), int(face.height * back));
        for (const cv::Rect& seen : faces)
            if (2 * (seen & found).area() > std::min(seen.area(), found.area()))
                return;
        faces.push_back(found);
    };
    for (const cv::Rect& face : Detect(profile_, half, ProfileStep))
        add(face, false);
    for (const cv::Rect& face : Detect(profile_, mirrored, ProfileStep))
        add(face, true);
    return faces;
}

cv::Rect FaceBox(const std::vector<cv::Rect>& faces, cv::Size bounds, int& kept)
{
    kept = 0;
    int widest = 0;
    for (const cv::Rect& face : faces)
        widest = std::max(widest, face.width);
    cv::Rect box;
    for (const cv::Rect& face : faces) {
        if (2 * face.width < widest)
            continue;
        const int side = face.width / 4, below = face.height / 4, above = face.height / 2;
        const cv::Rect grown(face.x - side, face.y - above, face.width + 2 * side, face.height + above + below);
        box = kept == 0 ? grown : (box | grown);
        ++kept;
    }
    return box & cv::Rect(0, 0, bounds.width, bounds.height);
}

} // namespace varcanza::focus
