// Words on a frame: where a title or a caption is drawn, at what opacity, and
// that it wraps and draws any script the font has.

#include "caption.h"

#include <QTest>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::CaptionRole)

namespace {

const QColor Grey(128, 128, 128);

QImage GreyFrame(QSize size)
{
    QImage frame(size, QImage::Format_RGBX8888);
    frame.fill(Grey);
    return frame;
}

// The pixels that differ between two frames of one size, and those of them
// brighter than the grey: the letters, as the band only darkens.
struct Changes {
    QRect changed;
    QRect letters;
    int letterPixels = 0;
};

Changes Compare(const QImage& before, const QImage& after)
{
    Changes changes;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            changes.changed |= QRect(x, y, 1, 1);
            if (qGray(after.pixel(x, y)) > 180) {
                changes.letters |= QRect(x, y, 1, 1);
                ++changes.letterPixels;
            }
        }
    return changes;
}

} // namespace

class CaptionTest : public QObject {
    Q_OBJECT

private slots:
    void drawnInsideTheSafeArea_data();
    void drawnInsideTheSafeArea();
    void opacityBlendsAndZeroLeavesTheFrame();
    void aTitleIsLargerThanACaption();
    void nothingToDraw();
};

// Each row: a text drawn on a grey frame; every pixel it changes lies inside
// the safe area, letters are drawn, and the band has as many lines as said.
void CaptionTest::drawnInsideTheSafeArea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CaptionRole>("role");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("lines");

    QTest::newRow("a caption") << QStringLiteral("Lago di Garda, 2024") << CaptionRole::Caption << QSize(640, 360) << 1;
    QTest::newRow("a title") << QStringLiteral("Vacanze") << CaptionRole::Title << QSize(640, 360) << 1;
    QTest::newRow("a long caption wraps")
        << QStringLiteral("Una sera d'estate sul lago, con le montagne che si specchiano nell'acqua ferma e le "
                          "barche dei pescatori che tornano a riva una dopo l'altra")
        << CaptionRole::Caption << QSize(640, 360) << 3;
    QTest::newRow("one word longer than a line breaks inside it")
        << QStringLiteral("Precipitevolissimevolmenteprecipitevolissimevolmente") << CaptionRole::Title
        << QSize(320, 240) << 3;
    QTest::newRow("Greek") << QStringLiteral("Καλημέρα") << CaptionRole::Caption << QSize(640, 360) << 1;
    QTest::newRow("a portrait frame") << QStringLiteral("Ritratto") << CaptionRole::Caption << QSize(360, 640) << 1;
}

void CaptionTest::drawnInsideTheSafeArea()
{
    QFETCH(QString, text);
    QFETCH(CaptionRole, role);
    QFETCH(QSize, frame);
    QFETCH(int, lines);

    const Caption caption(text, frame, role);
    QVERIFY(!caption.IsEmpty());
    QImage drawn = GreyFrame(frame);
    caption.DrawOn(drawn, 1);
    const Changes changes = Compare(GreyFrame(frame), drawn);
    const QRect safe = Caption::SafeArea(frame);
    QCOMPARE(safe, QRect(QPoint(0, 0), frame).adjusted(frame.width() / 20, frame.height() / 20, -frame.width() / 20,
                                                        -frame.height() / 20));
    QVERIFY2(safe.contains(changes.changed),
             qPrintable(QStringLiteral("changed %1,%2 %3x%4")
                            .arg(changes.changed.x())
                            .arg(changes.changed.y())
                            .arg(changes.changed.width())
                            .arg(changes.changed.height())));
    QVERIFY2(changes.letterPixels > 50, qPrintable(QString::number(changes.letterPixels)));
    QVERIFY(changes.changed.contains(changes.letters));

    // As many lines as said: the letters' height is that many lines of the role's size.
    const double size = (role == CaptionRole::Title ? 0.09 : 0.05) * frame.height();
    QVERIFY2(changes.letters.height() > (lines - 0.6) * size && changes.letters.height() < (lines + 0.2) * size * 1.3,
             qPrintable(QStringLiteral("letters %1 px high").arg(changes.letters.height())));
    // A caption sits on the safe area's bottom edge, a title in the middle.
    if (role == CaptionRole::Caption)
        QCOMPARE(changes.changed.bottom(), safe.bottom());
    else
        QVERIFY(std::abs(changes.changed.center().y() - safe.center().y()) <= 1);
    QVERIFY(std::abs(changes.changed.center().x() - safe.center().x()) <= 1);
}

void CaptionTest::opacityBlendsAndZeroLeavesTheFrame()
{
    const Caption caption(QStringLiteral("Una didascalia"), {640, 360}, CaptionRole::Caption);
    QImage frame = GreyFrame({640, 360});
    for (int y = 0; y < 360; ++y) // not flat, so that nothing passes by chance
        frame.setPixel(y, y / 2, qRgb(y & 255, 3 * y & 255, 40));
    const QImage before = frame.copy();
    caption.DrawOn(frame, 0);
    QCOMPARE(frame, before);

    QImage full = before.copy(), half = before.copy();
    caption.DrawOn(full, 1);
    caption.DrawOn(half, 0.5);
    const Changes changes = Compare(before, full);
    int between = 0;
    for (int y = changes.changed.top(); y <= changes.changed.bottom(); ++y)
        for (int x = changes.changed.left(); x <= changes.changed.right(); ++x) {
            const int b = qGray(before.pixel(x, y)), h = qGray(half.pixel(x, y)), f = qGray(full.pixel(x, y));
            QVERIFY(std::min(b, f) - 1 <= h && h <= std::max(b, f) + 1);
            between += std::abs(f - b) > 20 && std::abs(h - b) > 5 && std::abs(h - f) > 5;
        }
    QVERIFY(between > 100);
}

void CaptionTest::aTitleIsLargerThanACaption()
{
    const Caption title(QStringLiteral("Estate"), {1280, 720}, CaptionRole::Title);
    const Caption caption(QStringLiteral("Estate"), {1280, 720}, CaptionRole::Caption);
    QVERIFY(title.Overlay().height() > caption.Overlay().height() * 3 / 2);
    QVERIFY(title.Overlay().width() > caption.Overlay().width() * 3 / 2);
}

void CaptionTest::nothingToDraw()
{
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        const Caption caption(text, {640, 360}, CaptionRole::Caption);
        QVERIFY(caption.IsEmpty());
        QImage frame = GreyFrame({640, 360});
        caption.DrawOn(frame, 1);
        QCOMPARE(frame, GreyFrame({640, 360}));
    }
}

QTEST_MAIN(CaptionTest)
#include "caption_test.moc"
