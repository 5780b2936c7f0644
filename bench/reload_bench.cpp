// Loading both pictures as the window does after every run (read, decode, set
// on the panes) beside decoding the same two files with the JPEG library alone.
// The pictures are the ones the build puts beside the program, in the folder
// that holds this benchmark too.

#include "form1.h"
#include "presenter.h"

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varcanza;

// The plain, minimal use of libjpeg: the whole picture, decoded to RGB.
std::vector<unsigned char> DecodeWithLibjpeg(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + path);

    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);

    const std::size_t stride = std::size_t{decoder.output_width} * decoder.output_components;
    std::vector<unsigned char> pixels(stride * decoder.output_height);
    while (decoder.output_scanline < decoder.output_height) {
        JSAMPROW row = pixels.data() + stride * decoder.output_scanline;
        jpeg_read_scanlines(&decoder, &row, 1);
    }

    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::fclose(file);
    return pixels;
}

QString PictureFolder()
{
    return QCoreApplication::applicationDirPath();
}

void FormLoad(benchmark::State& state)
{
    ImmediatePresenter presenter;
    Form1 form(PictureFolder(), presenter);
    try {
        form.Form_Load();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state)
        form.Form_Load();
}

void LibjpegAlone(benchmark::State& state)
{
    const std::string folder = PictureFolder().toStdString();
    const std::string upper = folder + "/02.jpg";
    const std::string lower = folder + "/01.jpg";
    try {
        DecodeWithLibjpeg(upper);
        DecodeWithLibjpeg(lower);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeWithLibjpeg(upper).data());
        benchmark::DoNotOptimize(DecodeWithLibjpeg(lower).data());
    }
}

BENCHMARK(FormLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibjpegAlone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The window is never shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
