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

// Lets Fit and LoadError::Cause travel through QTest data columns, which hold their values as
// QVariant; without these declarations the addColumn calls for them would not compile.
Q_DECLARE_METATYPE(varcanza::Fit)
Q_DECLARE_METATYPE(varcanza::LoadError::Cause)

namespace {

// Columns of a colour each, so that where a part of the picture lands shows:
// column x is (x, 0, 255 - x) for x < 256.
QImage Stripes(QSize size)
{
    // Colour depends on the column only, and x & 255 wraps past 255: column 300 gives (44, 0,
    // 211), the same as column 44. Every row below stays under 256 columns wherever a column is
    // read back.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, 0, 255 - (x & 255)));
    return picture;
}

// Red counts the columns and green the rows, so that a pixel names its place.
QImage Grid(QSize size)
{
    // Blue stays 128 throughout. Red and green are unique for pictures up to 256 on a side, so any
    // pixel of a cut or halved grid tells exactly where it came from.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, 128));
    return picture;
}

// A portrait in bands of colour down its height: red at the top, blue at the
// bottom, and bright stripes between.
QImage BandedPortrait(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Rows 0 to 99 are red and the last 100 rows are blue. Between them the colour flips every
        // 160 rows by the parity of y / 160: row 200 gives 200 / 160 = 1, odd, so (250, 240, 80).
        const QRgb colour = y < 100 ? qRgb(255, 0, 0)
            : y >= size.height() - 100 ? qRgb(0, 0, 255)
            : (y / 160) % 2 ? qRgb(250, 240, 80) : qRgb(60, 200, 230);
        // Writing the row as QRgb words is valid because an RGB32 scan line holds one 32-bit word
        // per pixel.
        std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)), size.width(), colour);
    }
    return picture;
}

// QRect's right and bottom are inclusive, hence the <= bounds. The sum is divided by the full
// pixel count of the area.
double MeanLuma(const QImage& image, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

// Its green of 200 sets it apart from every stripe, whose green is always 0.
const QColor Background(10, 200, 30);

} // namespace

class PictureTest : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void coverCutsTheOddLineAtTheEnd_data();
    void coverCutsTheOddLineAtTheEnd();
    void blurShowsTheWholePictureOverItsBlurredFill();
    void autoCoversLikeShapesAndBlursOthers_data();
    void autoCoversLikeShapesAndBlursOthers();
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
    // A 200 x 50 picture needs no scaling to cover 50 x 50. Its 150 spare columns are cut 75 each
    // side, so canvas x 0, 25 and 49 show columns 75, 100 and 124.
    QTest::newRow("cover, wider: the middle of the width")
        << QSize(200, 50) << QSize(50, 50) << Fit::Cover << QList<QPoint>{{0, 0}, {49, 49}, {25, 10}}
        << QList<int>{75, 124, 100};
    QTest::newRow("cover, same shape: every column at its place")
        << QSize(64, 32) << QSize(64, 32) << Fit::Cover << QList<QPoint>{{0, 0}, {63, 31}} << QList<int>{0, 63};
    // Width already fits, so 80 rows are spare: 40 above and 40 below. Canvas rows 40 to 59 show
    // the picture.
    QTest::newRow("contain, wider: bands of background above and below")
        << QSize(100, 20) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{0, 0}, {50, 39}, {0, 40}, {99, 59}, {50, 60}} << QList<int>{-1, -1, 0, 99, -1};
    // An odd number of background lines: the one that cannot be shared goes
    // below the picture, or to its right.
    QTest::newRow("contain, odd slack: 39 rows above, 40 below")
        << QSize(100, 21) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{50, 38}, {50, 39}, {50, 59}, {50, 60}, {50, 99}} << QList<int>{-1, 50, 50, -1, -1};
    // 79 spare columns split 39 left and 40 right, so canvas columns 39 to 59 show picture columns
    // 0 to 20.
    QTest::newRow("contain, odd slack: 39 columns left, 40 right")
        << QSize(21, 100) << QSize(100, 100) << Fit::Contain
        << QList<QPoint>{{38, 50}, {39, 50}, {59, 50}, {60, 50}, {99, 50}} << QList<int>{-1, 0, 20, -1, -1};
    // Doubled to 100 x 20, the picture leaves 81 spare rows: 40 above and 41 below. Canvas x 50
    // shows picture column 50 / 2 = 25.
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
        // Rebuilds the stripe colour the same way Stripes does.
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

