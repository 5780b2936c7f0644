// The blurred fill behind a contained picture, and the moving picture's
// sampler, at 1080p from a 4000 x 3000 photo: each beside the plain step it
// adds to (a contained placement; a copy of the frame's bytes).

#include "motion.h"
#include "placement.h"
#include "image_pixels.h"
#include "region_sampler.h"
#include "shown_picture.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace varcanza;

const QSize Frame(1920, 1080);

// A 4000 x 3000 picture with detail everywhere, as a photo has.
const QImage& Photo()
{
    static const QImage photo = [] {
        QImage made(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < made.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(made.scanLine(y));
            for (int x = 0; x < made.width(); ++x)
                row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
        }
        return made;
    }();
    return photo;
}

void BM_BlurredFill(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BlurredFill(Photo(), Frame));
}
BENCHMARK(BM_BlurredFill)->Unit(benchmark::kMillisecond);

void BM_PlaceContained(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Place(Photo(), Frame, Fit::Contain, Qt::black));
}
BENCHMARK(BM_PlaceContained)->Unit(benchmark::kMillisecond);

void BM_PlaceBlurred(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Place(Photo(), Frame, Fit::Blur, Qt::black));
}
BENCHMARK(BM_PlaceBlurred)->Unit(benchmark::kMillisecond);

// One moving frame: a rectangle part way through a Ken Burns zoom.
void BM_SampleMovingFrame(benchmark::State& state)
{
    const QImage stage = StagePicture(Photo(), Frame, DefaultZoom, Fit::Cover, Qt::black);
    const MotionPath path({.kind = MotionKind::KenBurns}, Size{stage.width(), stage.height()},
                          Size{Frame.width(), Frame.height()}, 0);
    QImage frame(Frame, stage.format());
    double share = 0;
    for (auto _ : state) {
        SampleRegion(ViewOf(stage), path.At(share), ViewOf(frame));
        share = share >= 1 ? 0 : share + 0.01;
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_SampleMovingFrame)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state)
{
    const QImage still = Place(Photo(), Frame, Fit::Cover, Qt::black);
    QImage frame(Frame, still.format());
    for (auto _ : state) {
        std::memcpy(frame.bits(), still.constBits(), std::size_t(still.sizeInBytes()));
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
