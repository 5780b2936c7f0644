#include "export.h"

#include "demonstration.h"
#include "effects.h"
#include "memory_pane.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>

#include <webp/encode.h>
#include <webp/mux.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace varcanza::render {

namespace {

constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = 40'000'000;

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int) { interrupted = 1; }

// Ctrl-C or a termination request ends the export between two frames, through
// the same clean-up as any failure, so that no temporary file stays behind.
void StopOnInterrupt()
{
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
}

void ThrowIfInterrupted()
{
    if (interrupted)
        throw ExportError("interrupted; nothing was written");
}

std::string Shown(const std::string& option, const QString& path)
{
    return option + " '" + QFile::encodeName(path).toStdString() + "'";
}

// A pane over the pixels of a picture in RGBX8888 (0xFFBBGGRR words, as the
// window's panes), that counts the points set on it and calls `stopped` when
// the count reaches `stop`.
class CanvasPane final : public SurfacePane {
public:
    explicit CanvasPane(QImage& canvas)
    {
        Attach(reinterpret_cast<std::uint32_t*>(canvas.bits()), canvas.width(), canvas.height(),
               canvas.bytesPerLine() / 4);
    }

    void PSet(float x, float y, Colour colour) override
    {
        Put(x, y, colour);
        if (++steps == stop) [[unlikely]]
            stopped();
    }

    std::int64_t steps = 0;
    std::int64_t stop = -1;
    std::function<void()> stopped;
};

template <PaneOperations P>
void PlayEffect(const ExportOptions& options, P& Src, P& Dst)
{
    switch (options.effect) {
    case Effect::Sweep:
        return SweepReveal(Src, Dst, options.byRows);
    case Effect::Interlace:
        return InterlaceReveal(Src, Dst, options.passes, options.byRows);
    case Effect::Quadrant:
        return QuadrantReveal(Src, Dst);
    case Effect::Curtain:
        return CurtainReveal(Src, Dst, options.fromSides);
    case Effect::Split:
        return SplitReveal(Src, Dst);
    case Effect::Demo:
        break;
    }
}

// Runs the effect, or each run of the demonstration with `reset` before every
// run but the first.
template <PaneOperations P, class Reset>
void Play(const ExportOptions& options, P& Src, P& Dst, Reset&& reset)
{
    if (options.effect != Effect::Demo)
        return PlayEffect(options, Src, Dst);
    bool first = true;
    for (const auto run : DemonstrationRuns<P>()) {
        if (!first)
            reset();
        first = false;
        run(Src, Dst);
    }
}

// A progress bar on stderr, redrawn in place.
class Progress {
public:
    Progress(bool shown, std::int64_t frames) : shown_(shown), frames_(frames) {}

    void Update(std::int64_t done)
    {
        if (!shown_)
            return;
        const int percent = static_cast<int>(done * 100 / std::max<std::int64_t>(frames_, 1));
        if (percent == percent_ && done != frames_)
            return;
        percent_ = percent;
        constexpr int width = 30;
        char bar[width + 1];
        const int filled = percent * width / 100;
        for (int i = 0; i < width; ++i)
            bar[i] = i < filled ? '#' : '-';
        bar[width] = '\0';
        std::fprintf(stderr, "\rexport [%s] %3d%%  frame %lld/%lld", bar, percent, static_cast<long long>(done),
                     static_cast<long long>(frames_));
        std::fflush(stderr);
        drawn_ = true;
    }

