/*
 * Checks that the PNG and ICO files at the paths the build defines as VARCANZA_ICON_PNG and
 * VARCANZA_ICON_ICO hold the window icon's pixels. The data function gives one row per file. The
 * test loads each file, converts it and WindowIconImage to ARGB32, and compares all 32 by 32
 * pixels.
 */
#include "window_icon.h"

#include <QImage>
#include <QTest>

using namespace varcanza;

// The icon files that the build writes hold the window icon's own pixels.
class IconFilesTest : public QObject {
    Q_OBJECT

private slots:
    void samePixelsAsTheWindowIcon_data();
    void samePixelsAsTheWindowIcon();
};

void IconFilesTest::samePixelsAsTheWindowIcon_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("png") << QStringLiteral(VARCANZA_ICON_PNG);
    QTest::newRow("ico") << QStringLiteral(VARCANZA_ICON_ICO);
}

void IconFilesTest::samePixelsAsTheWindowIcon()
{
    QFETCH(QString, path);
    const QImage expected = WindowIconImage().convertToFormat(QImage::Format_ARGB32);
    QImage file(path);
    QVERIFY2(!file.isNull(), qPrintable(path));
    file = file.convertToFormat(QImage::Format_ARGB32);

    QCOMPARE(file.size(), QSize(32, 32));
    int seeThrough = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = file.pixel(x, y);
            // Where the icon is fully transparent, only the file's alpha is checked, not its
            // colour channels.
            if (qAlpha(want) == 0) {
                ++seeThrough;
                QVERIFY2(qAlpha(got) == 0, qPrintable(QStringLiteral("(%1, %2) is not see-through").arg(x).arg(y)));
            } else {
                QVERIFY2(got == want, qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                                     .arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
            }
        }
    }
    // At least one transparent pixel must exist, so the transparency check above has actually run.
    QVERIFY(seeThrough > 0);
}

QTEST_MAIN(IconFilesTest)
#include "icon_files_test.moc"
