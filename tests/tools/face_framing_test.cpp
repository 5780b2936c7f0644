// A tall picture with a face near its top, covered into a wide frame: the
// frames of a slideshow and of an export show the face whole, standing still
// and under a Ken Burns move, and cut it with --focus none; the plan gives the focus it keeps, or
// a list line's focus= as written.

#include "face_portrait.h"
#include "render_tool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace varcanza::testing;

namespace {

// A 600 x 900 picture with the face in its top sixth: a centred cover of
// 16:9 shows rows 281 to 618 of it, far below the face.
const QSize PortraitSize(600, 900);
const QRect PhotoPlace(120, 20, 360, 360);

// The frames of a PNG frames folder, in order.
std::vector<QImage> Frames(const QString& folder)
{
    std::vector<QImage> frames;
    const QStringList names = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        frames.push_back(QImage(QDir(folder).filePath(name)));
    return frames;
}

// Which frames of a show cut the face.
enum class Cuts { None, Every, Some };

} // namespace

Q_DECLARE_METATYPE(Cuts)

class FaceFramingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QRect face_;

    ToolRun Show(const QStringList& arguments) { return RunSlideshow(arguments, dir_.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        const FacePortrait portrait = MakeFacePortrait(PortraitSize, PhotoPlace);
        QVERIFY2(!portrait.picture.isNull(), "astronaut.png is missing: scripts/setup installs python3-skimage");
        QVERIFY(portrait.picture.save(dir_.filePath("portrait.png")));
        face_ = portrait.face;
        // The marks tell the face's corners only if nothing else has their colours.
        QCOMPARE(MarksShown(portrait.picture), 4);
        QCOMPARE(MarksShown(MakeFacePortrait(PortraitSize, PhotoPlace, false).picture, 1), 0);
        QFile figure(dir_.filePath("figure.txt"));
        QVERIFY(figure.open(QIODevice::WriteOnly));
        figure.write("portrait.png focus=120,20,360,860\n");
    }

    void faceStaysWhole_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Cuts>("cuts");
        const QStringList show{"slideshow", "portrait.png", "--hold", "1"};
        QTest::newRow("cover") << show << Cuts::None;
        QTest::newRow("cover, --focus none") << show + QStringList{"--focus", "none"} << Cuts::Every;
        QTest::newRow("Ken Burns") << show + QStringList{"--motion", "ken-burns"} << Cuts::None;
        QTest::newRow("Ken Burns, deep") << show + QStringList{"--motion", "ken-burns", "--zoom", "1.6"} << Cuts::None;
        QTest::newRow("Ken Burns, --focus none") << show + QStringList{"--motion", "ken-burns", "--focus", "none"}
                                                 << Cuts::Some;
        // A pair exported: the face stays whole as one picture sweeps over the other.
        const QStringList pair{"export", "sweep", "--from", "portrait.png", "--to", "portrait.png", "--duration", "0.5"};
        QTest::newRow("export") << pair << Cuts::None;
        QTest::newRow("export, --focus none") << pair + QStringList{"--focus", "none"} << Cuts::Every;
        QTest::newRow("export, Ken Burns") << pair + QStringList{"--motion", "ken-burns", "--hold", "0.5"} << Cuts::None;
        // A box around the whole figure (as the salient region of a head seen
        // from the side is), far taller than the 337 rows a 16:9 cover keeps:
        // its top is kept, with the head, not its middle (rows 281 to 618).
        QTest::newRow("tall box, cover") << QStringList{"slideshow", "--list", "figure.txt", "--hold", "1"} << Cuts::None;
        QTest::newRow("tall box, Ken Burns")
            << QStringList{"slideshow", "--list", "figure.txt", "--hold", "1", "--motion", "ken-burns"} << Cuts::None;
    }
    // Every frame shows all four marks of the face; without a focus, a cover
    // cuts it in every frame, and a Ken Burns pan along the cut side in some.
    // Slideshows, and pairs exported.
    void faceStaysWhole()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Cuts, cuts);
        const QString out = QStringLiteral("frames-%1/").arg(QTest::currentDataTag()).replace(' ', '-');
        const ToolRun run = RunRender(arguments + QStringList{"--size", "320x180", "--fit", "cover", "--fps", "6", "-q",
                                                              "-o", out},
                                      {}, dir_.path());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<QImage> frames = Frames(dir_.filePath(out));
        QVERIFY(frames.size() >= 3);
        int cut = 0;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            QCOMPARE(frames[k].size(), QSize(320, 180));
            const int marks = MarksShown(frames[k]);
            QVERIFY2(cuts != Cuts::None || marks == 4,
                     qPrintable(QStringLiteral("frame %1 shows %2 of the face's four corners").arg(k).arg(marks)));
            cut += marks < 4;
        }
        if (cuts == Cuts::Every)
            QCOMPARE(cut, int(frames.size()));
        if (cuts == Cuts::Some)
            QVERIFY2(cut > 0, "every frame shows the face whole");
    }

    // The plan's focus, in the picture's own pixels: the box found holds the
    // face; none with --focus none; a list line's as written.
    void planGivesTheFocus()
    {
        const auto slideOf = [this](const QStringList& arguments) -> QJsonObject {
            const ToolRun run = Show(arguments + QStringList{"--size", "320x180", "--fit", "cover", "--plan"});
            if (run.exitCode != 0)
                qWarning("%s", qPrintable(run.err));
            return QJsonDocument::fromJson(run.out).object()["slides"].toArray()[0].toObject();
        };
        const auto focusOf = [&](const QStringList& arguments) -> QJsonValue { return slideOf(arguments).value("focus"); };
        // What each box holds: the faces found, or the list line's box; nothing without a box.
        QCOMPARE(slideOf({"portrait.png"}).value("focusKind"), QJsonValue("faces"));
        QVERIFY(!slideOf({"portrait.png", "--focus", "none"}).contains("focusKind"));
        QCOMPARE(slideOf({"--list", "figure.txt"}).value("focusKind"), QJsonValue("given"));
        const QJsonArray found = focusOf({"portrait.png"}).toArray();
        QCOMPARE(found.size(), 4);
        const QRect box(found[0].toInt(), found[1].toInt(), found[2].toInt(), found[3].toInt());
        QVERIFY2(box.contains(face_), qPrintable(QStringLiteral("the focus (%1, %2, %3 x %4) cuts the face")
                                                     .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        QVERIFY(focusOf({"portrait.png", "--focus", "none"}).isNull());

        QFile list(dir_.filePath("show.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("portrait.png focus=11,402,123,45\n");
        list.close();
        for (const char* focus : {"auto", "none"}) {
            const QJsonArray given = focusOf({"--list", "show.txt", "--focus", focus}).toArray();
            QCOMPARE(given, (QJsonArray{11, 402, 123, 45}));
        }
    }
};

QTEST_MAIN(FaceFramingTest)
#include "face_framing_test.moc"
