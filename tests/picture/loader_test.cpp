// The loader and large photos, other formats and the words for its causes;
// placement over a transparent background.

#include "exif_jpeg.h"
#include "picture_loader.h"
#include "placement.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::Fit)
Q_DECLARE_METATYPE(varcanza::LoadError::Cause)
Q_DECLARE_METATYPE(Qt::AspectRatioMode)

namespace {

// Dark on the left half, light on the right, in the file's own orientation:
// where the halves land shows how the picture was turned.
QImage Halves(QSize size)
{
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(20);
    for (int y = 0; y < size.height(); ++y)
        std::memset(picture.scanLine(y) + size.width() / 2, 235, size.width() - size.width() / 2);
    return picture;
}

bool Write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A JPEG whose frame header claims `size`, with the pixels of a small picture:
// what a picture's header says is all the loader goes by before decoding.
QByteArray JpegClaiming(QSize size)
{
    const QByteArray jpeg = testing::JpegWithOrientation(Halves({64, 48}), 1);
    QByteArray claimed = jpeg;
    const qsizetype frame = claimed.indexOf("\xff\xc0");
    if (frame < 0)
        return {};
    for (const auto& [at, side] : {std::pair{5, size.height()}, std::pair{7, size.width()}}) {
        claimed[frame + at] = static_cast<char>(side >> 8);
        claimed[frame + at + 1] = static_cast<char>(side & 0xff);
    }
    return claimed;
}

} // namespace

class LoaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void largePhotosAreDecodedAtWhatTheCallerNeeds_data();
    void largePhotosAreDecodedAtWhatTheCallerNeeds();
    void theTopLeftCornerAloneIsDecoded_data();
    void theTopLeftCornerAloneIsDecoded();
    void limits_data();
    void limits();
    void otherFormatsLoad_data();
    void otherFormatsLoad();
    void unreadableFormatsNameTheReadableOnes_data();
    void unreadableFormatsNameTheReadableOnes();
    void transparentPlacement_data();
    void transparentPlacement();

private:
    QTemporaryDir dir_;
    QString photo_; // 8160 x 6120, as a 50-megapixel phone takes them
};

void LoaderTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    photo_ = dir_.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(Write(photo_, testing::JpegWithOrientation(Halves({8160, 6120}), 1)));
}

// Each row: a JPEG of `stored` pixels with an EXIF orientation, loaded upright
// for a caller who scales it to `atLeast` as `mode` says; the size decoded.
void LoaderTest::largePhotosAreDecodedAtWhatTheCallerNeeds_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<Qt::AspectRatioMode>("mode");
    QTest::addColumn<QSize>("decoded");

    const auto cover = Qt::KeepAspectRatioByExpanding;
    QTest::newRow("50 MP photo, 1080p cover: a quarter") << QSize(8160, 6120) << 1 << QSize(1920, 1080) << cover
                                                       << QSize(2040, 1530);
    QTest::newRow("50 MP photo, 1080p contain: a quarter, an eighth is too small")
        << QSize(8160, 6120) << 1 << QSize(1920, 1080) << Qt::KeepAspectRatio << QSize(2040, 1530);
    QTest::newRow("thumbnail: an eighth") << QSize(816, 612) << 1 << QSize(100, 75) << cover << QSize(102, 76);
    QTest::newRow("just over half: whole") << QSize(816, 612) << 1 << QSize(409, 300) << cover << QSize(816, 612);
    QTest::newRow("larger than the photo: whole") << QSize(816, 612) << 1 << QSize(1920, 1080) << cover
                                                  << QSize(816, 612);
    QTest::newRow("sides not divisible: the reduction rounded down")
        << QSize(819, 615) << 1 << QSize(200, 150) << cover << QSize(204, 153);
    // Upright, the photo is portrait: a landscape output needs twice as much
    // of it as the stored, landscape, size would say.
    QTest::newRow("turned portrait, landscape cover: a half") << QSize(816, 612) << 6 << QSize(192, 108) << cover
                                                              << QSize(306, 408);
    QTest::newRow("turned portrait, portrait cover: a quarter") << QSize(816, 612) << 8 << QSize(108, 192) << cover
                                                                << QSize(153, 204);
    QTest::newRow("mirrored, not turned") << QSize(816, 612) << 2 << QSize(192, 108) << cover << QSize(204, 153);
}

