#include "warm_up.h"

#include <QBuffer>
#include <QImageReader>

#include <system_error>

#ifdef VARCANZA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace varcanza {

WarmUp::WarmUp(const std::function<void()>& work)
{
    try {
        thread_ = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to spare: the work is done where it is first needed, as it would be anyway.
    }
}

WarmUp::~WarmUp() { Wait(); }

void WarmUp::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

void ReadFontConfiguration()
{
#ifdef VARCANZA_HAVE_FONTCONFIG
    FcInit();
#endif
}

void LoadPictureDecoder(const QByteArray& format)
{
    // A reader asked whether it can read an empty buffer in the format
    // loads the decoder for it, and finds nothing to read.
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    QImageReader reader(&nothing, format);
    reader.setAutoDetectImageFormat(false);
    reader.canRead();
}

} // namespace varcanza
