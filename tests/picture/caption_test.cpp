// Words on a frame: where a title or a caption is drawn, at what opacity, in
// what style, that it wraps at spaces and is never cut, and that it draws any
// script the font has.

#include "caption.h"

#include <QTest>

#include <algorithm>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::CaptionRole)
Q_DECLARE_METATYPE(varcanza::CaptionStyle)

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

// The letters' rows of a drawn caption as runs: one a line of text.
int InkedLines(const QImage& before, const QImage& after)
{
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < before.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < before.width() && !inked; ++x)
            inked = before.pixel(x, y) != after.pixel(x, y) && qGray(after.pixel(x, y)) > 180;
        runs += inked && !inRun;
        inRun = inked;
    }
    return runs;
}

QString Rect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

const QString LongTitle = QStringLiteral("Una storia verticale per il telefono, con un titolo piuttosto lungo");

} // namespace

class CaptionTest : public QObject {
    Q_OBJECT

private slots:
    void drawnInsideTheSafeArea_data();
    void drawnInsideTheSafeArea();
    void opacityBlendsAndZeroLeavesTheFrame();
    void aTitleIsLargerThanACaption();
    void nothingToDraw();
    void everyWordWholeInsideTheFrame_data();
    void everyWordWholeInsideTheFrame();
    void aWordWiderThanTheFrameIsBroken();
    void tooLongIsRefusedNamingIt();
    void styleChangesTheResult_data();
    void styleChangesTheResult();
    void everyScriptIsDrawn_data();
    void everyScriptIsDrawn();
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
    QVERIFY2(safe.contains(changes.changed), qPrintable(QStringLiteral("changed ") + Rect(changes.changed)));
    QVERIFY2(changes.letterPixels > 50, qPrintable(QString::number(changes.letterPixels)));
    QVERIFY(changes.changed.contains(changes.letters));

    // As many lines as said: the letters' height is that many lines of the
    // role's size, a share of the frame's short side.
    QCOMPARE(caption.Lines().size(), lines);
    QCOMPARE(InkedLines(GreyFrame(frame), drawn), lines);
    const double size = (role == CaptionRole::Title ? 0.09 : 0.05) * std::min(frame.width(), frame.height());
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

// The same long title and caption on a tall, a small tall and a wide frame:
// every word drawn whole, in order, in at most the role's lines, the ink
// inside the safe area; a wide frame has room for it at the full size.
void CaptionTest::everyWordWholeInsideTheFrame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CaptionRole>("role");
    QTest::addColumn<QSize>("frame");
    const QString caption = QStringLiteral("Il porto di Camogli all'alba, quando le barche rientrano e il mercato del "
                                           "pesce apre sulla banchina");
    for (const QSize frame : {QSize(1080, 1920), QSize(540, 960), QSize(1920, 1080)}) {
        const QString size = QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height());
        QTest::newRow(qPrintable("title " + size)) << LongTitle << CaptionRole::Title << frame;
        QTest::newRow(qPrintable("caption " + size)) << caption << CaptionRole::Caption << frame;
    }
}

void CaptionTest::everyWordWholeInsideTheFrame()
{
    QFETCH(QString, text);
    QFETCH(CaptionRole, role);
    QFETCH(QSize, frame);
    const Caption caption(text, frame, role);
    // Broken at spaces only: the lines, in turn, are the words.
    QVERIFY(caption.Lines().size() >= 2 && caption.Lines().size() <= Caption::MostLines(role));
    QCOMPARE(caption.Lines().join(QLatin1Char(' ')).split(QLatin1Char(' ')), text.split(QLatin1Char(' ')));
    QImage drawn = GreyFrame(frame);
    caption.DrawOn(drawn, 1);
    const Changes changes = Compare(GreyFrame(frame), drawn);
    QVERIFY2(Caption::SafeArea(frame).contains(changes.changed), qPrintable(Rect(changes.changed)));
    QCOMPARE(InkedLines(GreyFrame(frame), drawn), caption.Lines().size());
}

// Only a word wider than the frame even at half the size is broken inside,
// and then the pieces make the word again.
void CaptionTest::aWordWiderThanTheFrameIsBroken()
{
    const QString word = QStringLiteral("Precipitevolissimevolmenteprecipitevolissimevolmente");
    const Caption broken(word, {320, 240}, CaptionRole::Title);
    QVERIFY(broken.Lines().size() >= 2);
    QCOMPARE(broken.Lines().join(QString()), word);
    // On a wide frame the same word fits whole.
    QCOMPARE(Caption(word, {1920, 1080}, CaptionRole::Caption).Lines(), QStringList{word});
}

void CaptionTest::tooLongIsRefusedNamingIt()
{
    const QString text = QStringLiteral("parola ").repeated(120) + QStringLiteral("fine");
    try {
        const Caption caption(text, {1080, 1920}, CaptionRole::Caption);
        QFAIL("a text of 121 words fitted three lines");
    } catch (const CaptionTooLong& error) {
        // One short line: the text's start quoted, not the whole of it.
        const QString message = QString::fromStdString(error.what());
        QVERIFY2(message.contains(QStringLiteral("'") + text.left(40) + QStringLiteral("...'")), error.what());
        QVERIFY2(message.size() < 160 && !message.contains(QLatin1Char('\n')), error.what());
        QVERIFY2(QString::fromStdString(error.what()).contains(QStringLiteral("1080 x 1920")), error.what());
    }
    // At the edge: as many words as fit the lines at half size pass, which the full size would not hold.
    const Caption fitted(QStringLiteral("parola ").repeated(20).trimmed(), {1080, 1920}, CaptionRole::Caption);
    QVERIFY(fitted.Overlay().height() < 3 * 0.05 * 1080 * 1.5);
}

