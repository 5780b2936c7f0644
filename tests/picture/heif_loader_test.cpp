// HEIC and AVIF through the loader: upright as their transform boxes say,
// 10-bit pictures, colour profiles, scaled reads, and the usual refusals.
// The files are made here with libheif's own encoders (x265 and aom).

#include "picture_loader.h"

#include <QColorSpace>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <libheif/heif.h>

#include <memory>

using namespace varcanza;

Q_DECLARE_METATYPE(heif_compression_format)
Q_DECLARE_METATYPE(heif_orientation)

namespace {

constexpr QRgb Mark = qRgb(220, 30, 30);
constexpr QRgb Field = qRgb(40, 90, 200);

// A picture of `stored` pixels, blue with a red block in its top-left
// quarter: where the block lands shows how the picture was turned.
QRgb StoredPixel(int x, int y, QSize stored)
{
    return x < stored.width() / 4 && y < stored.height() / 4 ? Mark : Field;
}

struct HeifFile {
    heif_compression_format codec = heif_compression_HEVC;
    QSize stored{128, 96};
    int bits = 8;
    heif_orientation orientation = heif_orientation_normal;
    QColorSpace profile{};
    // An EXIF orientation beside the boxes, as phones write one: for
    // other programs only, never to be applied on top of the boxes.
    int exifOrientation = 0;
    // Made by libavif's avifenc rather than libheif: libheif 1.15 with aom
    // 3.6 stops the program on a 10-bit AVIF.
    bool avifenc = false;
};

// The picture through avifenc, from a PNG; turned a quarter anticlockwise
// (an 'irot' of 1) where the orientation says so, as stored otherwise.
QString EncodeWithAvifenc(const HeifFile& spec, const QString& path)
{
    QImage picture(spec.stored, QImage::Format_RGB32);
    for (int y = 0; y < spec.stored.height(); ++y)
        for (int x = 0; x < spec.stored.width(); ++x)
            picture.setPixel(x, y, StoredPixel(x, y, spec.stored));
    const QString png = path + QStringLiteral(".png");
    if (!picture.save(png))
        return QStringLiteral("cannot write ") + png;
    QStringList arguments{QStringLiteral("--depth"), QString::number(spec.bits), QStringLiteral("-s"),
                          QStringLiteral("8")};
    if (spec.orientation == heif_orientation_rotate_270_cw)
        arguments << QStringLiteral("--irot") << QStringLiteral("1");
    QProcess avifenc;
    avifenc.start(QStringLiteral("avifenc"), arguments << png << path);
    if (!avifenc.waitForFinished(60'000) || avifenc.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("avifenc (libavif-bin, which scripts/setup installs) could not be run");
    return avifenc.exitCode() == 0 ? QString() : QStringLiteral("avifenc failed: ") + avifenc.readAllStandardError();
}

// Writes the file, or says why it could not: an encoder that is missing here.
QString Encode(const HeifFile& spec, const QString& path)
{
    if (spec.avifenc)
        return EncodeWithAvifenc(spec, path);
    using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
    const Context context(heif_context_alloc(), heif_context_free);
    heif_encoder* found = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), spec.codec, &found).code != heif_error_Ok)
        return QStringLiteral("libheif has no encoder for this codec here");
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(found, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    if (spec.codec == heif_compression_AV1) {
        heif_encoder_set_parameter(encoder.get(), "speed", "8");
        // aom 3.6 stops the program on a 10-bit picture at libheif's default of 4:4:4.
        heif_encoder_set_parameter(encoder.get(), "chroma", "420");
    }

    heif_image* made = nullptr;
    const bool deep = spec.bits > 8;
    if (heif_image_create(spec.stored.width(), spec.stored.height(), heif_colorspace_RGB,
                          deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &made)
            .code
        != heif_error_Ok)
        return QStringLiteral("cannot make a picture");
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(made, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, spec.stored.width(), spec.stored.height(), spec.bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < spec.stored.height(); ++y) {
        for (int x = 0; x < spec.stored.width(); ++x) {
            const QRgb colour = StoredPixel(x, y, spec.stored);
            const int channels[] = {qRed(colour), qGreen(colour), qBlue(colour)};
            for (int c = 0; c < 3; ++c) {
                if (deep) {
                    const int value = channels[c] << (spec.bits - 8);
                    plane[y * stride + x * 6 + c * 2] = static_cast<uint8_t>(value & 0xff);
                    plane[y * stride + x * 6 + c * 2 + 1] = static_cast<uint8_t>(value >> 8);
                } else {
                    plane[y * stride + x * 3 + c] = static_cast<uint8_t>(channels[c]);
                }
            }
        }
    }
    if (spec.profile.isValid()) {
        const QByteArray icc = spec.profile.iccProfile();
        heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(), static_cast<size_t>(icc.size()));
    }
    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = spec.orientation;
    heif_image_handle* handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &handle);
    if (encoded.code != heif_error_Ok)
        return QStringLiteral("the encoder refused the picture: ") + QString::fromUtf8(encoded.message);
    if (spec.exifOrientation) {
        // A little-endian TIFF header and one IFD with one entry, Orientation.
        const char exif[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                             static_cast<char>(spec.exifOrientation), 0, 0, 0, 0, 0, 0, 0};
        heif_context_add_exif_metadata(context.get(), handle, exif, sizeof exif);
    }
    heif_image_handle_release(handle);
    if (heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code != heif_error_Ok)
        return QStringLiteral("cannot write ") + path;
    return {};
}

