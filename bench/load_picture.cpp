// Loads one picture for a 1920 x 1080 cover, as an export or a show does (the
// loader, then the placement), RUNS times, and prints each load's seconds,
// one a line: the decoding cost of a format, measured by bench/measure_formats.py.

#include "picture_loader.h"
#include "placement.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: load_picture PICTURE RUNS\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = std::atoi(argv[2]);
    const QSize frame(1920, 1080);
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        try {
            const QImage picture = varcanza::LoadPicture(
                path, {.format = {}, .upright = true, .atLeast = frame, .atLeastMode = Qt::KeepAspectRatioByExpanding});
            const QImage placed = varcanza::Place(picture, frame, varcanza::Fit::Cover, Qt::black);
            if (placed.size() != frame)
                return 1;
        } catch (const varcanza::LoadError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return 0;
}