    // Ends the bar's line, if one was drawn.
    void End()
    {
        if (drawn_)
            std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    bool shown_;
    std::int64_t frames_;
    int percent_ = -1;
    bool drawn_ = false;
};

// An animated WebP built frame by frame: each frame after the first holds
// only the rectangle that changed since the one before (its corner moved up
// and left to even coordinates, as WebP asks), drawn over the previous frame.
// A frame that changes nothing still becomes a frame, of one unchanged pixel,
// so that the animation has every frame at its own time. (WebPAnimEncoder
// would merge such frames into the one before.)
class WebPWriter {
public:
    WebPWriter(const std::string& path, QSize size, std::optional<int> quality)
        : path_(path), file_(QFile::decodeName(path.c_str())), size_(size),
          previous_(static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()))
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw ExportError("cannot write --out '" + path_ + "': " + file_.errorString().toStdString());
        mux_ = WebPMuxNew();
        if (!WebPConfigInit(&config_) || !WebPConfigInit(&unchangedConfig_) || mux_ == nullptr)
            throw ExportError("cannot start the WebP encoder (libwebp version mismatch?)");
        if (quality) {
            config_.lossless = 0;
            config_.quality = static_cast<float>(*quality);
            config_.method = LossyMethod;
        } else {
            WebPConfigLosslessPreset(&config_, LosslessLevel);
        }
        WebPConfigLosslessPreset(&unchangedConfig_, 0);
    }
    ~WebPWriter() { WebPMuxDelete(mux_); }
    WebPWriter(const WebPWriter&) = delete;
    WebPWriter& operator=(const WebPWriter&) = delete;

    // Adds a frame of the given duration; `canvas` is RGBX8888 of the writer's size.
    void Add(const QImage& canvas, int durationMs)
    {
        const int width = size_.width();
        const int height = size_.height();
        const auto* bits = canvas.constBits();
        const qsizetype stride = canvas.bytesPerLine();
        const auto row = [&](int y) { return reinterpret_cast<const std::uint32_t*>(bits + y * stride); };
        const auto previousRow = [&](int y) { return previous_.data() + static_cast<std::size_t>(y) * width; };

        int left = 0, top = 0, right = width, bottom = height; // [left, right) x [top, bottom)
        bool lossless = config_.lossless != 0;
        if (frames_ > 0) {
            const auto rowChanged = [&](int y) {
                return std::memcmp(row(y), previousRow(y), static_cast<std::size_t>(width) * 4) != 0;
            };
            top = 0;
            while (top < height && !rowChanged(top))
                ++top;
            if (top == height) {
                // Nothing changed: one pixel, exactly as it is.
                right = bottom = 1;
                top = 0;
                lossless = true;
            } else {
                bottom = height;
                while (!rowChanged(bottom - 1))
                    --bottom;
                left = width;
                right = 0;
                for (int y = top; y < bottom; ++y) {
                    const std::uint32_t* now = row(y);
                    const std::uint32_t* before = previousRow(y);
                    int l = 0;
                    while (l < left && now[l] == before[l])
                        ++l;
                    left = std::min(left, l);
                    int r = width;
                    while (r > right && now[r - 1] == before[r - 1])
                        --r;
                    right = std::max(right, r);
                }
                left &= ~1;
                top &= ~1;
            }
        }
        for (int y = top; y < bottom; ++y)
            std::memcpy(previousRow(y) + left, row(y) + left, static_cast<std::size_t>(right - left) * 4);

        WebPPicture picture;
        WebPMemoryWriter memory;
        if (!WebPPictureInit(&picture))
            throw ExportError("cannot start the WebP encoder");
        WebPMemoryWriterInit(&memory);
        struct Cleanup {
            WebPPicture& picture;
            WebPMemoryWriter& memory;
            ~Cleanup()
            {
                WebPPictureFree(&picture);
                WebPMemoryWriterClear(&memory);
            }
        } cleanup{picture, memory};

        picture.use_argb = lossless ? 1 : 0;
        picture.width = right - left;
        picture.height = bottom - top;
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &memory;
        if (!WebPPictureImportRGBX(&picture, bits + top * stride + left * 4, static_cast<int>(stride)))
            throw std::bad_alloc();
        const WebPConfig& config = lossless == (config_.lossless != 0) ? config_ : unchangedConfig_;
        if (!WebPEncode(&config, &picture))
            throw ExportError("the WebP encoder failed on frame " + std::to_string(frames_) + " (error "
                              + std::to_string(picture.error_code) + ")");

        WebPMuxFrameInfo frame{};
        frame.bitstream.bytes = memory.mem;
        frame.bitstream.size = memory.size;
        frame.x_offset = left;
        frame.y_offset = top;
        frame.duration = durationMs;
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_NO_BLEND;
        if (WebPMuxPushFrame(mux_, &frame, 1) != WEBP_MUX_OK)
            throw ExportError("the WebP encoder could not add frame " + std::to_string(frames_));
        ++frames_;
    }

    // Writes the animation, looping forever, and puts it in place.
    void Finish()
    {
        WebPMuxAnimParams params{};
        params.bgcolor = 0xFFFFFFFFu;
        params.loop_count = 0;
        WebPData data;
        WebPDataInit(&data);
        if (WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK
            || WebPMuxSetCanvasSize(mux_, size_.width(), size_.height()) != WEBP_MUX_OK
            || WebPMuxAssemble(mux_, &data) != WEBP_MUX_OK) {
            WebPDataClear(&data);
            throw ExportError("the WebP encoder could not assemble the animation");
        }
        const qint64 written = file_.write(reinterpret_cast<const char*>(data.bytes), static_cast<qint64>(data.size));
        WebPDataClear(&data);
        if (written < 0 || !file_.commit())
            throw ExportError("cannot write --out '" + path_ + "': " + file_.errorString().toStdString());
    }

    // Lossless level 0..9 and lossy method 0..6: the fastest that keep files small (see README).
    static constexpr int LosslessLevel = 1;
    static constexpr int LossyMethod = 2;

