// Pictures for panes: how a picture is placed on a canvas, what the pane's
// canvas does with pixels set on it, and the loader's checks and choices.

#include "exif_jpeg.h"
#include "memory_pane.h"
#include "pane_canvas.h"
#include "picture_loader.h"
#include "placement.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::Fit)
Q_DECLARE_METATYPE(varcanza::LoadError::Cause)

namespace {

// Columns of a colour each, so that where a part of the picture lands shows:
// column x is (x, 0, 255 - x) for x < 256.
QImage Stripes(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, 0, 255 - (x & 255)));
    return picture;
}

const QColor Background(10, 200, 30);

} // namespace

class PictureTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void transparencyShowsTheBackground();
    void aPictureSetReplacesThePixelsSetBefore();
    void changedPixelsAreTakenByQuarter();
    void stepsAreWatched();
    void loading_data();
    void loading();
    void uprightTurnsAsTheExifOrientationSays();
};

// Each row: a picture of stripes placed on a canvas, and the colour expected
// at a few points: a stripe's column (its red), or -1 for the background.
void PictureTest::placement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<Fit>("fit");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<int>>("columns");

    QTest::newRow("none, smaller: from the corner, background beyond")
        << QSize(20, 10) << QSize(40, 30) << Fit::None << QList<QPoint>{{0, 0}, {19, 9}, {20, 0}, {0, 10}}
        << QList<int>{0, 19, -1, -1};
    QTest::newRow("none, larger: cut off at the right and bottom")
        << QSize(300, 200) << QSize(40, 30) << Fit::None << QList<QPoint>{{0, 0}, {39, 29}}
        << QList<int>{0, 39};
    QTest::newRow("cover, wider: the middle of the width")
        << QSize(200, 50) << QSize(50, 50) << Fit::Cover << QList<QPoint>{{0, 0}, {49, 49}, {25, 10}}
        << QList<int>{75, 124, 100};
    QTest::newRow("cover, same shape: every column at its place")
        << QSize(64, 32) << QSize(64, 32) << Fit::Cover << QList<QPoint>{{0, 0}, {63, 31}} << QList<int>{0, 63};
    QTest::newRow("contain, wider: bands of background above and below")
        << QSize(100, 20) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{0, 0}, {50, 39}, {0, 40}, {99, 59}, {50, 60}} << QList<int>{-1, -1, 0, 99, -1};
    // An odd number of background lines: the one that cannot be shared goes
    // below the picture, or to its right.
    QTest::newRow("contain, odd slack: 39 rows above, 40 below")
        << QSize(100, 21) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{50, 38}, {50, 39}, {50, 59}, {50, 60}, {50, 99}} << QList<int>{-1, 50, 50, -1, -1};
    QTest::newRow("contain, odd slack: 39 columns left, 40 right")
        << QSize(21, 100) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{38, 50}, {39, 50}, {59, 50}, {60, 50}, {99, 50}} << QList<int>{-1, 0, 20, -1, -1};
    QTest::newRow("contain, scaled, odd slack: 40 rows above, 41 below")
        << QSize(50, 10) << QSize(100, 101) << Fit::Contain
        << QList<QPoint>{{50, 39}, {50, 40}, {50, 59}, {50, 60}} << QList<int>{-1, 25, 25, -1};
}

void PictureTest::placement()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, canvas);
    QFETCH(Fit, fit);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<int>, columns);

    const QImage placed = Place(Stripes(picture), canvas, fit, Background);
    QCOMPARE(placed.size(), canvas);
    QCOMPARE(placed.format(), QImage::Format_RGBX8888);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QColor want = columns[i] < 0 ? Background : QColor(columns[i], 0, 255 - columns[i]);
        const QColor got = placed.pixelColor(points[i]);
        // Scaled pictures are filtered: a stripe may take a little of its neighbours.
        QVERIFY2(std::abs(got.red() - want.red()) <= 2 && got.green() == want.green()
                     && std::abs(got.blue() - want.blue()) <= 2,
                 qPrintable(QStringLiteral("at (%1, %2): %3, not %4")
                                .arg(points[i].x())
                                .arg(points[i].y())
                                .arg(got.name(), want.name())));
    }
}

