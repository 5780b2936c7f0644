// Pictures larger than the loader decodes whole: PNG read a row at a time
// and averaged by blocks as the rows arrive, its pixels exact, its memory
// what the output needs; PNG's kinds of pixels read that way as Qt reads them.

#include "picture_loader.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace varcanza;

namespace {

// Blocks of 40 x 40 pixels, each of its own colour: a whole reduction by a
// factor that divides 40 keeps every pixel exact.
constexpr int Block = 40;

QRgb BlockColour(int column, int row)
{
    return qRgb((column * 37) & 255, (row * 53) & 255, ((column + row) * 11) & 255);
}

// Writes a PNG of `side` x `side` blocks a row at a time, never holding more
// than a row: a picture of 400 MB of pixels costs a few kilobytes to make.
bool WriteBlocks(const QString& path, int side)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(side) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb colour = BlockColour(x / Block, y / Block);
            row[x * 3] = static_cast<png_byte>(qRed(colour));
            row[x * 3 + 1] = static_cast<png_byte>(qGreen(colour));
            row[x * 3 + 2] = static_cast<png_byte>(qBlue(colour));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A value from /proc/self/status, in kB.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// In a process of its own: loads the picture for a 1080p cover and prints
// how much its peak memory grew, in kB, and the size loaded.
int MeasurePeak(const char* path)
{
    const long before = StatusKb("VmRSS:");
    const QImage picture = LoadPicture(QString::fromLocal8Bit(path),
                                       {.format = {}, .upright = true, .atLeast = QSize(1920, 1080)});
    std::printf("%ld %dx%d\n", StatusKb("VmHWM:") - before, picture.width(), picture.height());
    return 0;
}

} // namespace

class LargePictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void a100MegapixelPngCostsWhatTheOutputNeeds();
    void pngPixelsReadByRowsAsQtReadsThem_data();
    void pngPixelsReadByRowsAsQtReadsThem();
    void otherFormatsReadReducedAsQtReadsThem_data();
    void otherFormatsReadReducedAsQtReadsThem();

private:
    QTemporaryDir dir_;
    QString huge_; // 10000 x 10000
};

void LargePictureTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    huge_ = dir_.filePath(QStringLiteral("huge.png"));
    QVERIFY(WriteBlocks(huge_, 10000));
}

void LargePictureTest::a100MegapixelPngCostsWhatTheOutputNeeds()
{
    QCOMPARE(PictureSize(huge_), QSize(10000, 10000));
    // A 1080p cover needs 1920 x 1920 of a square: a fifth of each side.
    const QImage picture = LoadPicture(huge_, {.format = {}, .upright = true, .atLeast = QSize(1920, 1080)});
    QCOMPARE(picture.size(), QSize(2000, 2000));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != BlockColour(x * 5 / Block, y * 5 / Block))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    // The window's pane: the top-left corner alone.
    const QImage corner = LoadPicture(huge_, {.format = {}, .upright = true, .topLeft = QSize(300, 200)});
    QCOMPARE(corner.size(), QSize(300, 200));
    QCOMPARE(corner.pixel(299, 199), BlockColour(299 / Block, 199 / Block));

#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's own memory hides the loader's");
#else
    // Decoded whole, its pixels alone would take 400 MB.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), huge_});
    QVERIFY(child.waitForFinished(120'000));
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> measured = child.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(measured.value(1), QByteArray("2000x2000"));
    const long grownKb = measured.value(0).toLong();
    qInfo("loading it for 1080p grew the peak memory by %ld kB", grownKb);
    QVERIFY2(grownKb > 0 && grownKb < 300 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(grownKb)));
#endif
}

// Each row: a PNG's kind of pixels, which libpng's row reading turns into
// 8-bit RGBA as Qt's decoder does; uniform blocks of 4 x 4, read at a quarter.
void LargePictureTest::pngPixelsReadByRowsAsQtReadsThem_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("8-bit RGB") << QImage::Format_RGB888;
    QTest::newRow("8-bit RGBA") << QImage::Format_RGBA8888;
    QTest::newRow("16-bit RGBA") << QImage::Format_RGBA64;
    QTest::newRow("8-bit grey") << QImage::Format_Grayscale8;
    QTest::newRow("16-bit grey") << QImage::Format_Grayscale16;
    QTest::newRow("palette") << QImage::Format_Indexed8;
    QTest::newRow("palette with see-through entries") << QImage::Format_Indexed8;
}

