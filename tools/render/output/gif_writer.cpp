#include "gif_writer.h"

#include "render_error.h"

#include <gif_lib.h>
#include <libimagequant.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace varcanza::render {

namespace {

// The hundredths of a second that `ms` milliseconds round to, halves up.
std::int64_t Centiseconds(std::int64_t ms) { return (ms + 5) / 10; }

// The opaque palette entry nearest to an RGBA8888 pixel.
unsigned NearestOpaque(const liq_palette& palette, std::uint32_t pixel)
{
    const int r = pixel & 0xff, g = (pixel >> 8) & 0xff, b = (pixel >> 16) & 0xff;
    unsigned best = 0;
    int bestDistance = -1;
    for (unsigned i = 0; i < palette.count; ++i) {
        const liq_color& c = palette.entries[i];
        const int distance = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
        if (c.a >= 128 && (bestDistance < 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

template <class T, void (*Free)(T*)>
struct Freed {
    T* p = nullptr;
    ~Freed()
    {
        if (p != nullptr)
            Free(p);
    }
};

} // namespace

GifWriter::GifWriter(const std::string& path, bool overwrite, QSize size, AnimationSettings settings)
    : file_(path, overwrite, "--out '" + path + "'"), size_(size), transparent_(settings.transparent)
{
#ifdef _OPENMP
    // libimagequant's OpenMP threads wait for work by spinning: on a machine
    // of few, busy cores they cost more time than they save (twice the time
    // on two cores), and the frames are quantized one after the other anyway.
    omp_set_num_threads(1);
#endif
    quantizer_ = liq_attr_create();
    if (quantizer_ == nullptr)
        throw std::bad_alloc();
    liq_set_speed(quantizer_, QuantizerSpeed);
    liq_set_max_colors(quantizer_, 256);

    int error = 0;
    gif_ = EGifOpen(this, &GifWriter::WriteBytes, &error);
    if (gif_ == nullptr)
        FailWith(error);
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, size.width(), size.height(), 8, 0, nullptr) == GIF_ERROR)
        FailWith(gif_->Error);
    // The NETSCAPE2.0 application extension counts the plays after the
    // first, 0 for ever; without it a GIF plays once.
    if (settings.loops == 1)
        return;
    static const unsigned char application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const int repeats = settings.loops == 0 ? 0 : settings.loops - 1;
    const unsigned char loops[] = {1, static_cast<unsigned char>(repeats & 0xff), static_cast<unsigned char>(repeats >> 8)};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
        || EGifPutExtensionBlock(gif_, sizeof application, application) == GIF_ERROR
        || EGifPutExtensionBlock(gif_, sizeof loops, loops) == GIF_ERROR
        || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        FailWith(gif_->Error);
}

GifWriter::~GifWriter()
{
    if (gif_ != nullptr)
        EGifCloseFile(gif_, nullptr);
    if (quantizer_ != nullptr)
        liq_attr_destroy(quantizer_);
}

int GifWriter::WriteBytes(GifFileType* gif, const unsigned char* bytes, int size)
{
    auto* writer = static_cast<GifWriter*>(gif->UserData);
    if (!writer->writeError_.empty())
        return 0;
    try {
        writer->file_.Write(bytes, static_cast<std::size_t>(size));
    } catch (const RenderError& error) {
        // No exception crosses giflib; the call that wrote fails instead.
        writer->writeError_ = error.what();
        return 0;
    }
    return size;
}

void GifWriter::FailWith(int gifError)
{
    if (!writeError_.empty())
        throw RenderError(writeError_);
    file_.Fail(std::string("giflib: ") + (GifErrorString(gifError) ? GifErrorString(gifError) : "unknown error"));
}

namespace {

// A see-through canvas as GIF shows it: a pixel less than half opaque is
// transparent (0, the word that takes the transparent entry), any other opaque.
void SeeThroughPixels(const QImage& canvas, std::vector<std::uint32_t>& rgba)
{
    rgba.resize(static_cast<std::size_t>(canvas.width()) * static_cast<std::size_t>(canvas.height()));
    std::uint32_t* out = rgba.data();
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            *out++ = (row[x] >> 24) < 128 ? 0 : row[x] | 0xFF000000u;
    }
}

} // namespace

void GifWriter::Add(const Frame& frame)
{
    const bool first = frames_ == 0;
    QRect rect = frame.change.bounds;
    if (transparent_) {
        rect = frame.canvas.rect();
        SeeThroughPixels(frame.canvas, pixels_);
    } else {
        if (!first && frame.change.Empty())
            rect = QRect(0, 0, 1, 1); // one transparent pixel, to keep the frame's time
        ChangedPixels(frame, rect, pixels_);
    }

    Freed<liq_image, liq_image_destroy> image{
        liq_image_create_rgba(quantizer_, pixels_.data(), rect.width(), rect.height(), 0)};
    if (image.p == nullptr)
        throw std::bad_alloc();
    Freed<liq_result, liq_result_destroy> result;
    if (liq_image_quantize(image.p, quantizer_, &result.p) != LIQ_OK)
        throw RenderError("the GIF quantizer failed on frame " + std::to_string(frames_));
    liq_set_dithering_level(result.p, 1.0f);
    indices_.resize(pixels_.size());
    if (liq_write_remapped_image(result.p, image.p, indices_.data(), indices_.size()) != LIQ_OK)
        throw RenderError("the GIF quantizer failed on frame " + std::to_string(frames_));
    const liq_palette* palette = liq_get_palette(result.p);

    // The palette, its size a power of two as GIF asks; the transparent
    // entry, if any, stands for every unchanged pixel.
    int transparent = NO_TRANSPARENT_COLOR;
    int colours = 2;
    while (colours < static_cast<int>(palette->count))
        colours *= 2;
    std::vector<GifColorType> entries(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i) {
        entries[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
        if (palette->entries[i].a < 128 && transparent == NO_TRANSPARENT_COLOR)
            transparent = static_cast<int>(i);
    }
    if (transparent != NO_TRANSPARENT_COLOR) {
        // Only an unchanged pixel may show through: one that changed never
        // takes the transparent entry (a quantizer could, in principle, map it there).
        for (std::size_t i = 0; i < pixels_.size(); ++i) {
            if (pixels_[i] == 0)
                indices_[i] = static_cast<unsigned char>(transparent);
            else if (indices_[i] == transparent)
                indices_[i] = static_cast<unsigned char>(NearestOpaque(*palette, pixels_[i]));
        }
    }
    Freed<ColorMapObject, GifFreeMapObject> map{GifMakeMapObject(colours, entries.data())};
    if (map.p == nullptr)
        throw std::bad_alloc();

    elapsedMs_ += frame.durationMs;
    const std::int64_t start = Centiseconds(elapsedMs_ - frame.durationMs);
    GraphicsControlBlock control{};
    control.DisposalMode = transparent_ ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::min<std::int64_t>(Centiseconds(elapsedMs_) - start, 65535));
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR
        || EGifPutImageDesc(gif_, rect.left(), rect.top(), rect.width(), rect.height(), false, map.p) == GIF_ERROR)
        FailWith(gif_->Error);
    for (int y = 0; y < rect.height(); ++y) {
        if (EGifPutLine(gif_, indices_.data() + static_cast<std::size_t>(y) * rect.width(), rect.width()) == GIF_ERROR)
            FailWith(gif_->Error);
    }
    ++frames_;
}

std::int64_t GifWriter::Finish()
{
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR)
        FailWith(error);
    return file_.Commit();
}

} // namespace varcanza::render