void PictureTest::transparencyShowsTheBackground()
{
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    picture.setPixelColor(1, 0, QColor(255, 0, 0, 0));
    picture.setPixelColor(2, 0, QColor(255, 0, 0, 128));
    picture.setPixelColor(3, 0, QColor(0, 0, 255, 255));
    for (const Fit fit : {Fit::None, Fit::Cover}) {
        const QImage placed = Place(picture, {4, 1}, fit, QColor(0, 0, 0));
        QCOMPARE(placed.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(placed.pixelColor(1, 0), QColor(0, 0, 0));
        QVERIFY(std::abs(placed.pixelColor(2, 0).red() - 128) <= 1);
        QCOMPARE(placed.pixelColor(3, 0), QColor(0, 0, 255));
    }
}

void PictureTest::aPictureSetReplacesThePixelsSetBefore()
{
    PaneCanvas canvas({6, 4}, Background);
    QCOMPARE(canvas.Image().pixelColor(5, 3), Background);
    canvas.SetScaleMode(ScaleUnit::Pixels);
    canvas.PSet(5, 3, 0x00FF0000u); // blue
    QCOMPARE(canvas.Image().pixelColor(5, 3), QColor(0, 0, 255));
    QCOMPARE(canvas.hdc().bits[3 * canvas.hdc().stride + 5] & 0x00FFFFFFu, 0x00FF0000u);

    canvas.SetPicture(Stripes({3, 2}));
    QCOMPARE(canvas.Image().pixelColor(2, 1), QColor(2, 0, 253));
    QCOMPARE(canvas.Image().pixelColor(5, 3), Background);
    QVERIFY(canvas.TakeChanged().isEmpty());

    // Shown pixel for pixel, through the same words the effects read.
    const QImage placed = Place(Stripes({6, 4}), {6, 4}, Fit::None, Background);
    canvas.Show(placed);
    QCOMPARE(canvas.Image(), placed);
    QCOMPARE(GetPixel(canvas.hdc(), 4, 2), 0x00FB0004u);
}

void PictureTest::changedPixelsAreTakenByQuarter()
{
    PaneCanvas canvas({100, 50}, Background);
    canvas.SetScaleMode(ScaleUnit::Pixels);
    for (const QPoint p : {QPoint(1, 1), QPoint(10, 5), QPoint(99, 49), QPoint(90, 30), QPoint(200, 0)})
        canvas.PSet(float(p.x()), float(p.y()), 0x00123456u);
    QCOMPARE(canvas.TakeChanged(), QRegion(QRect(QPoint(1, 1), QPoint(10, 5))) + QRect(QPoint(90, 30), QPoint(99, 49)));
    QVERIFY(canvas.TakeChanged().isEmpty());
}

void PictureTest::stepsAreWatched()
{
    PaneCanvas canvas({4, 4}, Background);
    // Called after 2 steps, then after the 3 and the 1 it asks for; 0 ends the calls.
    const std::int64_t asked[] = {3, 1, 0};
    std::vector<int> calledAt;
    int steps = 0;
    canvas.WatchSteps(2, [&] {
        calledAt.push_back(steps);
        return asked[calledAt.size() - 1];
    });
    for (steps = 1; steps <= 20; ++steps)
        canvas.PSet(100, 100, 0); // off the grid: a step all the same
    QCOMPARE(calledAt, (std::vector<int>{2, 5, 6}));
}

void PictureTest::loading_data()
{
    QTest::addColumn<QByteArray>("contents"); // "png:WxH" or "jpeg:WxH" for a picture
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<LoadError::Cause>("cause");
    QTest::addColumn<QString>("english");

    using Cause = LoadError::Cause;
    QTest::newRow("a PNG, any format") << QByteArray("png:30x20") << QByteArray() << true << Cause{} << QString();
    QTest::newRow("a PNG where only JPEG is read")
        << QByteArray("png:30x20") << QByteArray("jpeg") << false << Cause::NotAPicture
        << QStringLiteral("not a valid JPEG picture");
    QTest::newRow("text") << QByteArray("Questo non è un'immagine.\n") << QByteArray() << false << Cause::NotAPicture
                          << QStringLiteral("not a picture in a format this program reads");
    QTest::newRow("empty") << QByteArray() << QByteArray() << false << Cause::Empty
                           << QStringLiteral("the file is empty");
    QTest::newRow("one side too long") << QByteArray("png:16385x1") << QByteArray() << false << Cause::TooLarge
                                       << QStringLiteral("the picture is too large (16385 x 1)");
    QTest::newRow("longest side") << QByteArray("png:16384x1") << QByteArray() << true << Cause{} << QString();
}

void PictureTest::loading()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, format);
    QFETCH(bool, loads);
    QFETCH(LoadError::Cause, cause);
    QFETCH(QString, english);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QSize size;
    if (contents.startsWith("png:") || contents.startsWith("jpeg:")) {
        const QList<QByteArray> parts = contents.split(':');
        const QList<QByteArray> sides = parts[1].split('x');
        size = QSize(sides[0].toInt(), sides[1].toInt());
        QVERIFY(Stripes(size).save(&file, parts[0]));
    } else {
        QCOMPARE(file.write(contents), contents.size());
    }
    file.close();

    try {
        const QImage picture = LoadPicture(path, {.format = format});
        QVERIFY2(loads, "loaded");
        QCOMPARE(picture.size(), size);
    } catch (const LoadError& error) {
        QVERIFY2(!loads, error.what());
        QCOMPARE(error.Path(), path);
        QCOMPARE(error.WhatCause(), cause);
        QVERIFY2(CauseInEnglish(error).startsWith(english), qPrintable(CauseInEnglish(error)));
        QVERIFY(QString::fromLocal8Bit(error.what()).startsWith(path + QStringLiteral(": ") + english));
        QVERIFY(!CauseInItalian(error).isEmpty());
    }
}

void PictureTest::uprightTurnsAsTheExifOrientationSays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("phone.jpg"));
    QFile file(path);
    const QByteArray jpeg = varcanza::testing::JpegWithOrientation(Stripes({40, 20}), 6);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    file.close();

    QCOMPARE(LoadPicture(path).size(), QSize(40, 20));
    const QImage upright = LoadPicture(path, {.format = "jpeg", .upright = true});
    QCOMPARE(upright.size(), QSize(20, 40));
    // Turned clockwise: the picture's left column is now its top row.
    QVERIFY(upright.pixelColor(10, 0).blue() > 200);
    QVERIFY(upright.pixelColor(10, 39).red() > 30);
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