void LoaderTest::largePhotosAreDecodedAtWhatTheCallerNeeds()
{
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(QSize, atLeast);
    QFETCH(Qt::AspectRatioMode, mode);
    QFETCH(QSize, decoded);

    QString path = photo_;
    if (stored != QSize(8160, 6120)) {
        path = dir_.filePath(QStringLiteral("scaled.jpg"));
        QVERIFY(Write(path, testing::JpegWithOrientation(Halves(stored), orientation)));
    }
    // The header alone tells the size as shown, for choosing an output size.
    const bool turned = orientation >= 5;
    QCOMPARE(PictureSize(path, {.format = {}, .upright = true}), turned ? stored.transposed() : stored);
    QCOMPARE(PictureSize(path), stored);

    const QImage picture = LoadPicture(path, {.format = {}, .upright = true, .atLeast = atLeast, .atLeastMode = mode});
    QCOMPARE(picture.size(), decoded);
    // Never smaller than what the caller scales it to, where the photo has as much.
    const QSize needed = picture.size().scaled(atLeast, mode);
    QVERIFY(picture.width() >= std::min(needed.width(), decoded.width()));

    // The dark half of the stored picture lands where the orientation turns it.
    const QPoint darkAt = turned ? QPoint(picture.width() / 2, orientation == 6 ? picture.height() / 8
                                                                                : picture.height() * 7 / 8)
                                 : QPoint(orientation == 2 ? picture.width() * 7 / 8 : picture.width() / 8,
                                          picture.height() / 2);
    const QPoint lightAt(picture.width() - 1 - darkAt.x(), picture.height() - 1 - darkAt.y());
    QVERIFY2(qGray(picture.pixel(darkAt)) < 60, "the dark half is not where it belongs");
    QVERIFY2(qGray(picture.pixel(lightAt)) > 200, "the light half is not where it belongs");
}

// Each row: a JPEG stored with an EXIF orientation, of which the caller wants
// only the top-left corner of the upright picture, as the window's panes show it.
void LoaderTest::theTopLeftCornerAloneIsDecoded_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("corner");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation << QSize(50, 30);
    QTest::newRow("a corner larger than the picture") << 6 << QSize(500, 50);
}

void LoaderTest::theTopLeftCornerAloneIsDecoded()
{
    QFETCH(int, orientation);
    QFETCH(QSize, corner);

    // Every pixel different from its neighbours, so that a part misplaced shows.
    QImage stored(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, qRgb(x * 2, y * 2, (x * 7 + y * 3) & 255));
    const QString path = dir_.filePath(QStringLiteral("corner.jpg"));
    QVERIFY(Write(path, testing::JpegWithOrientation(stored, orientation)));

    const QImage whole = LoadPicture(path, {.format = {}, .upright = true});
    const QImage part = LoadPicture(path, {.format = {}, .upright = true, .topLeft = corner});
    QCOMPARE(part.size(), corner.boundedTo(whole.size()));
    QCOMPARE(part.convertToFormat(QImage::Format_RGB32), whole.copy(QRect(QPoint(0, 0), part.size())).convertToFormat(QImage::Format_RGB32));

    // A 50-megapixel photo, too large to decode whole, shows its corner.
    const QImage photoCorner = LoadPicture(photo_, {.format = {}, .upright = true, .topLeft = {397, 263}});
    QCOMPARE(photoCorner.size(), QSize(397, 263));
    QVERIFY(qGray(photoCorner.pixel(200, 130)) < 60);
}

