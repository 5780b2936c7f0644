// The focus module's entry points (focus_module_api.h): faces first (in the
// whole picture, else within its salient region), else salience, on the small copy of a picture the program hands over. No
// exception leaves the module; a status and one line of English do.

#include "face_finder.h"
#include "focus_module_api.h"
#include "salience.h"

#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <vector>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

// Only the entry points leave the module (the rest is hidden by the build).
#if defined(_WIN32)
#define VARCANZA_FOCUS_EXPORT __declspec(dllexport)
#else
#define VARCANZA_FOCUS_EXPORT __attribute__((visibility("default")))
#endif

namespace varcanza::focus {

namespace {

constexpr int LargestSide = 4096;

// Copies `text` into the caller's message buffer, cut to fit.
void Say(char* message, std::size_t size, const char* text)
{
    if (message != nullptr && size > 0)
        std::snprintf(message, size, "%s", text);
}

// The face finder, made on first use; a failure to read its models is
// tried again on the next call (the file may have been installed since).
FaceFinder& Faces()
{
    static std::mutex mutex;
    static std::unique_ptr<FaceFinder> finder;
    const std::lock_guard lock(mutex);
    if (!finder)
        finder = std::make_unique<FaceFinder>(VARCANZA_FRONTAL_FACE_MODEL, VARCANZA_PROFILE_FACE_MODEL);
    return *finder;
}

int Find(const VarcanzaFocusPicture& picture, VarcanzaFocusBox& box)
{
    // The caller's pixels, seen without a copy.
    const cv::Mat rgbx(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.pixels),
                       static_cast<std::size_t>(picture.stride));
    cv::Mat grey;
    cv::cvtColor(rgbx, grey, cv::COLOR_RGBA2GRAY);
    cv::equalizeHist(grey, grey);
    int kept = 0;
    cv::Rect found = FaceBox(Faces().Find(grey), rgbx.size(), kept);
    int kind = VARCANZA_FOCUS_FACES;
    if (kept == 0) {
        const std::optional<cv::Rect> salient = SalientBox(rgbx);
        if (!salient)
            return VARCANZA_FOCUS_NONE;
        // A face too small to be looked for in the whole picture may be in
        // its salient region (a figure in a landscape, a head seen from the
        // side): looked for there, down to a tenth of the region's side. The
        // box then holds the face, which a cover keeps, not the whole figure.
        const cv::Rect region = *salient & cv::Rect(0, 0, grey.cols, grey.rows);
        std::vector<cv::Rect> inside = region.area() > 0 ? Faces().Find(grey(region)) : std::vector<cv::Rect>{};
        for (cv::Rect& face : inside)
            face += region.tl();
        found = FaceBox(inside, rgbx.size(), kept);
        if (kept == 0) {
            found = *salient;
            kind = VARCANZA_FOCUS_SALIENCE;
        }
    }
    box = {found.x, found.y, found.width, found.height, kind, kept};
    return VARCANZA_FOCUS_FOUND;
}

} // namespace

} // namespace varcanza::focus

extern "C" {

VARCANZA_FOCUS_EXPORT int varcanza_focus_interface(void)
{
    return VARCANZA_FOCUS_INTERFACE;
}

VARCANZA_FOCUS_EXPORT int varcanza_focus_find(const VarcanzaFocusPicture* picture, VarcanzaFocusBox* box,
                                              char* message, size_t message_size)
{
    using varcanza::focus::Say;
    if (picture == nullptr || box == nullptr || picture->struct_size < sizeof(VarcanzaFocusPicture)
        || picture->pixels == nullptr || picture->width < 1 || picture->height < 1
        || picture->width > varcanza::focus::LargestSide || picture->height > varcanza::focus::LargestSide
        || picture->stride < ptrdiff_t{4} * picture->width) {
        Say(message, message_size, "the focus module was called without a picture it takes");
        return VARCANZA_FOCUS_BAD_CALL;
    }
    try {
        return varcanza::focus::Find(*picture, *box);
    } catch (const std::bad_alloc&) {
        Say(message, message_size, "out of memory");
        return VARCANZA_FOCUS_NO_MEMORY;
    } catch (const std::exception& error) {
        Say(message, message_size, error.what());
        return VARCANZA_FOCUS_FAILED;
    } catch (...) {
        Say(message, message_size, "the focus module failed");
        return VARCANZA_FOCUS_FAILED;
    }
}

} // extern "C"