// Each setting of the style changes what is drawn: the position moves the
// band to the top, middle or bottom of the safe area; the size scales it;
// the colour is the letters'.
void CaptionTest::styleChangesTheResult_data()
{
    QTest::addColumn<CaptionStyle>("style");
    QTest::addColumn<int>("top");    // where the band's top is, -1: the bottom of the safe area
    QTest::addColumn<double>("size"); // the band's height against the default's
    QTest::addColumn<QColor>("ink");
    const QRect safe = Caption::SafeArea({640, 360});
    QTest::newRow("default") << CaptionStyle{} << -1 << 1.0 << QColor(Qt::white);
    QTest::newRow("top") << CaptionStyle{.position = CaptionPosition::Top} << safe.top() << 1.0 << QColor(Qt::white);
    QTest::newRow("bottom") << CaptionStyle{.position = CaptionPosition::Bottom} << -1 << 1.0 << QColor(Qt::white);
    QTest::newRow("twice the size") << CaptionStyle{.size = 0.10} << -1 << 2.0 << QColor(Qt::white);
    QTest::newRow("yellow") << CaptionStyle{.colour = QColor(255, 255, 0)} << -1 << 1.0 << QColor(255, 255, 0);
}

void CaptionTest::styleChangesTheResult()
{
    QFETCH(CaptionStyle, style);
    QFETCH(int, top);
    QFETCH(double, size);
    QFETCH(QColor, ink);
    const QSize frame(640, 360);
    const QRect safe = Caption::SafeArea(frame);
    const Caption plain(QStringLiteral("Lago"), frame, CaptionRole::Caption);
    const Caption styled(QStringLiteral("Lago"), frame, CaptionRole::Caption, style);
    QCOMPARE(styled.At().y(), top >= 0 ? top : safe.bottom() + 1 - styled.Overlay().height());
    const double ratio = double(styled.Overlay().height()) / plain.Overlay().height();
    QVERIFY2(std::abs(ratio - size) < 0.1 * size, qPrintable(QString::number(ratio)));
    // The brightest pixel of the letters is the colour asked, as drawn over the band.
    QImage drawn = GreyFrame(frame);
    styled.DrawOn(drawn, 1);
    QRgb brightest = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            brightest = qGray(drawn.pixel(x, y)) > qGray(brightest) ? drawn.pixel(x, y) : brightest;
    QCOMPARE(QColor(brightest), ink);
    // In the middle: centred in the safe area.
    const Caption middle(QStringLiteral("Lago"), frame, CaptionRole::Caption,
                         CaptionStyle{.position = CaptionPosition::Middle});
    QVERIFY(std::abs(middle.At().y() + middle.Overlay().height() / 2 - safe.center().y()) <= 1);
}

// Words in scripts the sans-serif font lacks are drawn from a font that has
// them, a character at a time: Japanese and emoji ink differs from the empty
// boxes drawn for characters no font has (private-use ones), and an emoji is
// drawn in its own colours.
void CaptionTest::everyScriptIsDrawn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("coloured");
    QTest::newRow("Japanese") << QStringLiteral("東京の夏") << false; // 東京の夏
    QTest::newRow("Japanese among Latin") << QStringLiteral("Estate a 東京") << false;
    QTest::newRow("emoji") << QStringLiteral("🌸🎉") << true;          // 🌸🎉
    QTest::newRow("emoji among Latin") << QStringLiteral("Festa 🎉") << true;
}

void CaptionTest::everyScriptIsDrawn()
{
    QFETCH(QString, text);
    QFETCH(bool, coloured);
    const QSize size(960, 540);
    // The same text with every character outside Latin replaced by one no font has.
    QString boxes = text;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i).unicode() < 0x80)
            continue;
        if (boxes.at(i).isHighSurrogate())
            boxes.remove(i + 1, 1);
        boxes[i] = QChar(0xE000);
    }
    QImage drawn = GreyFrame(size), empty = GreyFrame(size);
    Caption(text, size, CaptionRole::Title).DrawOn(drawn, 1);
    Caption(boxes, size, CaptionRole::Title).DrawOn(empty, 1);
    QVERIFY2(drawn != empty, "drawn as the empty boxes of characters no font has");
    QVERIFY(Compare(GreyFrame(size), drawn).letterPixels > 0);
    // Colour: an emoji's pixels far from any grey (the letters are white on a dark band).
    int colourful = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            colourful += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 80;
        }
    QVERIFY2(coloured == (colourful > 50), qPrintable(QStringLiteral("%1 coloured pixels").arg(colourful)));
}

QTEST_MAIN(CaptionTest)
#include "caption_test.moc"