private:
    std::string path_;
    QSaveFile file_; // a temporary file beside the target until commit
    QSize size_;
    std::vector<std::uint32_t> previous_;
    WebPConfig config_;
    WebPConfig unchangedConfig_;
    WebPMux* mux_ = nullptr;
    std::int64_t frames_ = 0;
};

// One PNG a frame, each written to a temporary file in the target folder and
// all renamed once the last is written. The temporary files are closed as they
// are written, so that long sequences do not run out of file handles.
class PngWriter {
public:
    PngWriter(const std::string& out, const FramePattern& pattern) : out_(out), pattern_(pattern)
    {
        // The folder is the part of the pattern before its file name.
        const auto slash = pattern.prefix.rfind('/');
        folder_ = slash == std::string::npos ? "./" : pattern.prefix.substr(0, slash + 1);
        const QFileInfo folder(QFile::decodeName(folder_.c_str()));
        if (!folder.isDir())
            throw ExportError("cannot write --out '" + out_ + "': no folder '" + folder_ + "'");
        if (!folder.isWritable())
            throw ExportError("cannot write --out '" + out_ + "': the folder '" + folder_ + "' is not writable");
        temporaryPrefix_ = folder_ + ".varcanza-export-" + std::to_string(::getpid()) + "-";
    }
    ~PngWriter()
    {
        // Whatever was not put in place goes.
        for (const std::string& name : temporary_) {
            if (!name.empty())
                std::remove(name.c_str());
        }
        for (const std::string& name : placed_)
            std::remove(name.c_str());
    }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    void Add(const QImage& canvas)
    {
        const std::string name = temporaryPrefix_ + std::to_string(temporary_.size()) + ".png";
        QFile file(QFile::decodeName(name.c_str()));
        // A new file only: never through a name that is already there.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw ExportError("cannot write --out '" + out_ + "': " + file.errorString().toStdString());
        temporary_.push_back(name);
        QImageWriter writer(&file, "png");
        if (!writer.write(canvas) || !file.flush())
            throw ExportError("cannot write --out '" + out_ + "': " + writer.errorString().toStdString());
        file.close();
        if (file.error() != QFileDevice::NoError)
            throw ExportError("cannot write --out '" + out_ + "': " + file.errorString().toStdString());
    }

    void Finish()
    {
        for (std::size_t i = 0; i < temporary_.size(); ++i) {
            const std::string name = pattern_.Format(static_cast<std::int64_t>(i));
            if (std::rename(temporary_[i].c_str(), name.c_str()) != 0)
                throw ExportError("cannot write '" + name + "': " + std::strerror(errno));
            placed_.push_back(name);
            temporary_[i].clear();
        }
        placed_.clear();
        temporary_.clear();
    }

private:
    std::string out_;
    FramePattern pattern_;
    std::string folder_;
    std::string temporaryPrefix_;
    std::vector<std::string> temporary_; // emptied once renamed
    std::vector<std::string> placed_;
};

} // namespace

QColor PaneBackground() { return QGuiApplication::palette().color(QPalette::Button); }

QImage ReadPicture(const QString& path, const std::string& option)
{
    const std::string shown = Shown(option, path);
    const QFileInfo info(path);
    if (!info.exists())
        throw ExportError(shown + ": no such file");
    if (!info.isFile())
        throw ExportError(shown + ": not a file");
    if (!info.isReadable())
        throw ExportError(shown + ": not readable");
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!reader.canRead())
        throw ExportError(shown + ": not a picture in a format Qt reads");
    if (size.isValid()
        && (size.width() > MaxPictureSide || size.height() > MaxPictureSide
            || qint64(size.width()) * size.height() > MaxPicturePixels))
        throw ExportError(shown + ": the picture is too large (" + std::to_string(size.width()) + " x "
                          + std::to_string(size.height()) + "); at most 16384 pixels a side and 40 megapixels");
    QImage picture = reader.read();
    if (picture.isNull())
        throw ExportError(shown + ": cannot read the picture: " + reader.errorString().toStdString());
    return picture;
}

