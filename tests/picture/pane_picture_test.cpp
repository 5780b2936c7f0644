// A pane shows a picture exactly as Place puts it on a canvas of the pane's
// size from the top-left corner, whatever the picture's format, and keeps
// showing it through the pixel words that the effects write.

#include "pane_canvas.h"
#include "placement.h"

#include <QTest>

using namespace varcanza;

namespace {

const QSize Pane{6, 4};
const QColor Background(10, 200, 30);

// Every pixel a colour of its own, channels unlike each other, so that a
// pixel out of place or a channel swapped shows.
QImage Varied(QSize size, QImage::Format format)
{
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgba((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (200 - x * 13 - y) & 255,
                                         (x + y) % 3 == 0 ? 255 : 90 * ((x + y) % 3)));
    if (!QImage::toPixelFormat(format).alphaUsage())
        picture = picture.convertToFormat(QImage::Format_RGB32);
    return picture.convertToFormat(format);
}

} // namespace

class PanePictureTest : public QObject {
    Q_OBJECT

private slots:
    void showsWhatPlacePuts_data();
    void showsWhatPlacePuts();
};

void PanePictureTest::showsWhatPlacePuts_data()
{
    QTest::addColumn<QImage>("picture");

    QTest::newRow("RGB32 as JPEGs decode, larger: cut off") << Varied({9, 7}, QImage::Format_RGB32);
    QTest::newRow("RGB32, smaller: background beyond") << Varied({4, 3}, QImage::Format_RGB32);
    QTest::newRow("RGB32, wider and shorter") << Varied({8, 2}, QImage::Format_RGB32);
    QTest::newRow("RGB32, the pane's size") << Varied(Pane, QImage::Format_RGB32);
    QTest::newRow("RGBX8888, the canvas's own format") << Varied({7, 5}, QImage::Format_RGBX8888);
    QTest::newRow("grey, as grey JPEGs decode") << Varied({9, 7}, QImage::Format_Grayscale8);
    QTest::newRow("RGB888") << Varied({5, 5}, QImage::Format_RGB888);
    QTest::newRow("ARGB32 with see-through pixels") << Varied({9, 3}, QImage::Format_ARGB32);
    QTest::newRow("RGBA8888 with see-through pixels") << Varied({3, 7}, QImage::Format_RGBA8888);
    QTest::newRow("indexed") << Varied({5, 3}, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("no picture: all background") << QImage();
}

void PanePictureTest::showsWhatPlacePuts()
{
    QFETCH(QImage, picture);

    PaneCanvas canvas(Pane, Background);
    canvas.SetScaleMode(ScaleUnit::Pixels);
    // Pixels set before: the picture replaces every one of them.
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(2, 1)})
        canvas.PSet(float(p.x()), float(p.y()), 0x00FF00FFu);
    canvas.TakeChanged();
    canvas.SetPicture(picture);

    const QImage expected = Place(picture, Pane, Fit::None, Background);
    QCOMPARE(canvas.Image(), expected);
    QVERIFY(canvas.TakeChanged().isEmpty());

    // The effects read what is shown, and write the pixels shown.
    for (int y = 0; y < Pane.height(); ++y)
        for (int x = 0; x < Pane.width(); ++x) {
            const QColor shown = expected.pixelColor(x, y);
            QCOMPARE(GetPixel(canvas.hdc(), x, y), Colour(shown.red() | shown.green() << 8 | shown.blue() << 16));
        }
    canvas.PSet(4, 2, 0x00FF0000u);
    QCOMPARE(canvas.Image().pixelColor(4, 2), QColor(0, 0, 255));
    QCOMPARE(canvas.TakeChanged(), QRegion(4, 2, 1, 1));
}

QTEST_MAIN(PanePictureTest)
#include "pane_picture_test.moc"
