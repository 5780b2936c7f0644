/*
 * Loads the picture module from beside the program on first use, resolves its entry points and
 * checks its interface number, then wraps one opened picture and the pixels read from it. Module()
 * builds the function table once, and the constructor, destructor, Read and the pixels' cleanup
 * all go through it. A non-empty error makes the constructor report ModuleMissing without calling
 * the module. The constructor reads the header alone; Read wraps the module's pixels in a QImage
 * without copying them, and that image frees them through the module. A no-memory status from
 * either call is thrown as std::bad_alloc.
 */
#include "reader_module.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <array>
#include <new>
#include <type_traits>

namespace varcanza {

namespace {

using MessageBuffer = std::array<char, 1024>;

// The module's functions, resolved once when a picture first needs them;
// the module stays loaded until the program ends.
struct Functions {
    decltype(&varcanza_pictures_interface) interface = nullptr;
    decltype(&varcanza_picture_open) open = nullptr;
    decltype(&varcanza_picture_read) read = nullptr;
    decltype(&varcanza_pixels_free) pixelsFree = nullptr;
    decltype(&varcanza_picture_close) close = nullptr;
    QString error; // why it cannot be used
};

// The folder of the running program, where the module lies beside it, with
// or without an application object.
QString ProgramFolder()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without an application object, the running executable's own link gives its folder, with
    // symbolic links resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

const Functions& Module()
{
    // Built once, on the first call; a function-local static is initialised under the language's
    // thread-safe guard.
    static const Functions module = [] {
        Functions m;
        // Static, so the library object, and the module it loaded, outlive this lambda.
        static QLibrary library(ProgramFolder() + QStringLiteral("/varcanza-pictures"));
        const auto resolve = [](auto& function, const char* name) {
            // The cast uses the type of the member the reference names, so one lambda resolves
            // every signature.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // The interface number is checked before anything else is resolved, so a module of another
        // build is never called.
        if (!resolve(m.interface, "varcanza_pictures_interface"))
            m.error = QStringLiteral("the picture module did not load: ") + library.errorString();
        else if (m.interface() != VARCANZA_PICTURES_INTERFACE)
            m.error = QStringLiteral("the picture module beside the program belongs to another version of it");
        else if (!resolve(m.open, "varcanza_picture_open") || !resolve(m.read, "varcanza_picture_read")
                 || !resolve(m.pixelsFree, "varcanza_pixels_free") || !resolve(m.close, "varcanza_picture_close"))
            m.error = QStringLiteral("the picture module is incomplete: ") + library.errorString();
        // The error stays empty only when all five functions resolved and the interface matched.
        return m;
    }();
    return module;
}

// Any value other than the two alpha formats, an unknown one included, is read as RGBX8888.
QImage::Format QtFormat(int32_t format)
{
    switch (format) {
    case VARCANZA_PIXELS_RGBA8888:
        return QImage::Format_RGBA8888;
    case VARCANZA_PIXELS_RGBA8888_PREMULTIPLIED:
        return QImage::Format_RGBA8888_Premultiplied;
    default:
        return QImage::Format_RGBX8888;
    }
}

} // namespace

ModulePicture::ModulePicture(const QString& path, VarcanzaPictureKind kind)
{
    const Functions& module = Module();
    // picture_ stays null, so Open() is false and Read returns a null image.
    if (!module.error.isEmpty()) {
        status_ = ModuleMissing;
        message_ = module.error;
        return;
    }
    VarcanzaPictureHeader header{};
    // struct_size tells the module which layout of the struct the caller was built with.
    header.struct_size = sizeof header;
    // Zero-filled, so the message reads as empty when the module writes nothing.
    MessageBuffer message{};
    status_ = module.open(QFile::encodeName(path).constData(), kind, &picture_, &header, message.data(),
                          message.size());
    if (status_ == VARCANZA_PICTURE_NO_MEMORY)
        throw std::bad_alloc();
    message_ = QString::fromUtf8(message.data());
    // Only a successful open sets the size; otherwise it stays invalid.
    if (status_ == VARCANZA_PICTURE_OK)
        size_ = QSize(header.width, header.height);
}

ModulePicture::~ModulePicture()
{
    // A non-null picture means the module loaded, so close is resolved.
    if (picture_)
        Module().close(picture_);
}

QImage ModulePicture::Read(QRect part, int factor)
{
    if (!picture_)
        return {};
    const Functions& module = Module();
    VarcanzaPictureRequest request{};
    request.struct_size = sizeof request;
    request.x = part.x();
    request.y = part.y();
    request.width = part.width();
    request.height = part.height();
    request.factor = factor;
    // On the heap because it must outlive this call: the QImage's cleanup receives it.
    auto* pixels = new VarcanzaPixels{};
    pixels->struct_size = sizeof *pixels;
    MessageBuffer message{};
    status_ = module.read(picture_, &request, pixels, message.data(), message.size());
    message_ = QString::fromUtf8(message.data());
    if (status_ != VARCANZA_PICTURE_OK) {
        // On failure no image owns it yet, so it is freed here.
        delete pixels;
        if (status_ == VARCANZA_PICTURE_NO_MEMORY)
            throw std::bad_alloc();
        return {};
    }
    // The picture keeps the module's pixels, and lets go of them with itself.
    QImage picture(
        pixels->pixels, pixels->width, pixels->height, pixels->stride, QtFormat(pixels->format),
        [](void* given) {
            // The lambda captures nothing and finds the module again through Module().
            auto* pixels = static_cast<VarcanzaPixels*>(given);
            Module().pixelsFree(pixels);
            delete pixels;
        },
        pixels);
    // The srgb flag wins over a profile; with neither, no colour space is set.
    if (pixels->srgb)
        picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    else if (pixels->icc)
        picture.setColorSpace(QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(pixels->icc), static_cast<qsizetype>(pixels->icc_size))));
    return picture;
}

} // namespace varcanza
