#include "tiff_rows.h"

#include "box_reduction.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace varcanza {

namespace {

// libtiff's messages are of no use to the user: a failure shows in what a call returns.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Rows decoded at a time: a band of a 65500-pixel-wide picture is 16 MB.
constexpr int BandRows = 64;

} // namespace

TiffRows::TiffRows(const QString& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    tiff_ = TIFFOpenExt(QFile::encodeName(path).constData(), "r", options);
    TIFFOpenOptionsFree(options);
    char message[1024];
    if (!tiff_ || !TIFFRGBAImageOK(tiff_, message) || !TIFFRGBAImageBegin(&image_, tiff_, 0, message))
        return;
    open_ = image_.width > 0 && image_.height > 0 && image_.width <= 0x7fffffff && image_.height <= 0x7fffffff;
    // The rows as stored: the loader turns the picture as Qt's reader would.
    image_.req_orientation = image_.orientation;
    size_ = QSize(static_cast<int>(image_.width), static_cast<int>(image_.height));
    std::uint32_t length = 0;
    void* profile = nullptr;
    if (TIFFGetField(tiff_, TIFFTAG_ICCPROFILE, &length, &profile) && profile && length > 0)
        colourSpace_ = QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), static_cast<qsizetype>(length)));
}

TiffRows::~TiffRows()
{
    if (image_.tif)
        TIFFRGBAImageEnd(&image_);
    if (tiff_)
        TIFFClose(tiff_);
}

bool TiffRows::ReadInto(BoxReduction& reduction)
{
    if (!open_)
        return false;
    const int width = size_.width();
    std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * BandRows);
    for (int top = 0; top < size_.height() && reduction.Wants(top); top += BandRows) {
        const int rows = std::min(BandRows, size_.height() - top);
        image_.row_offset = top;
        image_.col_offset = 0;
        if (!TIFFRGBAImageGet(&image_, band.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows)))
            return false;
        // Each pixel a word of A, B, G, R from its high byte: R, G, B, A in memory.
        for (int row = 0; row < rows; ++row) {
            std::uint32_t* pixels = band.data() + static_cast<std::size_t>(row) * width;
            if constexpr (std::endian::native == std::endian::big)
                for (int x = 0; x < width; ++x)
                    pixels[x] = __builtin_bswap32(pixels[x]);
            reduction.AddRow(top + row, reinterpret_cast<const std::uint8_t*>(pixels));
        }
    }
    return true;
}

} // namespace varcanza
