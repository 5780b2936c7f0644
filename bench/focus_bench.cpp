// Finding what a 12-megapixel photo is about: the focus module's search on
// the small copy (a face found; no face, so the profiles and the salience
// too) and FindFocus on the whole photo, scaling included, beside placing
// the photo as a 1080p cover, which every shown picture costs.

#include "focus_finder.h"
#include "placement.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace varcanza;

const QString Astronaut = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/astronaut.png");

// A 4000 x 3000 picture with detail everywhere, as a photo has; with the
// astronaut's portrait in it, 1800 pixels high, when `face`.
QImage Photo(bool face)
{
    QImage made(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < made.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(made.scanLine(y));
        for (int x = 0; x < made.width(); ++x)
            row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255);
    }
    if (face) {
        QPainter painter(&made);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(1500, 600, 1800, 1800), QImage(Astronaut));
    }
    return made;
}

const QImage& WithFace()
{
    static const QImage photo = Photo(true);
    return photo;
}

const QImage& WithoutFace()
{
    static const QImage photo = Photo(false);
    return photo;
}

// Runs FindFocus on `picture` for the benchmark, which fails unless it finds `kind`.
void Search(benchmark::State& state, const QImage& picture, Focus::Kind kind)
{
    std::string note;
    const std::optional<Focus> first = FindFocus(picture, [&](const std::string& text) { note = text; });
    if (!first || first->kind != kind) {
        state.SkipWithError(note.empty() ? "not the focus expected" : note.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FindFocus(picture));
}

void BM_FocusOfCopyWithFace(benchmark::State& state)
{
    const QImage copy = WithFace().scaled(FocusSearchSize(WithFace().size()), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
    Search(state, copy, Focus::Kind::Faces);
}
BENCHMARK(BM_FocusOfCopyWithFace)->Unit(benchmark::kMillisecond);

void BM_FocusOfCopyWithoutFace(benchmark::State& state)
{
    const QImage copy = WithoutFace().scaled(FocusSearchSize(WithoutFace().size()), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    Search(state, copy, Focus::Kind::Salience);
}
BENCHMARK(BM_FocusOfCopyWithoutFace)->Unit(benchmark::kMillisecond);

void BM_FocusOfPhoto(benchmark::State& state)
{
    Search(state, WithFace(), Focus::Kind::Faces);
}
BENCHMARK(BM_FocusOfPhoto)->Unit(benchmark::kMillisecond);

void BM_PlaceCover(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Place(WithFace(), QSize(1920, 1080), Fit::Cover, Qt::black));
}
BENCHMARK(BM_PlaceCover)->Unit(benchmark::kMillisecond);

} // namespace

// FindFocus finds its module beside the program, which a QCoreApplication knows.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
