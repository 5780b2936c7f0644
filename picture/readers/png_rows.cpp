#include "png_rows.h"

#include "box_reduction.h"

#include <csetjmp>
#include <vector>

namespace varcanza {

namespace {

void ReadBytes(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (file->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        png_error(png, "cut short");
}

// libpng's errors end at the setjmp of the call that met them; its warnings
// are of no use to the user.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

} // namespace

PngRows::PngRows(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::ReadOnly))
        return;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (png_)
        info_ = png_create_info_struct(png_);
    if (!info_)
        return;
    png_set_read_fn(png_, &file_, ReadBytes);
    open_ = ReadHeader();
    if (!open_)
        return;
    const png_uint_32 width = png_get_image_width(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    if (width > 0x7fffffff || height > 0x7fffffff) {
        open_ = false;
        return;
    }
    size_ = QSize(static_cast<int>(width), static_cast<int>(height));
}

PngRows::~PngRows()
{
    if (png_)
        png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

bool PngRows::ReadHeader()
{
    // Nothing with a destructor lives in this frame past setjmp.
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
    png_read_info(png_, info_);
    if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE)
        return false;
    const int type = png_get_color_type(png_, info_);
    seeThrough_ = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, info_, PNG_INFO_tRNS);
    png_set_expand(png_); // palette to RGB, small greys to 8 bits, tRNS to alpha
    png_set_scale_16(png_); // rounded, as Qt rounds
    png_set_gray_to_rgb(png_);
    if (!seeThrough_)
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png_, info_);

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png_, info_, &name, &compression, &profile, &length) && profile)
        colourSpace_ = QColorSpace::fromIccProfile(
            QByteArray::fromRawData(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(length)));
    else if (png_get_valid(png_, info_, PNG_INFO_sRGB))
        colourSpace_ = QColorSpace(QColorSpace::SRgb);
    return png_get_rowbytes(png_, info_) == static_cast<size_t>(png_get_image_width(png_, info_)) * 4;
}

bool PngRows::ReadInto(BoxReduction& reduction)
{
    if (!open_)
        return false;
    std::vector<png_byte> row(png_get_rowbytes(png_, info_));
    png_bytep data = row.data();
    // Nothing with a destructor is made in this frame past setjmp.
    if (setjmp(png_jmpbuf(png_)))
        return false;
    for (int y = 0; y < size_.height() && reduction.Wants(y); ++y) {
        png_read_row(png_, data, nullptr);
        reduction.AddRow(y, data);
    }
    return true;
}

} // namespace varcanza