// Each row: a picture covering a canvas, and the part of the picture (halved
// first, where `scaled` differs from its size: each pixel the rounded
// average of the 2 x 2 it covers) that the canvas shows, compared exactly. An overflow that cannot be shared cuts its odd line at the
// right or the bottom, as the page does.
void PictureTest::coverCutsTheOddLineAtTheEnd_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("shown");

    QTest::newRow("151 columns over: 75 cut left, 76 right")
        << QSize(201, 50) << QSize(50, 50) << QSize(201, 50) << QRect(75, 0, 50, 50);
    QTest::newRow("151 rows over: 75 cut above, 76 below")
        << QSize(50, 201) << QSize(50, 50) << QSize(50, 201) << QRect(0, 75, 50, 50);
    QTest::newRow("one column over: cut at the right")
        << QSize(51, 50) << QSize(50, 50) << QSize(51, 50) << QRect(0, 0, 50, 50);
    QTest::newRow("one row over: cut at the bottom")
        << QSize(40, 31) << QSize(40, 30) << QSize(40, 31) << QRect(0, 0, 40, 30);
    QTest::newRow("scaled, 11 columns over: 5 cut left, 6 right")
        << QSize(102, 20) << QSize(40, 10) << QSize(51, 10) << QRect(5, 0, 40, 10);
    QTest::newRow("scaled, 5 rows over: 2 cut above, 3 below")
        << QSize(100, 30) << QSize(50, 10) << QSize(50, 15) << QRect(0, 2, 50, 10);
}

void PictureTest::coverCutsTheOddLineAtTheEnd()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, canvas);
    QFETCH(QSize, scaled);
    QFETCH(QRect, shown);

    // grid stays the input to Place, while source becomes what the canvas is expected to show a
    // part of.
    const QImage grid = Grid(picture);
    QImage source = grid;
    if (scaled != picture) {
        // Only exact halving is modelled, so a row must give a picture twice its scaled size.
        QCOMPARE(scaled * 2, picture);
        source = QImage(scaled, QImage::Format_RGB32);
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x) {
                const QRgb a = grid.pixel(2 * x, 2 * y), b = grid.pixel(2 * x + 1, 2 * y);
                const QRgb c = grid.pixel(2 * x, 2 * y + 1), d = grid.pixel(2 * x + 1, 2 * y + 1);
                // Adding 2 before dividing rounds halves up: reds 10, 11, 10, 11 sum to 42 and
                // give (42 + 2) / 4 = 11.
                const auto mean = [](int p, int q, int r, int t) { return (p + q + r + t + 2) / 4; };
                source.setPixel(x, y, qRgb(mean(qRed(a), qRed(b), qRed(c), qRed(d)),
                                           mean(qGreen(a), qGreen(b), qGreen(c), qGreen(d)),
                                           mean(qBlue(a), qBlue(b), qBlue(c), qBlue(d))));
            }
    }
    // The comparison is exact. Place's downscale must therefore equal the rounded 2 x 2 average,
    // and its crop must sit where the row's shown rectangle says. Examples: 102 x 20 halves to 51
    // x 10 and cuts 5 left; 100 x 30 halves to 50 x 15 and cuts 2 above.
    QCOMPARE(Place(grid, canvas, Fit::Cover, Background), source.copy(shown).convertToFormat(QImage::Format_RGBX8888));
}

