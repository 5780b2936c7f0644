#pragma once

// What a picture is about: the box a cover crop or a camera move should keep
// whole, found by the focus module (its faces, else its most salient region)
// on a small copy of the picture, the module loaded only when first asked.

#include <QImage>
#include <QLibrary>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "focus_module_api.h"

namespace varcanza {

struct Focus {
    enum class Kind { Faces, Salience };
    QRect box; // in the picture's own (upright) pixels, inside it
    Kind kind = Kind::Salience;
    int faces = 0;  // how many faces the box holds; 0 for salience
    QSize searched; // the copy the search ran on: the box is as fine as its pixels
};

// The longest side of the copy searched: faces down to a tenth of its
// shorter side are found, in some tens of milliseconds.
inline constexpr int FocusSearchSide = 640;

// The size of the copy searched for a picture of `size`: made to fit inside
// FocusSearchSide x FocusSearchSide, keeping its shape, never enlarged.
QSize FocusSearchSize(QSize size);

// Hears, once, why pictures are framed without their focus.
using FocusNote = std::function<void(const std::string&)>;

// The focus module behind a path, loaded on first use and kept loaded.
// Safe to use from several threads.
class FocusFinder {
public:
    // `modulePath` as QLibrary takes it (the suffix may be left out).
    explicit FocusFinder(const QString& modulePath);
    FocusFinder(const FocusFinder&) = delete;
    FocusFinder& operator=(const FocusFinder&) = delete;

    // The focus of `picture`, or none: nothing in it stands out, or the
    // module cannot be used or failed, which `note` hears the first time only
    // (one line; the picture is then framed by its middle). Never throws for
    // the module's sake.
    std::optional<Focus> Find(const QImage& picture, const FocusNote& note = {});

    // Why the module cannot be used; empty while it can, or before first use.
    std::string Error() const;

private:
    // Loads the module on first use; says whether it can be used.
    bool Load();
    void Tell(const std::string& problem, const FocusNote& note);

    QLibrary library_;
    decltype(&varcanza_focus_find) find_ = nullptr;
    bool tried_ = false;
    bool told_ = false;
    std::string error_;
    mutable std::mutex mutex_;
};

// FocusFinder::Find through the module beside the program's own file
// (varcanza-focus), one finder for the whole program.
std::optional<Focus> FindFocus(const QImage& picture, const FocusNote& note = {});

} // namespace varcanza
