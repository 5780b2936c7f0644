// varcanza-render export shows the pictures as the window's panes do: the
// same inner size, the same placement and the same background colour. A
// guard against the tool and PicturePane drifting apart.

#include "export.h"
#include "picture_pane.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace varcanza;

namespace {

QImage Pattern(QSize size, int seed, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             qRgba((x * 5 + seed) & 255, (y * 11 + seed) & 255, (x + y + seed) & 255, (x * 3) & 255));
    }
    return picture;
}

QImage Rgbx(const QImage& image) { return image.convertToFormat(QImage::Format_RGBX8888); }

QImage Shown(const QImage& picture)
{
    PicturePane pane;
    pane.SetPicture(picture);
    return pane.Canvas();
}

} // namespace

class ExportPaneTest : public QObject {
    Q_OBJECT

private slots:
    void innerSizeIsThePanes()
    {
        PicturePane pane;
        QCOMPARE(render::PaneInnerSize, pane.contentsRect().size());
        QCOMPARE(render::PaneInnerSize, pane.Canvas().size());
    }

    void composedAsThePaneShowsIt_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::newRow("smaller") << Pattern({40, 30}, 1);
        QTest::newRow("larger") << Pattern({500, 300}, 2);
        QTest::newRow("wider, lower") << Pattern({600, 100}, 3);
        QTest::newRow("with alpha") << Pattern({200, 300}, 4, QImage::Format_ARGB32);
        QTest::newRow("indexed") << Pattern({100, 100}, 5).convertToFormat(QImage::Format_Indexed8);
    }

    void composedAsThePaneShowsIt()
    {
        QFETCH(QImage, picture);
        QCOMPARE(render::ComposeAsPane(picture, render::PaneBackground()), Shown(picture));
    }

    // The tool as built, with its own application and palette: its first
    // frame is the covered picture as a pane shows it, its last the other.
    void toolFramesAreThePanes()
    {
        QTemporaryDir folder;
        const QImage from = Pattern({420, 280}, 6);
        const QImage to = Pattern({40, 30}, 7);
        QVERIFY(from.save(folder.filePath(QStringLiteral("from.png"))));
        QVERIFY(to.save(folder.filePath(QStringLiteral("to.png"))));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("frames")));

        QProcess tool;
        tool.start(QStringLiteral(VARCANZA_RENDER),
                   {"export", "split", "--from", folder.filePath(QStringLiteral("from.png")), "--to",
                    folder.filePath(QStringLiteral("to.png")), "--fps", "10", "--duration", "0.2", "--out",
                    folder.filePath(QStringLiteral("frames/"))});
        QVERIFY(tool.waitForFinished(60'000));
        QCOMPARE(tool.exitCode(), 0);

        QCOMPARE(Rgbx(QImage(folder.filePath(QStringLiteral("frames/0000.png")))), Shown(to));
        QCOMPARE(Rgbx(QImage(folder.filePath(QStringLiteral("frames/0001.png")))), Shown(from));
    }
};

QTEST_MAIN(ExportPaneTest)
#include "export_pane_test.moc"