void LargePictureTest::pngPixelsReadByRowsAsQtReadsThem()
{
    QFETCH(QImage::Format, format);
    const bool seeThrough = QByteArray(QTest::currentDataTag()).contains("see-through")
        || format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA64;
    QImage blocks(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < blocks.height(); ++y)
        for (int x = 0; x < blocks.width(); ++x) {
            const QRgb colour = BlockColour(x / 4, y / 4);
            blocks.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour),
                                        seeThrough ? ((x / 4 + y / 4) * 29) & 255 : 255));
        }
    QImage written = blocks.convertToFormat(format == QImage::Format_Indexed8 ? QImage::Format_ARGB32 : format);
    if (format == QImage::Format_Indexed8)
        written = blocks.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QString path = dir_.filePath(QStringLiteral("kind.png"));
    QVERIFY(written.save(path, "PNG"));

    const QImage whole = LoadPicture(path).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage reduced = LoadPicture(path, {.format = {}, .upright = true, .atLeast = QSize(16, 12)});
    QCOMPARE(reduced.size(), QSize(16, 12));
    QCOMPARE(reduced.hasAlphaChannel(), whole.hasAlphaChannel() && seeThrough);
    const QImage compared = reduced.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(compared.pixel(x, y), whole.pixel(x * 4 + 1, y * 4 + 2));
}

// Each row: a file of uniform blocks of 4 x 4 written by Qt, read at a
// quarter of each side (TIFF a band of rows at a time, WebP scaled by libwebp
// while decoding), and how far its pixels may be from Qt's whole picture's.
void LargePictureTest::otherFormatsReadReducedAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("seeThrough");
    QTest::addColumn<int>("turns"); // QImageIOHandler::Transformations
    QTest::addColumn<int>("tolerance");

    QTest::newRow("TIFF") << QByteArray("tiff") << false << int(QImageIOHandler::TransformationNone) << 0;
    QTest::newRow("TIFF with alpha") << QByteArray("tiff") << true << int(QImageIOHandler::TransformationNone) << 0;
    QTest::newRow("TIFF turned a quarter clockwise")
        << QByteArray("tiff") << false << int(QImageIOHandler::TransformationRotate90) << 0;
    QTest::newRow("TIFF mirrored") << QByteArray("tiff") << false << int(QImageIOHandler::TransformationMirror) << 0;
    QTest::newRow("lossless WebP") << QByteArray("webp") << false << int(QImageIOHandler::TransformationNone) << 0;
    // libwebp multiplies the colours by alpha in fixed point, one off at times.
    QTest::newRow("lossless WebP with alpha")
        << QByteArray("webp") << true << int(QImageIOHandler::TransformationNone) << 1;
}

void LargePictureTest::otherFormatsReadReducedAsQtReadsThem()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, seeThrough);
    QFETCH(int, turns);
    QFETCH(int, tolerance);

    QImage blocks(64, 48, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < blocks.height(); ++y)
        for (int x = 0; x < blocks.width(); ++x) {
            const QRgb colour = BlockColour(x / 4, y / 4);
            blocks.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour),
                                        seeThrough ? 255 - ((x / 4 + y / 4) * 29) % 200 : 255));
        }
    const QString path = dir_.filePath(QStringLiteral("kind.") + QString::fromLatin1(format));
    QImageWriter writer(path, format);
    writer.setQuality(100); // lossless WebP
    writer.setTransformation(QImageIOHandler::Transformations(turns));
    QVERIFY2(writer.write(blocks), qPrintable(writer.errorString()));

    const QImage whole = LoadPicture(path, {.format = {}, .upright = true})
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QSize quarter = whole.size() / 4;
    const QImage reduced = LoadPicture(path, {.format = {}, .upright = true, .atLeast = quarter});
    QCOMPARE(reduced.size(), quarter);
    QCOMPARE(reduced.hasAlphaChannel(), seeThrough);
    const QImage compared = reduced.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < quarter.height(); ++y) {
        for (int x = 0; x < quarter.width(); ++x) {
            const QRgb got = compared.pixel(x, y);
            const QRgb wanted = whole.pixel(x * 4 + 1, y * 4 + 2);
            const int apart = std::max({std::abs(qRed(got) - qRed(wanted)), std::abs(qGreen(got) - qGreen(wanted)),
                                        std::abs(qBlue(got) - qBlue(wanted)), std::abs(qAlpha(got) - qAlpha(wanted))});
            QVERIFY2(apart <= tolerance, qPrintable(QStringLiteral("at %1,%2: %3 for %4")
                                                        .arg(x).arg(y).arg(got, 8, 16).arg(wanted, 8, 16)));
        }
    }
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--peak")
        return MeasurePeak(argv[2]);
    LargePictureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "large_picture_test.moc"
