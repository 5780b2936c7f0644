#include "slideshow.h"

#include "composite.h"
#include "demonstration.h"
#include "image_pixels.h"
#include "output_file.h"
#include "read_picture.h"
#include "render_error.h"
#include "render_job.h"
#include "reveal_map.h"
#include "shown_picture.h"
#include "slide_list.h"
#include "slide_timing.h"
#include "stop_signals.h"
#include "video_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <future>
#include <random>

namespace varcanza::render {

namespace {

// A list is a few lines a picture: more than this is not a list.
constexpr qint64 MaxListBytes = 16 << 20;

std::string ReadListText(const std::string& list)
{
    const std::string shown = "--list '" + list + "'";
    const QFileInfo info(QtPath(list));
    if (!info.exists())
        throw RenderError(shown + ": no such file");
    if (!info.isFile())
        throw RenderError(shown + ": not a regular file");
    if (info.size() > MaxListBytes)
        throw RenderError(shown + ": larger than 16 MB; a list has one picture a line");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw RenderError(shown + ": " + file.errorString().toStdString());
    const QByteArray text = file.read(MaxListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw RenderError(shown + ": " + file.errorString().toStdString());
    return text.toStdString();
}

// Whether the picture can be read at all: the loader's checks and a decode
// at the smallest size the format allows, without keeping anything.
std::optional<std::string> Unreadable(const Slide& slide)
{
    try {
        ReadPicture(slide.path, slide.shown, QSize(1, 1), Fit::Cover);
        return std::nullopt;
    } catch (const RenderError& error) {
        return error.what();
    }
}

// Seconds as people write them: "3 s", "2.5 s", "3.142 s".
std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string shown = text;
    while (shown.ends_with('0'))
        shown.pop_back();
    if (shown.ends_with('.'))
        shown.pop_back();
    return shown + " s";
}

// A picture ready to be shown, and the map of the reveal that brings it in.
struct Prepared {
    ShownPicture picture;
    RevealMap reveal;
};

} // namespace

std::vector<Slide> GatherSlides(const SlideshowOptions& options)
{
    std::vector<Slide> slides;
    const Fit fit = options.output.fit.value_or(Fit::Auto);
    if (options.list.empty()) {
        for (const std::string& picture : options.pictures)
            slides.push_back({QtPath(picture), "'" + picture + "'", options.hold, std::nullopt, options.motion, fit, {}});
        return slides;
    }
    const SlideList list = ParseSlideList(ReadListText(options.list));
    if (!list.error.empty())
        throw RenderError("--list '" + options.list + "': " + list.error);
    const QDir folder = QFileInfo(QtPath(options.list)).absoluteDir();
    for (const SlideLine& line : list.slides) {
        const QString path = folder.filePath(QString::fromUtf8(line.picture));
        std::optional<EffectSettings> effect = line.effect;
        // A dissolve whose line names no seed takes --seed.
        if (effect && !line.seedGiven && options.reveals.effectSeed && effect->Info().OptionIndex("seed"))
            effect->Set("seed", *options.reveals.effectSeed);
        const MotionOptions motion{line.motion.value_or(options.motion.kind), line.zoom.value_or(options.motion.zoom),
                                   options.motion.seed};
        slides.push_back({path,
                          "'" + line.picture + "' (--list '" + options.list + "', line " + std::to_string(line.line) + ")",
                          line.hold.value_or(options.hold), effect, motion, line.fit.value_or(fit), line.caption});
    }
    return slides;
}

std::vector<EffectSettings> RevealsOf(const std::vector<Slide>& slides, const SlideReveals& options)
{
    std::vector<EffectSettings> reveals;
    // A generator whose sequence the C++ standard fixes: the same seed gives the same show everywhere.
    std::mt19937_64 random(options.randomSeed.value_or(0));
    for (std::size_t i = 1; i < slides.size(); ++i) {
        const std::size_t turn = i - 1;
        EffectSettings effect = options.randomSeed ? DemonstrationEffects[random() % DemonstrationEffects.size()]
            : !options.effects.empty()             ? options.effects[turn % options.effects.size()]
                                                   : DemonstrationEffects[turn % DemonstrationEffects.size()];
        reveals.push_back(slides[i].effect.value_or(effect));
    }
    return reveals;
}

int RunSlideshow(const SlideshowOptions& options)
{
    const OutputOptions& output = options.output;
    RenderJob job("slideshow", output.quiet);
    return job.Run([&] {
        const QColor background = BackgroundOf(output, "slideshow");
        const bool transparent = background.alpha() < 255;
        RenderJob::CheckTarget(output);

        // Every picture is checked before anything is written.
        std::vector<Slide> slides = GatherSlides(options);
        std::vector<Slide> readable;
        for (Slide& slide : slides) {
            ThrowIfStopped();
            if (const auto problem = Unreadable(slide)) {
                if (!options.skipBad)
                    throw RenderError(*problem);
                job.Note(*problem + "; left out");
                continue;
            }
            readable.push_back(std::move(slide));
        }
        slides = std::move(readable);
        if (slides.empty())
            throw RenderError("no picture of the show could be read");

        std::vector<double> holds;
        for (const Slide& slide : slides)
            holds.push_back(slide.hold);
        const double transition = options.reveals.seconds;
        if (options.fitToAudio) {
            const double seconds = AudioLength(options.audio);
            holds = SlideTiming::FittedHolds(holds, transition, seconds);
            if (holds.empty())
                throw RenderError("--audio '" + options.audio + "' lasts " + SecondsText(seconds)
                                  + ", shorter than the reveals alone: give a shorter --transition");
        }
        const SlideTiming timing(holds, transition, output.fps.num, output.fps.den);
        if (timing.Frames() < 1)
            throw RenderError("the show would last no frame: give a --hold or --transition above 0");
        if (!IsVideo(output.kind) && timing.Frames() > MaxFrames)
            throw RenderError("the show would have " + std::to_string(timing.Frames())
                              + " frames, more than 100000 for an animation or frames: lower --fps or write a video");
        const std::vector<EffectSettings> reveals = RevealsOf(slides, options.reveals);
        const QSize size(output.width, output.height);
        const QString font = QString::fromStdString(options.font);

        // The picture being prepared on the second thread. Declared after
        // everything it reads, so that leaving early waits for it first.
        std::future<Prepared> next;
        const auto prepare = [&](std::size_t i) {
            return std::async(std::launch::async, [&, i] {
                const Slide& slide = slides[i];
                std::vector<Caption> captions;
                if (i == 0 && !options.title.empty())
                    captions.emplace_back(QString::fromStdString(options.title), size, CaptionRole::Title, font);
                if (!slide.caption.empty())
                    captions.emplace_back(QString::fromStdString(slide.caption), size, CaptionRole::Caption, font);
                const QImage picture
                    = ReadPicture(slide.path, slide.shown, ShownPicture::DecodeSizeFor(size, slide.motion), slide.fit);
                Prepared prepared{ShownPicture(picture, size, slide.fit, background, slide.motion, static_cast<int>(i),
                                               std::move(captions)),
                                  {}};
                if (i > 0) {
                    prepared.reveal = RevealMap::Of(reveals[i - 1], size.width(), size.height());
                    RenderJob::CheckComplete(prepared.reveal);
                }
                return prepared;
            });
        };
        next = prepare(0);
        Prepared current = next.get();
        ThrowIfStopped();

        // Where frame k falls in picture i's time on screen, from its reveal
        // in to the end of its reveal out: the middle of the frame, as a share.
        const auto shareOf = [&timing](int i, std::int64_t k) {
            const std::int64_t start = i == 0 ? 0 : timing.RevealStart(i - 1);
            const std::int64_t end = i + 1 < timing.Pictures() ? timing.HoldStart(i + 1) : timing.Frames();
            return end > start ? (static_cast<double>(k - start) + 0.5) / static_cast<double>(end - start) : 0.0;
        };

        job.Open(output, size, timing.Frames(), transparent, {options.audio, options.audioLoop});
        const QRegion all(QRect(QPoint(0, 0), size));
        QImage canvas(size, current.picture.At(0).format());
        for (int i = 0; i < timing.Pictures(); ++i) {
            const std::size_t n = static_cast<std::size_t>(i);
            // The next picture is read while this one is held.
            if (n + 1 < slides.size())
                next = prepare(n + 1);
            const std::int64_t held = timing.RevealStart(i) - timing.HoldStart(i);
            if (current.picture.Moves()) {
                // A moving picture is a new frame every frame, in an animation too.
                for (std::int64_t f = 0; f < held; ++f)
                    job.Add(current.picture.At(shareOf(i, timing.HoldStart(i) + f)), all);
            } else {
                if (!job.SteadyRate() && held > 0)
                    job.Add(current.picture.At(0), all, held);
                for (std::int64_t f = 0; job.SteadyRate() && f < held; ++f)
                    job.Add(current.picture.At(0), f == 0 ? all : QRegion());
            }
            if (n + 1 == slides.size())
                break;
            Prepared coming = next.get();
            const std::int64_t frames = timing.HoldStart(i + 1) - timing.RevealStart(i);
            for (std::int64_t f = 0; f < frames; ++f) {
                const std::int64_t k = timing.RevealStart(i) + f;
                Composite(RowsOf(current.picture.At(shareOf(i, k))), RowsOf(coming.picture.At(shareOf(i + 1, k))),
                          coming.reveal,
                          {SlideTiming::StepsAt(f, frames, coming.reveal.Steps(), options.reveals.easing),
                           options.reveals.softness},
                          RowsOf(canvas));
                job.Add(canvas, all);
            }
            current = std::move(coming);
            current.reveal = RevealMap();
        }
        job.Finish(std::to_string(slides.size()) + (slides.size() == 1 ? " picture" : " pictures"));
    });
}

} // namespace varcanza::render