bool Near(QRgb got, QRgb wanted, int tolerance)
{
    return std::abs(qRed(got) - qRed(wanted)) <= tolerance && std::abs(qGreen(got) - qGreen(wanted)) <= tolerance
        && std::abs(qBlue(got) - qBlue(wanted)) <= tolerance;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

class HeifLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void picturesShowUpright_data();
    void picturesShowUpright();
    void colourProfileIsKept();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir dir_;
};

// Each row: a file made with a codec, bit depth and transform boxes; where
// the stored top-left block lands once upright (0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left).
void HeifLoaderTest::picturesShowUpright_data()
{
    QTest::addColumn<heif_compression_format>("codec");
    QTest::addColumn<int>("bits");
    QTest::addColumn<heif_orientation>("orientation");
    QTest::addColumn<int>("exifOrientation");
    QTest::addColumn<int>("corner");
    QTest::addColumn<bool>("avifenc");

    QTest::newRow("HEIC as stored") << heif_compression_HEVC << 8 << heif_orientation_normal << 0 << 0 << false;
    QTest::newRow("HEIC turned a quarter clockwise, EXIF saying so too")
        << heif_compression_HEVC << 8 << heif_orientation_rotate_90_cw << 6 << 1 << false;
    QTest::newRow("HEIC mirrored") << heif_compression_HEVC << 8 << heif_orientation_flip_horizontally << 0 << 1 << false;
    QTest::newRow("AVIF turned a quarter anticlockwise")
        << heif_compression_AV1 << 8 << heif_orientation_rotate_270_cw << 0 << 3 << false;
    QTest::newRow("AVIF turned a half") << heif_compression_AV1 << 8 << heif_orientation_rotate_180 << 0 << 2 << false;
    QTest::newRow("10-bit HEIC turned a quarter clockwise")
        << heif_compression_HEVC << 10 << heif_orientation_rotate_90_cw << 0 << 1 << false;
    QTest::newRow("10-bit AVIF turned a quarter anticlockwise")
        << heif_compression_AV1 << 10 << heif_orientation_rotate_270_cw << 0 << 3 << true;
}