QImage ComposeAsPane(QImage picture, const QColor& background)
{
    // Only the top-left part shows; the format conversion goes pixel by pixel,
    // so cutting first changes nothing but the time it takes.
    if (picture.width() > PaneInnerSize.width() || picture.height() > PaneInnerSize.height())
        picture = picture.copy(0, 0, std::min(picture.width(), PaneInnerSize.width()),
                               std::min(picture.height(), PaneInnerSize.height()));
    picture.convertTo(QImage::Format_RGBX8888);
    QImage canvas(PaneInnerSize, QImage::Format_RGBX8888);
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas;
}

std::int64_t CountSteps(const ExportOptions& effect, QSize size)
{
    std::int64_t steps = 0;
    TracePane source(size.width(), size.height());
    TracePane destination(size.width(), size.height(), [&steps](std::int32_t, std::int32_t) { ++steps; });
    Play(effect, source, destination, [] {});
    return steps;
}

void PlayFrames(const ExportOptions& options, const QImage& from, const QImage& to, const FrameTiming& timing,
                const FrameHandler& frame)
{
    if (from.size() != to.size() || from.format() != QImage::Format_RGBX8888
        || to.format() != QImage::Format_RGBX8888)
        throw std::invalid_argument("PlayFrames: two RGBX8888 canvases of one size expected");
    QImage source = from.copy();
    QImage destination = to.copy();
    CanvasPane Src(source);
    CanvasPane Dst(destination);

    std::int64_t next = 0;
    const auto showDue = [&] {
        while (next < timing.Frames() && timing.StepsAt(next) <= Dst.steps)
            frame(next++, std::as_const(destination));
        Dst.stop = next < timing.Frames() ? timing.StepsAt(next) : -1;
    };
    Dst.stopped = showDue;
    showDue();
    Play(options, Src, Dst, [&] {
        std::memcpy(destination.bits(), to.constBits(), static_cast<std::size_t>(to.sizeInBytes()));
    });
    while (next < timing.Frames())
        frame(next++, std::as_const(destination));
}

int RunExport(const ExportOptions& options)
{
    std::optional<Progress> progress;
    try {
        QImageReader::setAllocationLimit(512);
        const QString folder = QCoreApplication::applicationDirPath();
        const QString fromPath = options.from.empty() ? folder + QStringLiteral("/02.jpg")
                                                      : QFile::decodeName(options.from.c_str());
        const QString toPath
            = options.to.empty() ? folder + QStringLiteral("/01.jpg") : QFile::decodeName(options.to.c_str());
        const QColor background = PaneBackground();
        const QImage from = ComposeAsPane(ReadPicture(fromPath, "--from"), background);
        const QImage to = ComposeAsPane(ReadPicture(toPath, "--to"), background);

        const FrameTiming timing(CountSteps(options, PaneInnerSize), options.fps, options.duration);
        if (timing.Frames() > MaxFrames)
            throw ExportError("the export would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000: lower --fps or give --duration");
        progress.emplace(!options.quiet && isatty(STDERR_FILENO), timing.Frames());
        StopOnInterrupt();

        if (options.outputKind == OutputKind::WebP) {
            WebPWriter writer(options.out, PaneInnerSize, options.quality);
            PlayFrames(options, from, to, timing, [&](std::int64_t k, const QImage& canvas) {
                ThrowIfInterrupted();
                writer.Add(canvas, static_cast<int>(timing.StartMs(k + 1) - timing.StartMs(k)));
                progress->Update(k + 1);
            });
            ThrowIfInterrupted();
            writer.Finish();
        } else {
            PngWriter writer(options.out, options.pattern);
            PlayFrames(options, from, to, timing, [&](std::int64_t k, const QImage& canvas) {
                ThrowIfInterrupted();
                writer.Add(canvas);
                progress->Update(k + 1);
            });
            ThrowIfInterrupted();
            writer.Finish();
        }
        progress->End();
        return 0;
    } catch (const ExportError& error) {
        if (progress)
            progress->End();
        std::fprintf(stderr, "varcanza-render: %s\n", error.what());
    } catch (const Overflow&) {
        if (progress)
            progress->End();
        std::fprintf(stderr, "varcanza-render: the run ended in an overflow; nothing was written\n");
    } catch (const std::bad_alloc&) {
        if (progress)
            progress->End();
        std::fprintf(stderr, "varcanza-render: out of memory; nothing was written\n");
    }
    return 1;
}

} // namespace varcanza::render