// Each row: a file, the size the caller needs, and what comes of it.
void LoaderTest::limits_data()
{
    QTest::addColumn<QString>("kind"); // "photo", "png:WxH" or "claimed:WxH" (a JPEG header)
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<QSize>("decoded"); // empty when refused
    QTest::addColumn<QString>("english");

    const QString tooLarge = QStringLiteral("the picture is too large (%1 x %2); at most 40 megapixels");
    QTest::newRow("50 MP JPEG for 1080p") << QStringLiteral("photo") << QSize(1920, 1080) << QSize(2040, 1530)
                                          << QString();
    QTest::newRow("50 MP JPEG at its full size")
        << QStringLiteral("photo") << QSize() << QSize() << tooLarge.arg(8160).arg(6120);
    QTest::newRow("50 MP JPEG for an output as large")
        << QStringLiteral("photo") << QSize(8000, 6000) << QSize() << tooLarge.arg(8160).arg(6120);
    // PNG is read a row at a time, each side divided by a whole factor.
    QTest::newRow("50 MP PNG for 1080p") << QStringLiteral("png:8160x6120") << QSize(1920, 1080) << QSize(2040, 1530)
                                         << QString();
    QTest::newRow("50 MP PNG at its full size")
        << QStringLiteral("png:8160x6120") << QSize() << QSize() << tooLarge.arg(8160).arg(6120);
    QTest::newRow("300 MP JPEG for a thumbnail") << QStringLiteral("claimed:20000x15000") << QSize(100, 100)
                                                 << QSize(2500, 1875) << QString();
    QTest::newRow("450 MP JPEG for a thumbnail")
        << QStringLiteral("claimed:30000x15000") << QSize(100, 100) << QSize() << tooLarge.arg(30000).arg(15000);
    QTest::newRow("the longest side JPEG has, for a thumbnail")
        << QStringLiteral("claimed:65500x100") << QSize(10, 10) << QSize(8187, 12) << QString();
}

void LoaderTest::limits()
{
    QFETCH(QString, kind);
    QFETCH(QSize, atLeast);
    QFETCH(QSize, decoded);
    QFETCH(QString, english);

    QString path = photo_;
    if (kind != QLatin1String("photo")) {
        const QStringList sides = kind.section(QLatin1Char(':'), 1).split(QLatin1Char('x'));
        const QSize size(sides[0].toInt(), sides[1].toInt());
        path = dir_.filePath(QStringLiteral("limits"));
        if (kind.startsWith(QLatin1String("png"))) {
            QImageWriter writer(path, "png");
            writer.setCompression(1);
            QVERIFY(writer.write(Halves(size)));
        } else {
            QVERIFY(Write(path, JpegClaiming(size)));
        }
    }
    try {
        const QImage picture = LoadPicture(path, {.format = {}, .upright = true, .atLeast = atLeast});
        QVERIFY2(!decoded.isEmpty(), "loaded");
        QCOMPARE(picture.size(), decoded);
    } catch (const LoadError& error) {
        QVERIFY2(decoded.isEmpty(), error.what());
        QCOMPARE(error.WhatCause(), LoadError::Cause::TooLarge);
        QVERIFY2(CauseInEnglish(error).startsWith(english), qPrintable(CauseInEnglish(error)));
        QVERIFY2(CauseInItalian(error).contains(QStringLiteral("troppo grande")), qPrintable(CauseInItalian(error)));
    }
}

void LoaderTest::otherFormatsLoad_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const char* format : {"webp", "tiff", "bmp", "png"})
        QTest::newRow(format) << QByteArray(format);
}

void LoaderTest::otherFormatsLoad()
{
    QFETCH(QByteArray, format);
    QImage written(40, 30, QImage::Format_RGB32);
    written.fill(qRgb(200, 40, 40));
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            written.setPixel(x, y, qRgb(30, 60, 220));
    const QString path = dir_.filePath(QStringLiteral("picture.") + QString::fromLatin1(format));
    QImageWriter writer(path, format);
    writer.setQuality(100); // lossless, where the format offers it
    QVERIFY2(writer.write(written), qPrintable(writer.errorString()));

    const QImage picture = LoadPicture(path, {.format = {}, .upright = true});
    QCOMPARE(picture.size(), written.size());
    for (const QPoint at : {QPoint(5, 15), QPoint(35, 15)}) {
        const QColor got = picture.pixelColor(at);
        const QColor wanted = written.pixelColor(at);
        QVERIFY2(std::abs(got.red() - wanted.red()) + std::abs(got.blue() - wanted.blue()) < 12,
                 qPrintable(got.name()));
    }
}

