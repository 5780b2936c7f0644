// What a picture is about: faces found in portraits made from a photograph
// (scikit-image's astronaut, which python3-skimage ships), the salient object
// of a picture without faces, and no focus, with one note, without the module.

#include "focus_finder.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <random>
#include <vector>

using namespace varcanza;

namespace {

const QString Astronaut = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/astronaut.png");
// In the 512 x 512 photograph: the face with the hair above it and the chin,
// which a focus must hold, and the whole head, which it should not much pass.
const QRect Face(158, 25, 134, 155);
const QRect Head(150, 15, 150, 175);

// `region` of the 512 x 512 photograph as it lies once the photograph is
// scaled into `placed`.
QRect Mapped(const QRect& region, const QRect& placed)
{
    const auto x = [&](int v) { return placed.x() + v * placed.width() / 512; };
    const auto y = [&](int v) { return placed.y() + v * placed.height() / 512; };
    return QRect(QPoint(x(region.left()), y(region.top())), QPoint(x(region.right()), y(region.bottom())));
}

// A canvas of `size`, a soft vertical ramp of grey, with the photograph
// scaled into each of `places`.
QImage Portrait(const QImage& photo, QSize size, const std::vector<QRect>& places)
{
    QImage canvas(size, QImage::Format_RGB32);
    QPainter painter(&canvas);
    QLinearGradient ramp(0, 0, 0, size.height());
    ramp.setColorAt(0, QColor(200, 200, 196));
    ramp.setColorAt(1, QColor(120, 124, 128));
    painter.fillRect(canvas.rect(), ramp);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect& place : places)
        painter.drawImage(place, photo);
    return canvas;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<QRect>)

class FocusFinderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(photo_.load(Astronaut), "astronaut.png is missing: scripts/setup installs python3-skimage");
        QCOMPARE(photo_.size(), QSize(512, 512));
    }

    void findsTheFaces_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::vector<QRect>>("places");
        QTest::addColumn<QSize>("searched");
        QTest::newRow("portrait, face near the top") << QSize(360, 720) << std::vector{QRect(30, 10, 300, 300)}
                                                     << QSize(320, 640);
        QTest::newRow("landscape, face on the right") << QSize(1200, 500) << std::vector{QRect(760, 40, 420, 420)}
                                                      << QSize(640, 266);
        QTest::newRow("12 MP, searched at 480 x 640") << QSize(3000, 4000) << std::vector{QRect(600, 150, 1800, 1800)}
                                                      << QSize(480, 640);
        // A face too small for the search of the whole picture (59 of the
        // copy's 640 pixels, below its tenth), found within the salient
        // region around it: the box holds the face, not the whole photograph.
        QTest::newRow("a small figure: the face within its salient region")
            << QSize(1600, 1600) << std::vector{QRect(520, 150, 560, 560)} << QSize(640, 640);
        QTest::newRow("two faces side by side")
            << QSize(1000, 500) << std::vector{QRect(40, 40, 420, 420), QRect(540, 40, 420, 420)} << QSize(640, 320);
    }
    // The box holds every face pasted, and not much more than their heads.
    void findsTheFaces()
    {
        QFETCH(QSize, size);
        QFETCH(std::vector<QRect>, places);
        QFETCH(QSize, searched);
        const std::optional<Focus> focus = FindFocus(Portrait(photo_, size, places));
        QVERIFY(focus);
        QCOMPARE(focus->kind, Focus::Kind::Faces);
        QCOMPARE(focus->faces, int(places.size()));
        QCOMPARE(focus->searched, searched);
        QRect heads;
        for (const QRect& place : places) {
            const QRect face = Mapped(Face, place);
            QVERIFY2(focus->box.contains(face), qPrintable(QStringLiteral("the box (%1, %2, %3 x %4) cuts the face")
                                                           .arg(focus->box.x()).arg(focus->box.y())
                                                           .arg(focus->box.width()).arg(focus->box.height())));
            heads |= Mapped(Head, place);
        }
        // At most a fifth of the heads' size past them on any side.
        const QRect roomy = heads.adjusted(-heads.width() / 5, -heads.height() / 5, heads.width() / 5,
                                           heads.height() / 5);
        QVERIFY2(roomy.contains(focus->box), qPrintable(QStringLiteral("the box (%1, %2, %3 x %4) is far wider than "
                                                                      "the heads (%5, %6, %7 x %8)")
                                                            .arg(focus->box.x()).arg(focus->box.y())
                                                            .arg(focus->box.width()).arg(focus->box.height())
                                                            .arg(heads.x()).arg(heads.y())
                                                            .arg(heads.width()).arg(heads.height())));
    }

    void findsTheSalientObject_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("object");
        QTest::newRow("upper right") << QSize(600, 400) << QRect(400, 50, 140, 100);
        QTest::newRow("lower left") << QSize(600, 400) << QRect(40, 250, 120, 110);
        QTest::newRow("tall picture, low") << QSize(300, 800) << QRect(60, 560, 150, 150);
    }
    // A textured object on a flat field, away from the middle: the box holds
    // it and little of the field.
    void findsTheSalientObject()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, object);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(150, 170, 150));
        std::mt19937 random(7);
        std::uniform_int_distribution<int> level(0, 255);
        for (int y = object.top(); y <= object.bottom(); ++y)
            for (int x = object.left(); x <= object.right(); ++x)
                picture.setPixel(x, y, qRgb(200 + level(random) / 5, level(random) / 2, level(random) / 3));
        const std::optional<Focus> focus = FindFocus(picture);
        QVERIFY(focus);
        QCOMPARE(focus->kind, Focus::Kind::Salience);
        QCOMPARE(focus->faces, 0);
        QVERIFY2(focus->box.contains(object), qPrintable(QStringLiteral("the box (%1, %2, %3 x %4) cuts the object")
                                                             .arg(focus->box.x()).arg(focus->box.y())
                                                             .arg(focus->box.width()).arg(focus->box.height())));
        QVERIFY2(qint64(focus->box.width()) * focus->box.height() * 3 < qint64(size.width()) * size.height(),
                 "the box holds a third of the picture or more");
    }

    // A flat picture is about nothing: no focus, and no note.
    void flatPictureHasNoFocus()
    {
        QImage flat(640, 480, QImage::Format_RGB32);
        flat.fill(QColor(90, 120, 200));
        int notes = 0;
        QVERIFY(!FindFocus(flat, [&](const std::string&) { ++notes; }));
        QCOMPARE(notes, 0);
    }

    // Without its module a finder finds nothing and says why, once.
    void withoutTheModule()
    {
        FocusFinder finder(QDir::temp().filePath(QStringLiteral("no-such-folder/varcanza-focus")));
        std::vector<std::string> notes;
        const auto note = [&](const std::string& text) { notes.push_back(text); };
        const QImage picture = Portrait(photo_, QSize(360, 720), {QRect(30, 10, 300, 300)});
        QVERIFY(!finder.Find(picture, note));
        QVERIFY(!finder.Find(picture, note));
        QCOMPARE(notes.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(notes[0]).startsWith(QStringLiteral("the focus module did not load")),
                 notes[0].c_str());
        QVERIFY(notes[0].ends_with("; pictures are framed by their middle"));
        QVERIFY(!finder.Error().empty());
    }

    void searchSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("searched");
        QTest::newRow("12 MP landscape") << QSize(4000, 3000) << QSize(640, 480);
        QTest::newRow("12 MP portrait") << QSize(3000, 4000) << QSize(480, 640);
        QTest::newRow("odd shape, cut to whole pixels") << QSize(1001, 700) << QSize(640, 447);
        QTest::newRow("small stays") << QSize(640, 100) << QSize(640, 100);
        QTest::newRow("a line keeps a row") << QSize(5000, 1) << QSize(640, 1);
    }
    void searchSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, searched);
        QCOMPARE(FocusSearchSize(picture), searched);
    }

private:
    QImage photo_;
};

QTEST_GUILESS_MAIN(FocusFinderTest)
#include "focus_finder_test.moc"