void HeifLoaderTest::picturesShowUpright()
{
    QFETCH(heif_compression_format, codec);
    QFETCH(int, bits);
    QFETCH(heif_orientation, orientation);
    QFETCH(int, exifOrientation);
    QFETCH(int, corner);
    QFETCH(bool, avifenc);

    const HeifFile spec{.codec = codec, .bits = bits, .orientation = orientation,
                        .exifOrientation = exifOrientation, .avifenc = avifenc};
    const QString path = dir_.filePath(codec == heif_compression_AV1 ? QStringLiteral("turned.avif")
                                                                     : QStringLiteral("turned.heic"));
    if (const QString missing = Encode(spec, path); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    const bool quarter = orientation >= heif_orientation_rotate_90_cw_then_flip_horizontally;
    const QSize upright = quarter ? spec.stored.transposed() : spec.stored;
    QCOMPARE(PictureSize(path, {.format = {}, .upright = true}), upright);

    // At its full size, and read for an output a quarter as wide.
    for (const QSize atLeast : {QSize(), upright / 4}) {
        const QImage picture = LoadPicture(path, {.format = {}, .upright = true, .atLeast = atLeast});
        QCOMPARE(picture.size(), atLeast.isEmpty() ? upright : atLeast);
        QVERIFY(!picture.hasAlphaChannel());
        const int w = picture.width(), h = picture.height();
        // The middle of each quarter: the mark in one, the field in the others.
        const QPoint middles[] = {{w / 8, h / 8}, {w - 1 - w / 8, h / 8}, {w - 1 - w / 8, h - 1 - h / 8},
                                  {w / 8, h - 1 - h / 8}};
        for (int at = 0; at < 4; ++at) {
            const QRgb got = picture.pixel(middles[at]);
            QVERIFY2(qAlpha(got) == 255, "not opaque");
            QVERIFY2(Near(got, at == corner ? Mark : Field, 24),
                     qPrintable(QStringLiteral("quarter %1: %2").arg(at).arg(QColor(got).name())));
        }
    }
}

// An ICC profile in the file is the picture's colour space, as Qt gives it
// for a JPEG; the pixels are left as stored.
void HeifLoaderTest::colourProfileIsKept()
{
    const QString path = dir_.filePath(QStringLiteral("p3.heic"));
    if (const QString missing = Encode({.profile = QColorSpace(QColorSpace::DisplayP3)}, path); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    for (const QSize atLeast : {QSize(), QSize(32, 24)}) {
        const QImage picture = LoadPicture(path, {.format = {}, .upright = true, .atLeast = atLeast});
        QCOMPARE(picture.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        QVERIFY(Near(picture.pixel(picture.width() - 2, picture.height() - 2), Field, 24));
    }
}

// Each row: a file spoiled or claiming a size, what the caller needs, the cause.
void HeifLoaderTest::refusals_data()
{
    QTest::addColumn<QString>("spoil"); // "cut:N" keeps N bytes (0: half); "claim:WxH" rewrites the size
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<LoadError::Cause>("cause");
    QTest::addColumn<QString>("english");

    using Cause = LoadError::Cause;
    // A file cut short is damaged, whichever part of it is missing; libheif's cause follows.
    const QString damaged = QStringLiteral("damaged or incomplete HEIC file: ");
    QTest::newRow("cut short in its pixels") << QStringLiteral("cut:0") << QSize() << Cause::Damaged << damaged;
    QTest::newRow("cut short in its boxes") << QStringLiteral("cut:40") << QSize() << Cause::Damaged << damaged;
    QTest::newRow("cut short, read for 1080p") << QStringLiteral("cut:0") << QSize(1920, 1080) << Cause::Damaged
                                               << damaged;
    QTest::newRow("45 MP at its full size") << QStringLiteral("claim:7500x6000") << QSize() << Cause::TooLarge
                                            << QStringLiteral("the picture is too large (7500 x 6000); at most 40");
    QTest::newRow("80 MP for 1080p") << QStringLiteral("claim:10000x8000") << QSize(1920, 1080) << Cause::TooLarge
                                     << QStringLiteral("the picture is too large (10000 x 8000)");
    QTest::newRow("a side too long for 1080p") << QStringLiteral("claim:20000x100") << QSize(1920, 1080)
                                               << Cause::TooLarge << QStringLiteral("the picture is too large (20000 x 100)");
}

void HeifLoaderTest::refusals()
{
    QFETCH(QString, spoil);
    QFETCH(QSize, atLeast);
    QFETCH(LoadError::Cause, cause);
    QFETCH(QString, english);

    const QString made = dir_.filePath(QStringLiteral("whole.heic"));
    if (const QString missing = Encode({}, made); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QByteArray contents = Contents(made);
    const QString kind = spoil.section(QLatin1Char(':'), 0, 0);
    const QString value = spoil.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("cut")) {
        contents.truncate(value.toInt() ? value.toInt() : contents.size() / 2);
    } else {
        // The picture's size is what its 'ispe' box says: version and flags, then width and height.
        const qsizetype box = contents.indexOf("ispe");
        QVERIFY(box > 0);
        const int sides[] = {value.section(QLatin1Char('x'), 0, 0).toInt(), value.section(QLatin1Char('x'), 1).toInt()};
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                contents[box + 8 + i * 4 + b] = static_cast<char>(sides[i] >> (24 - 8 * b));
    }
    const QString path = dir_.filePath(QStringLiteral("spoilt.heic"));
    QVERIFY(Write(path, contents));

    try {
        LoadPicture(path, {.format = {}, .upright = true, .atLeast = atLeast});
        QFAIL("loaded");
    } catch (const LoadError& error) {
        QCOMPARE(error.WhatCause(), cause);
        QVERIFY2(CauseInEnglish(error).startsWith(english), qPrintable(CauseInEnglish(error)));
        QVERIFY(!CauseInItalian(error).isEmpty());
        if (cause == LoadError::Cause::Damaged) {
            // The decoder's own words name what is wrong, in both languages.
            QVERIFY2(CauseInEnglish(error).size() > english.size() + 3, qPrintable(CauseInEnglish(error)));
            QVERIFY2(CauseInItalian(error).startsWith(QStringLiteral("il file HEIC è danneggiato o incompleto (")),
                     qPrintable(CauseInItalian(error)));
            QVERIFY(CauseInItalian(error).contains(error.Detail()));
            QCOMPARE(QString::fromUtf8(error.what()), path + QStringLiteral(": ") + CauseInEnglish(error));
        }
    }
}

QTEST_MAIN(HeifLoaderTest)
#include "heif_loader_test.moc"
