// Wipe maps: their grey levels against the effects' order, the PGM and PNG
// files, and varcanza-render wipe-map as a user runs it.

#include "reveal_map.h"
#include "wipe_map.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <numeric>

using namespace varcanza;
using namespace varcanza::render;

Q_DECLARE_METATYPE(EffectSettings)

namespace {

EffectSettings Parsed(std::string_view text) { return *ParseEffect(text).settings; }

// The reached pixels in the order the run reveals them.
std::vector<std::size_t> Order(const RevealMap& map)
{
    std::vector<std::size_t> pixels;
    for (std::size_t i = 0; i < map.FirstSteps().size(); ++i) {
        if (map.FirstSteps()[i] != RevealMap::Never)
            pixels.push_back(i);
    }
    std::sort(pixels.begin(), pixels.end(),
              [&map](std::size_t a, std::size_t b) { return map.FirstSteps()[a] < map.FirstSteps()[b]; });
    return pixels;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WipeMapTest : public QObject {
    Q_OBJECT

private slots:
    void levelsFollowTheOrder_data();
    void levelsFollowTheOrder();
    void levelsByHand();
    void files();
    void tool();
    void toolRefusals_data();
    void toolRefusals();
    void overflowIsReported();
    void stoppedLeavesNothing();

private:
    int Run(const QStringList& arguments, QString* error = nullptr);
    QTemporaryDir dir_;
};

void WipeMapTest::levelsFollowTheOrder_data()
{
    QTest::addColumn<EffectSettings>("effect");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<bool>("reachesAll");

    // Fewer pixels than levels, and more (8 bits); every effect; a run that
    // stops in an overflow before the end of its one row (pixels never
    // reached), and one that reaches nothing.
    QTest::addRow("sweep 16") << Parsed("sweep") << 37 << 23 << 16 << false << true;
    QTest::addRow("sweep by columns 8") << Parsed("sweep,by-columns") << 37 << 23 << 8 << false << true;
    QTest::addRow("interlace 3 by columns 8") << Parsed("interlace,passes=3,by-columns") << 64 << 48 << 8 << false << true;
    QTest::addRow("interlace inverted 16") << Parsed("interlace") << 40 << 30 << 16 << true << true;
    QTest::addRow("quadrant 8 inverted") << Parsed("quadrant") << 33 << 17 << 8 << true << true;
    QTest::addRow("curtain top-bottom 16") << Parsed("curtain,from-top-bottom") << 31 << 20 << 16 << false << true;
    QTest::addRow("split 8") << Parsed("split") << 30 << 21 << 8 << false << true;
    QTest::addRow("overflow 16") << Parsed("sweep") << 33000 << 1 << 16 << false << false;
    QTest::addRow("overflow 8 inverted") << Parsed("sweep") << 33000 << 1 << 8 << true << false;
    QTest::addRow("nothing reached") << Parsed("interlace,passes=0") << 6 << 5 << 16 << false << false;
}

// Levels that never fall along the order (rise backwards when inverted), so
// that any threshold cuts a prefix; the first pixel black; the levels spread
// evenly over the range; white only for pixels never reached.
void WipeMapTest::levelsFollowTheOrder()
{
    QFETCH(EffectSettings, effect);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(bool, invert);
    QFETCH(bool, reachesAll);

    const RevealMap map = RevealMap::Of(effect, width, height);
    const std::vector<std::uint16_t> grey = GreyLevels(map, {bits, invert});
    QCOMPARE(grey.size(), map.FirstSteps().size());
    const int maxval = (1 << bits) - 1;
    std::vector<std::size_t> order = Order(map);
    const bool someNever = order.size() < grey.size();
    QCOMPARE(someNever, !reachesAll);
    if (invert)
        std::reverse(order.begin(), order.end());
    for (std::size_t r = 1; r < order.size(); ++r)
        QVERIFY2(grey[order[r - 1]] <= grey[order[r]], qPrintable(QStringLiteral("falls at rank %1").arg(r)));
    if (order.empty()) {
        QVERIFY(std::all_of(grey.begin(), grey.end(), [maxval](int g) { return g == maxval; }));
        return;
    }
    QCOMPARE(int(grey[order.front()]), 0);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        if (map.FirstSteps()[i] == RevealMap::Never)
            QCOMPARE(int(grey[i]), maxval);
        else if (someNever)
            QVERIFY(grey[i] < maxval);
    }
    // Evenly: as many pixels a level as the levels allow, give or take one.
    const std::size_t levels = someNever ? std::size_t(maxval) : std::size_t(maxval) + 1;
    std::vector<std::size_t> perLevel(levels);
    for (const std::size_t pixel : order)
        ++perLevel[grey[pixel]];
    const auto [fewest, most] = std::minmax_element(perLevel.begin(), perLevel.end());
    if (order.size() >= levels)
        QVERIFY(*most - *fewest <= 1);
    else
        QCOMPARE(*most, std::size_t(1)); // every pixel a level of its own
}

// A 4 x 2 sweep by rows: eight pixels, one level in eight each.
void WipeMapTest::levelsByHand()
{
    const RevealMap map = RevealMap::Of(Parsed("sweep"), 4, 2);
    const std::vector<std::uint16_t> rows16{0, 8192, 16384, 24576, 32768, 40960, 49152, 57344};
    QCOMPARE(GreyLevels(map, {16, false}), rows16);
    const std::vector<std::uint16_t> rows8{0, 32, 64, 96, 128, 160, 192, 224};
    QCOMPARE(GreyLevels(map, {8, false}), rows8);
    std::vector<std::uint16_t> inverted(rows16.rbegin(), rows16.rend());
    QCOMPARE(GreyLevels(map, {16, true}), inverted);
}

void WipeMapTest::files()
{
    const std::vector<std::uint16_t> grey{0x0102, 0xFFFF, 0x0000, 0x8000, 0x00FF, 0x7FFE};
    QCOMPARE(PgmFile(3, 2, grey, 16),
             std::string("P5\n3 2\n65535\n\x01\x02\xFF\xFF\x00\x00\x80\x00\x00\xFF\x7F\xFE", 25));
    QCOMPARE(PgmFile(3, 2, {0, 255, 1, 2, 3, 128}, 8), std::string("P5\n3 2\n255\n\x00\xFF\x01\x02\x03\x80", 17));

    // A PNG keeps every 16-bit level.
    for (const int bits : {16, 8}) {
        const std::vector<std::uint16_t> levels = bits == 16 ? grey : std::vector<std::uint16_t>{0, 255, 1, 2, 3, 128};
        const QString path = dir_.filePath(QStringLiteral("grey%1.png").arg(bits));
        QVERIFY(GreyImage(3, 2, levels, bits).save(path));
        QImageReader reader(path);
        const QImage read = reader.read();
        QCOMPARE(read.format(), bits == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        for (int i = 0; i < 6; ++i) {
            const uchar* line = read.constScanLine(i / 3);
            const int level = bits == 16 ? reinterpret_cast<const quint16*>(line)[i % 3] : line[i % 3];
            QCOMPARE(level, int(levels[static_cast<std::size_t>(i)]));
        }
    }
}

int WipeMapTest::Run(const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(VARCANZA_RENDER, QStringList{"wipe-map"} + arguments);
    process.waitForFinished(60'000);
    if (error)
        *error = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void WipeMapTest::tool()
{
    // One map: the file is the levels of the effect named with its options.
    QCOMPARE(Run({"interlace", "--passes", "3", "--by-columns", "--size", "40x30", "-o", "one.pgm", "-q"}), 0);
    const RevealMap interlace = RevealMap::Of(Parsed("interlace,passes=3,by-columns"), 40, 30);
    QCOMPARE(ReadAll(dir_.filePath("one.pgm")).toStdString(), PgmFile(40, 30, GreyLevels(interlace, {}), 16));
    QCOMPARE(Run({"curtain", "--from-top-bottom", "--size", "40x30", "--depth", "8", "--invert", "-o", "one.png", "-q"}), 0);
    const QImage png(dir_.filePath("one.png"));
    QCOMPARE(png.format(), QImage::Format_Grayscale8);
    const std::vector<std::uint16_t> curtain
        = GreyLevels(RevealMap::Of(Parsed("curtain,from-top-bottom"), 40, 30), {8, true});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            QCOMPARE(int(png.constScanLine(y)[x]), int(curtain[static_cast<std::size_t>(y * 40 + x)]));

    // Not over a file that is there, which stays as it was; with -y, replaced.
    QString error;
    QCOMPARE(Run({"sweep", "--size", "8x8", "-o", "one.pgm"}, &error), 1);
    QVERIFY2(error.contains("already exists"), qPrintable(error));
    QCOMPARE(ReadAll(dir_.filePath("one.pgm")).toStdString(), PgmFile(40, 30, GreyLevels(interlace, {}), 16));
    QCOMPARE(Run({"sweep", "--size", "8x8", "-o", "one.pgm", "-y", "-q"}), 0);
    QCOMPARE(ReadAll(dir_.filePath("one.pgm")).size(), qsizetype(std::string("P5\n8 8\n65535\n").size() + 128));

    // --all: every map of the list into the folder, made if need be.
    QCOMPARE(Run({"--all", "--size", "24x16", "-o", "lumas/", "-q"}), 0);
    QStringList names;
    for (const NamedEffect& map : EditorWipeMaps()) {
        names << QString::fromStdString(map.name) + ".pgm";
        QCOMPARE(ReadAll(dir_.filePath("lumas/" + names.back())).toStdString(),
                 PgmFile(24, 16, GreyLevels(RevealMap::Of(map.effect, 24, 16), {}), 16));
    }
    names.sort();
    QCOMPARE(QDir(dir_.filePath("lumas")).entryList(QDir::Files | QDir::Hidden), names);
    QVERIFY(names.contains("varcanza-curtain-from-top-bottom.pgm"));
    QVERIFY(names.contains("varcanza-interlace-3-passes-by-columns.pgm"));
    QVERIFY(names.contains("varcanza-sweep-by-rows.pgm"));

    // All or nothing: one map in the way, and none of the PNGs is written.
    QVERIFY(QFile::copy(dir_.filePath("one.png"), dir_.filePath("lumas/varcanza-split.png")));
    QCOMPARE(Run({"--all", "--size", "24x16", "-o", "lumas", "--format", "png"}, &error), 1);
    QVERIFY2(error.contains("varcanza-split.png' already exists"), qPrintable(error));
    QCOMPARE(QDir(dir_.filePath("lumas")).entryList({"*.png"}, QDir::Files | QDir::Hidden), QStringList{"varcanza-split.png"});
    QCOMPARE(QDir(dir_.filePath("lumas")).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

void WipeMapTest::toolRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QStringList size{"--size", "8x8"};
    QTest::addRow("neither") << size + QStringList{"-o", "x.pgm"} << "give an EFFECT or --all";
    QTest::addRow("both") << QStringList{"sweep", "--all"} + size + QStringList{"-o", "d/"} << "not both";
    QTest::addRow("ending") << QStringList{"sweep"} + size + QStringList{"-o", "x.jpg"} << "expected a name ending in .pgm or .png";
    QTest::addRow("format alone") << QStringList{"sweep", "--format", "png"} + size + QStringList{"-o", "x.pgm"}
                                  << "--format applies only to --all";
    QTest::addRow("all into a file") << QStringList{"--all"} + size + QStringList{"-o", "x.pgm"} << "--all writes into a folder";
    QTest::addRow("option with all") << QStringList{"--all", "--passes", "3"} + size + QStringList{"-o", "d/"}
                                     << "--passes does not apply to --all";
    QTest::addRow("option of another effect") << QStringList{"sweep", "--passes", "3"} + size + QStringList{"-o", "x.pgm"}
                                              << "--passes does not apply to sweep";
    QTest::addRow("depth") << QStringList{"sweep", "--depth", "12"} + size + QStringList{"-o", "x.pgm"} << "--depth";
    QTest::addRow("size") << QStringList{"sweep", "--size", "0x8", "-o", "x.pgm"} << "bad value for --size";
    QTest::addRow("large") << QStringList{"sweep", "--size", "16384x16384", "-o", "x.pgm"} << "at most 40 megapixels";
}

void WipeMapTest::toolRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QString error;
    QCOMPARE(Run(arguments, &error), 2);
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains("see varcanza-render wipe-map --help"), qPrintable(error));
    QCOMPARE(QDir(dir_.path()).entryList({"x.*"}, QDir::Files), QStringList());
}

// A run that overflows its 16-bit counters (a row sweep wider than 32767,
// which only a caller past the command line's limits can ask for) is a
// failure, not a map of the part before the overflow.
void WipeMapTest::overflowIsReported()
{
    WipeMapOptions options;
    options.effect = Parsed("sweep");
    options.width = 33000;
    options.height = 1;
    options.quiet = true;
    options.out = dir_.filePath("overflow.pgm").toStdString();
    QCOMPARE(RunWipeMap(options), 1);
    QVERIFY(!QFileInfo::exists(dir_.filePath("overflow.pgm")));
    QCOMPARE(QDir(dir_.path()).entryList({".overflow.pgm*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Stopped while it writes the maps: the exit status of the signal, one line,
// and no map or temporary file left behind.
void WipeMapTest::stoppedLeavesNothing()
{
    QTemporaryDir folder;
    QProcess process;
    process.start(VARCANZA_RENDER, QStringList{"wipe-map", "--all", "-q", "-o", folder.path() + "/"});
    QVERIFY(process.waitForStarted());
    const QDir maps(folder.path());
    const auto writing = [&maps] { return !maps.entryList({".*.part"}, QDir::Files | QDir::Hidden).isEmpty(); };
    QTRY_VERIFY_WITH_TIMEOUT(writing() || process.state() == QProcess::NotRunning, 60'000);
    QVERIFY2(process.state() == QProcess::Running, process.readAllStandardError().constData());
    process.terminate();
    QVERIFY(process.waitForFinished(60'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             QStringLiteral("varcanza-render: stopped by SIGTERM; nothing was written\n"));
    QCOMPARE(maps.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(WipeMapTest)
#include "wipe_map_test.moc"