// Each row: a file's first bytes, and the format the message names.
void LoaderTest::unreadableFormatsNameTheReadableOnes_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<LoadError::Cause>("cause");
    QTest::addColumn<QString>("named");

    using Cause = LoadError::Cause;
    const QByteArray box("\0\0\0\x18" "ftyp", 8);
    // Read through libheif: what follows their first box is no picture.
    QTest::newRow("HEIC") << box + "heic\0\0\0\0mif1heic" << Cause::NotAPicture
                          << QStringLiteral("not a picture in a format this program reads");
    QTest::newRow("AVIF") << box + "avif\0\0\0\0avifmif1" << Cause::NotAPicture
                          << QStringLiteral("not a picture in a format this program reads");
    QTest::newRow("JPEG XL") << QByteArray("\xff\x0a\xfa\x7f\x01\x90\x08\x06\x01\x00", 10) << Cause::UnreadableFormat
                             << QStringLiteral("a picture in JPEG XL");
    QTest::newRow("an MP4 video") << box + "isom\0\0\0\0isomiso2" << Cause::NotAPicture
                                  << QStringLiteral("not a picture in a format this program reads");
    QTest::newRow("text") << QByteArray("Questo non è un'immagine.\n") << Cause::NotAPicture
                          << QStringLiteral("not a picture in a format this program reads");
}

void LoaderTest::unreadableFormatsNameTheReadableOnes()
{
    QFETCH(QByteArray, head);
    QFETCH(LoadError::Cause, cause);
    QFETCH(QString, named);

    const QString path = dir_.filePath(QStringLiteral("phone"));
    QVERIFY(Write(path, head + QByteArray(4000, '\x5a')));
    try {
        LoadPicture(path, {.format = {}, .upright = true});
        QFAIL("loaded");
    } catch (const LoadError& error) {
        QCOMPARE(error.WhatCause(), cause);
        const QString english = CauseInEnglish(error);
        QVERIFY2(english.startsWith(named), qPrintable(english));
        for (const QString& language : {english, CauseInItalian(error)})
            for (const char* readable : {"JPEG", "PNG", "WebP", "TIFF", "HEIC", "AVIF"})
                QVERIFY2(language.contains(QLatin1String(readable)), qPrintable(language));
    }
}

// Each row: a 4 x 4 picture, opaque but for its top-left pixel and its right
// column, placed over a transparent background; where its pixels go.
void LoaderTest::transparentPlacement_data()
{
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<Fit>("fit");
    QTest::addColumn<QRect>("covered"); // the picture's place on the canvas

    QTest::newRow("none, a larger canvas") << QSize(6, 5) << Fit::None << QRect(0, 0, 4, 4);
    QTest::newRow("none, a smaller canvas") << QSize(3, 3) << Fit::None << QRect(0, 0, 4, 4);
    QTest::newRow("contain, side bands") << QSize(8, 4) << Fit::Contain << QRect(2, 0, 4, 4);
    QTest::newRow("cover, the same size") << QSize(4, 4) << Fit::Cover << QRect(0, 0, 4, 4);
}

void LoaderTest::transparentPlacement()
{
    QFETCH(QSize, canvas);
    QFETCH(Fit, fit);
    QFETCH(QRect, covered);

    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 255));
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    for (int y = 0; y < 4; ++y)
        picture.setPixel(3, y, qRgba(10, 20, 30, 0));

    for (const QColor& background : {QColor(Qt::transparent), QColor()}) {
        const QImage placed = Place(picture, canvas, fit, background);
        QCOMPARE(placed.format(), QImage::Format_RGBA8888);
        QCOMPARE(placed.size(), canvas);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QPoint at(x, y);
                const QPoint inPicture = at - covered.topLeft();
                const bool opaque = covered.contains(at) && inPicture != QPoint(0, 0) && inPicture.x() != 3;
                const QRgb got = placed.pixel(at);
                if (opaque)
                    QCOMPARE(got, qRgba(200, 100, 50, 255));
                else
                    QCOMPARE(qAlpha(got), 0);
            }
        }
    }

    // A background only partly transparent shows where the picture does not,
    // as much as its own alpha says.
    const QImage tinted = Place(picture, canvas, fit, QColor(0, 0, 255, 128));
    QCOMPARE(tinted.format(), QImage::Format_RGBA8888);
    const QColor under = tinted.pixelColor(covered.topLeft());
    QCOMPARE(under.alpha(), 128);
    QCOMPARE(under.blue(), 255);
    // An opaque background keeps the opaque canvas.
    QCOMPARE(Place(picture, canvas, fit, QColor(Qt::white)).format(), QImage::Format_RGBX8888);
}

QTEST_MAIN(LoaderTest)
#include "loader_test.moc"