void PictureTest::blurShowsTheWholePictureOverItsBlurredFill()
{
    const QImage portrait = BandedPortrait({1080, 1920});
    const QSize canvas(1920, 1080);
    // The scale is 1080 / 1920 = 0.5625, so the 1080-wide portrait becomes 607 wide (607.5 cut
    // down). That leaves 1313 columns, split 656 left and 657 right, which matches the two side
    // rectangles below.
    const QImage placed = Place(portrait, canvas, Fit::Blur, Background);
    QCOMPARE(placed.format(), QImage::Format_RGBX8888);

    // The picture contained, 607 x 1080 from column 656, exactly as a contain
    // places it: its top rows red and its bottom rows blue, in the frame.
    const QRect picture(656, 0, 607, 1080);
    const QImage contained = Place(portrait, canvas, Fit::Contain, Background);
    QCOMPARE(placed.copy(picture), contained.copy(picture));
    QCOMPARE(placed.pixelColor(960, 0), QColor(255, 0, 0));
    QCOMPARE(placed.pixelColor(960, 1079), QColor(0, 0, 255));
    // Under a plain contain, column 655 is bare background, while the blur covers the same column
    // with its fill.
    QCOMPARE(contained.pixelColor(655, 540), Background);

    // Either side: the fill, neither the background nor flat, and darker than the picture.
    for (const QRect side : {QRect(0, 0, 656, 1080), QRect(1263, 0, 657, 1080)}) {
        int darkest = 255, lightest = 0;
        for (int y = 0; y < 1080; y += 8) {
            // Every eighth row at the middle column of each side is enough to see the bands pass
            // through the fill.
            const int luma = qGray(placed.pixel(side.center().x(), y));
            darkest = std::min(darkest, luma);
            lightest = std::max(lightest, luma);
            QVERIFY(placed.pixelColor(side.center().x(), y) != Background);
        }
        // A luma spread over 20 shows the fill carries the picture's bands rather than one flat
        // colour.
        QVERIFY2(lightest - darkest > 20, qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));
        // The fill's mean luma must stay under 70% of the contained picture's mean luma.
        QVERIFY(MeanLuma(placed, side) < 0.7 * MeanLuma(placed, picture));
    }

    // Over no background, the fill of an opaque picture is opaque too.
    const QImage seeThrough = Place(portrait, canvas, Fit::Blur, Qt::transparent);
    // A transparent background makes the result RGBA8888 instead of RGBX8888.
    QCOMPARE(seeThrough.format(), QImage::Format_RGBA8888);
    QCOMPARE(seeThrough.pixelColor(10, 10).alpha(), 255);
    QCOMPARE(seeThrough.pixelColor(960, 0), QColor(255, 0, 0));
}

void PictureTest::autoCoversLikeShapesAndBlursOthers_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<Fit>("chosen");

    // Covering scales by 0.48 to 1920 x 1440, cutting 360 of 1440 rows, exactly a quarter: Cover.
    // The next row's 1439 x 1080 scales to about 1441 rows and cuts 361, just over a quarter, so
    // these two rows pin the line between Cover and Blur at a quarter.
    QTest::newRow("4:3 into 16:9: a quarter of the height cut") << QSize(4000, 3000) << QSize(1920, 1080) << Fit::Cover;
    QTest::newRow("a column narrower than 4:3: more than a quarter cut")
        << QSize(1439, 1080) << QSize(1920, 1080) << Fit::Blur;
    // Scaled by 0.32 to 1920 x 1280, it cuts 200 of 1280 rows, about 16%.
    QTest::newRow("3:2 into 16:9") << QSize(6000, 4000) << QSize(1920, 1080) << Fit::Cover;
    QTest::newRow("a portrait into 16:9") << QSize(1080, 1920) << QSize(1920, 1080) << Fit::Blur;
    QTest::newRow("a square into 16:9") << QSize(1000, 1000) << QSize(1920, 1080) << Fit::Blur;
    // Covering needs 4320 x 1080 and cuts 2400 of 4320 columns, well over a quarter.
    QTest::newRow("a panorama into 16:9") << QSize(8000, 2000) << QSize(1920, 1080) << Fit::Blur;
    // Scaled by 0.36 to 1080 x 1440, it cuts 90 of 1440 rows, about 6%.
    QTest::newRow("a portrait into a portrait") << QSize(3000, 4000) << QSize(1080, 1350) << Fit::Cover;
}

