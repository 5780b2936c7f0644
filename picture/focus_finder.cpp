/*
 * Finds the box a picture is about through an external focus module. FocusFinder loads the module
 * on first use under its mutex, checks its interface number, then resolves its find function; the
 * outcome and any error stay fixed for the finder's life. Find scales the picture to a small RGBX
 * copy, hands it to the module, and maps the returned box back to the picture's pixels, rounded
 * outward. Load, Tell, error_ and told_ are used only under mutex_. FindFocus keeps one finder for
 * the whole program, made on its first call.
 */
#include "focus_finder.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdint>

namespace varcanza {

QSize FocusSearchSize(QSize size)
{
    // A 400x300 picture is searched as it is; a 4000x3000 one becomes 640x480.
    if (size.width() <= FocusSearchSide && size.height() <= FocusSearchSide)
        return size;
    // A very thin picture, such as 10000x5, would otherwise scale to a side of 0; it keeps at
    // least 1 pixel.
    return size.scaled(FocusSearchSide, FocusSearchSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

FocusFinder::FocusFinder(const QString& modulePath) : library_(modulePath) {}

bool FocusFinder::Load()
{
    // A failed load is not tried again: every later call gets the same answer, and error_ keeps
    // its reason.
    if (tried_)
        return find_ != nullptr;
    tried_ = true;
    const auto interface =
        reinterpret_cast<decltype(&varcanza_focus_interface)>(library_.resolve("varcanza_focus_interface"));
    // The version is checked before the find function is resolved, so that a module of another
    // interface is never called.
    if (interface == nullptr)
        error_ = "the focus module did not load (" + library_.errorString().toStdString() + ")";
    else if (interface() != VARCANZA_FOCUS_INTERFACE)
        error_ = "the focus module beside the program belongs to another version of it";
    else if (find_ = reinterpret_cast<decltype(&varcanza_focus_find)>(library_.resolve("varcanza_focus_find"));
             find_ == nullptr)
        error_ = "the focus module is incomplete (" + library_.errorString().toStdString() + ")";
    return find_ != nullptr;
}

void FocusFinder::Tell(const std::string& problem, const FocusNote& note)
{
    // A call without a note does not use up the one telling, so a later call with a note still
    // hears it.
    if (told_ || !note)
        return;
    told_ = true;
    note(problem + "; pictures are framed by their middle");
}

std::string FocusFinder::Error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

std::optional<Focus> FindFocus(const QImage& picture, const FocusNote& note)
{
    static FocusFinder finder(QCoreApplication::applicationDirPath() + QStringLiteral("/varcanza-focus"));
    return finder.Find(picture, note);
}

std::optional<Focus> FocusFinder::Find(const QImage& picture, const FocusNote& note)
{
    if (picture.isNull())
        return std::nullopt;
    {
        // Only loading is locked; find_ is called outside the lock.
        const std::lock_guard lock(mutex_);
        if (!Load()) {
            Tell(error_, note);
            return std::nullopt;
        }
    }
    const QSize size = FocusSearchSize(picture.size());
    QImage copy = picture;
    // A photo many times the copy's size is thinned first, as a smooth
    // scaling's cost follows the pixels it reads.
    if (picture.width() > 4 * size.width() && picture.height() > 4 * size.height())
        copy = copy.scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (copy.size() != size)
        copy = copy.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The module reads 4 bytes a pixel in R G B X order, which this format gives.
    copy.convertTo(QImage::Format_RGBX8888);

    VarcanzaFocusPicture searched{};
    searched.struct_size = sizeof searched;
    searched.pixels = copy.constBits();
    searched.width = copy.width();
    searched.height = copy.height();
    searched.stride = copy.bytesPerLine();
    VarcanzaFocusBox box{};
    std::array<char, 512> message{};
    const int status = find_(&searched, &box, message.data(), message.size());
    // No focus is not a failure: the note hears nothing.
    if (status == VARCANZA_FOCUS_NONE)
        return std::nullopt;
    if (status != VARCANZA_FOCUS_FOUND) {
        const std::lock_guard lock(mutex_);
        Tell("the focus module failed: " + std::string(message.data()), note);
        return std::nullopt;
    }
    // From the copy's pixels to the picture's, outward.
    const auto scaled = [](std::int64_t at, int whole, int part, bool up) {
        // Left and top edges round down, right and bottom round up, so the box never shrinks: with
        // a 640-wide copy of a 6000-wide picture, a right edge at 201 maps to 1884.375, taken as
        // 1885.
        return int((at * whole + (up ? part - 1 : 0)) / part);
    };
    const int left = scaled(box.x, picture.width(), size.width(), false);
    const int top = scaled(box.y, picture.height(), size.height(), false);
    const int right = scaled(std::int64_t{box.x} + box.width, picture.width(), size.width(), true);
    const int bottom = scaled(std::int64_t{box.y} + box.height, picture.height(), size.height(), true);
    Focus focus;
    // Rounding up can pass the picture's edge; the box is kept inside it.
    focus.box = QRect(left, top, right - left, bottom - top).intersected(picture.rect());
    if (focus.box.isEmpty())
        return std::nullopt;
    focus.kind = box.kind == VARCANZA_FOCUS_FACES ? Focus::Kind::Faces : Focus::Kind::Salience;
    focus.faces = box.faces;
    focus.searched = size;
    return focus;
}

} // namespace varcanza