void PictureTest::autoCoversLikeShapesAndBlursOthers()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, canvas);
    QFETCH(Fit, chosen);

    QCOMPARE(ChosenFit(Fit::Auto, picture, canvas), chosen);
    QCOMPARE(FitNamed(NameOf(chosen)), chosen);
    // A fit other than Auto comes back unchanged.
    QCOMPARE(ChosenFit(Fit::Contain, picture, canvas), Fit::Contain);
    // QSize division rounds each side, so 1439 x 1080 becomes 72 x 54, exactly 4:3. The choice is
    // therefore made again for the small size rather than taken from chosen.
    const QImage small = Grid(picture / 20);
    QCOMPARE(Place(small, canvas / 20, Fit::Auto, Background),
             Place(small, canvas / 20, ChosenFit(Fit::Auto, small.size(), canvas / 20), Background));
}

void PictureTest::transparencyShowsTheBackground()
{
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    picture.setPixelColor(1, 0, QColor(255, 0, 0, 0));
    picture.setPixelColor(2, 0, QColor(255, 0, 0, 128));
    picture.setPixelColor(3, 0, QColor(0, 0, 255, 255));
    for (const Fit fit : {Fit::None, Fit::Cover}) {
        // The canvas is the picture's size, so Cover does not scale and both fits must blend each
        // pixel over the black background alone.
        const QImage placed = Place(picture, {4, 1}, fit, QColor(0, 0, 0));
        QCOMPARE(placed.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(placed.pixelColor(1, 0), QColor(0, 0, 0));
        // Alpha 128 over black gives red of about 255 × 128 / 255, which is 128, within one.
        QVERIFY(std::abs(placed.pixelColor(2, 0).red() - 128) <= 1);
        QCOMPARE(placed.pixelColor(3, 0), QColor(0, 0, 255));
    }
}

void PictureTest::aPictureSetReplacesThePixelsSetBefore()
{
    PaneCanvas canvas({6, 4}, Background);
    QCOMPARE(canvas.Image().pixelColor(5, 3), Background);
    // Pixels as the scale unit make PSet's coordinates canvas pixels.
    canvas.SetScaleMode(ScaleUnit::Pixels);
    canvas.PSet(5, 3, 0x00FF0000u); // blue
    QCOMPARE(canvas.Image().pixelColor(5, 3), QColor(0, 0, 255));
    // The word keeps red in its low byte and blue in bits 16 to 23, as 0x00FF0000 for blue shows.
    // The top byte is masked off here.
    QCOMPARE(canvas.hdc().bits[3 * canvas.hdc().stride + 5] & 0x00FFFFFFu, 0x00FF0000u);

    canvas.SetPicture(Stripes({3, 2}));
    // Column 2 of the stripes is (2, 0, 253). Pixel (5, 3) lies beyond the 3 x 2 picture, so the
    // earlier blue gives way to background.
    QCOMPARE(canvas.Image().pixelColor(2, 1), QColor(2, 0, 253));
    QCOMPARE(canvas.Image().pixelColor(5, 3), Background);
    // Setting a picture leaves nothing to take as changed.
    QVERIFY(canvas.TakeChanged().isEmpty());

    // Shown pixel for pixel, through the same words the effects read.
    const QImage placed = Place(Stripes({6, 4}), {6, 4}, Fit::None, Background);
    canvas.Show(placed);
    QCOMPARE(canvas.Image(), placed);
    // Column 4 is (4, 0, 251), so the word is 0xFB in the blue byte and 0x04 in the red byte.
    QCOMPARE(GetPixel(canvas.hdc(), 4, 2), 0x00FB0004u);
}

void PictureTest::changedPixelsAreTakenByQuarter()
{
    PaneCanvas canvas({100, 50}, Background);
    canvas.SetScaleMode(ScaleUnit::Pixels);
    // (200, 0) lies off the 100 x 50 canvas and adds nothing to the region.
    for (const QPoint p : {QPoint(1, 1), QPoint(10, 5), QPoint(99, 49), QPoint(90, 30), QPoint(200, 0)})
        canvas.PSet(float(p.x()), float(p.y()), 0x00123456u);
    // The region is built from quarters of 50 x 25. The two points in the top-left quarter give
    // the bounding box (1, 1) to (10, 5), and the two in the bottom-right give (90, 30) to (99,
    // 49).
    QCOMPARE(canvas.TakeChanged(), QRegion(QRect(QPoint(1, 1), QPoint(10, 5))) + QRect(QPoint(90, 30), QPoint(99, 49)));
    // Taking the changes clears them.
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
        // The index is read after the push: the first call returns 3, the second 1 and the third
        // 0. That traces to calls at steps 2, 2 + 3 = 5 and 5 + 1 = 6, and no more.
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
    // Cause{} only fills the column; a row that loads never reads it.
    QTest::newRow("a PNG, any format") << QByteArray("png:30x20") << QByteArray() << true << Cause{} << QString();
    QTest::newRow("a PNG where only JPEG is read")
        << QByteArray("png:30x20") << QByteArray("jpeg") << false << Cause::NotAPicture
        << QStringLiteral("not a valid JPEG picture");
    QTest::newRow("text") << QByteArray("Questo non è un'immagine.\n") << QByteArray() << false << Cause::NotAPicture
                          << QStringLiteral("not a picture in a format this program reads");
    QTest::newRow("empty") << QByteArray() << QByteArray() << false << Cause::Empty
                           << QStringLiteral("the file is empty");
    // Together with the next row, this puts the limit at 16384 per side, inclusive.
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
    // "png:30x20" is split at ':' and then at 'x' and saved as a striped picture of that size.
    // Other contents are written as raw bytes, leaving size invalid, and size is compared only
    // when a load succeeds.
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
        // An empty format accepts any format the loader reads, as the first data row shows.
        const QImage picture = LoadPicture(path, {.format = format});
        QVERIFY2(loads, "loaded");
        QCOMPARE(picture.size(), size);
    } catch (const LoadError& error) {
        QVERIFY2(!loads, error.what());
        QCOMPARE(error.Path(), path);
        QCOMPARE(error.WhatCause(), cause);
        QVERIFY2(CauseInEnglish(error).startsWith(english), qPrintable(CauseInEnglish(error)));
        // what() is the path, ": ", then the English cause.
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
    // EXIF orientation 6 means the stored picture must be turned 90 degrees clockwise to stand
    // upright.
    const QByteArray jpeg = varcanza::testing::JpegWithOrientation(Stripes({40, 20}), 6);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    file.close();

    // Without upright, the stored 40 x 20 is returned as it is.
    QCOMPARE(LoadPicture(path).size(), QSize(40, 20));
    const QImage upright = LoadPicture(path, {.format = "jpeg", .upright = true});
    QCOMPARE(upright.size(), QSize(20, 40));
    // Turned clockwise: the picture's left column is now its top row.
    QVERIFY(upright.pixelColor(10, 0).blue() > 200);
    // The bottom row comes from column 39, whose red is 39. The threshold of 30 leaves room for
    // JPEG's loss.
    QVERIFY(upright.pixelColor(10, 39).red() > 30);
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PictureTest)
#include "picture_test.moc"
