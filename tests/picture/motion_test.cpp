// Moving pictures: the rectangles a slide shows over its time on screen, and
// the sampler that draws them, followed to a twentieth of a pixel.

#include "caption.h"
#include "image_pixels.h"
#include "motion.h"
#include "overlay.h"
#include "placement.h"
#include "region_sampler.h"
#include "show_player.h"
#include "shown_picture.h"

#include <QTest>

#include <cmath>

using namespace varcanza;

Q_DECLARE_METATYPE(varcanza::MotionKind)
Q_DECLARE_METATYPE(varcanza::Fit)

namespace {

// A white chart with a dark square whose left and top edges are linear ramps
// `ramp` pixels wide centred on `corner`; the square runs to the right and
// bottom edges. Sampled at pixel centres, so that a filter that keeps ramps
// linear keeps the edges' 50 % crossings exactly where they are.
QImage Chart(QSize size, QPointF corner, double ramp)
{
    QImage chart(size, QImage::Format_RGBX8888);
    const auto dark = [ramp](double distance) { return std::clamp(distance / ramp + 0.5, 0.0, 1.0); };
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = chart.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double darkness = dark(x + 0.5 - corner.x()) * dark(y + 0.5 - corner.y());
            const auto level = uchar(std::lround(255 * (1 - darkness)));
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
            row[4 * x + 3] = 255;
        }
    }
    return chart;
}

// Where the levels along a line first cross from light (above half) to dark,
// linearly between the two pixel centres either side, in edge coordinates
// (the line's first pixel spans 0 to 1).
double Crossing(const std::vector<int>& levels)
{
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
        if (levels[i] >= 127.5 && levels[i + 1] < 127.5)
            return double(i) + (levels[i] - 127.5) / double(levels[i] - levels[i + 1]) + 0.5;
    return -1;
}

QRectF ToQt(RectF r) { return {r.x, r.y, r.width, r.height}; }
Size Sized(QSizeF size) { return {int(size.width()), int(size.height())}; }

// Draws `region` of `source` onto `frame` as a moving picture's frame is drawn.
void Sample(const QImage& source, QRectF region, QImage& frame)
{
    SampleRegion(ViewOf(source), {region.x(), region.y(), region.width(), region.height()}, ViewOf(frame));
}

bool Inside(QRectF inner, QSizeF outer)
{
    constexpr double slack = 1e-9;
    return inner.left() >= -slack && inner.top() >= -slack && inner.right() <= outer.width() + slack
        && inner.bottom() <= outer.height() + slack;
}

} // namespace

class MotionTest : public QObject {
    Q_OBJECT

private slots:
    void aZoomedChartFollowsItsPathWithinATwentiethOfAPixel();
    void aRegionOfTheFramesSizeIsCopiedExactly();
    void paths_data();
    void paths();
    void kenBurnsAlternatesAndRepeatsWithItsSeed();
    void stagedLargeEnoughForTheDeepestZoom_data();
    void stagedLargeEnoughForTheDeepestZoom();
    void namesRoundTrip();
    void aStillPictureIsThePlacedOne();
    void captionsStayPutOverAMovingPicture();
    void aFocusIsKeptInFrameAndZoomedInOn();
};

// 3 s at 30 fps into 640 x 360, zooming in: the chart's corner, found in each
// frame to a fraction of a pixel, against where the frame's rectangle puts it.
void MotionTest::aZoomedChartFollowsItsPathWithinATwentiethOfAPixel()
{
    const QSize frameSize(640, 360);
    const QPointF corner(300.3, 170.7);
    const QImage chart = Chart(QSize(736, 414), corner, 4);
    const MotionPath path({.kind = MotionKind::ZoomIn, .zoom = 1.15}, Sized(chart.size()), {640, 360}, 0);
    QImage frame(frameSize, chart.format());
    constexpr int frames = 90;
    double worst = 0;
    for (int f = 0; f < frames; ++f) {
        const QRectF region = ToQt(path.At(f / double(frames - 1)));
        Sample(chart, region, frame);
        const double scale = frameSize.width() / region.width();
        const QPointF ideal((corner.x() - region.x()) * scale, (corner.y() - region.y()) * frameSize.height() / region.height());

        std::vector<int> across, down;
        for (int x = 0; x < frameSize.width(); ++x)
            across.push_back(frame.scanLine(300)[4 * x]);
        for (int y = 0; y < frameSize.height(); ++y)
            down.push_back(frame.scanLine(y)[4 * 500]);
        const QPointF found(Crossing(across), Crossing(down));
        const double error = std::max(std::abs(found.x() - ideal.x()), std::abs(found.y() - ideal.y()));
        worst = std::max(worst, error);
        QVERIFY2(error <= 0.05, qPrintable(QStringLiteral("frame %1: corner at (%2, %3), its path at (%4, %5)")
                                               .arg(f)
                                               .arg(found.x(), 0, 'f', 3)
                                               .arg(found.y(), 0, 'f', 3)
                                               .arg(ideal.x(), 0, 'f', 3)
                                               .arg(ideal.y(), 0, 'f', 3)));
    }
    // The corner does move: the path is not standing still.
    const QRectF first = ToQt(path.At(0)), last = ToQt(path.At(1));
    QVERIFY(std::abs((corner.x() - first.x()) * 640 / first.width() - (corner.x() - last.x()) * 640 / last.width()) > 5);
    qInfo("largest error: %.4f px", worst);
}

// Each row: a region the frame's own size at whole pixels shows exactly the
// source's pixels there, whatever its place.
void MotionTest::aRegionOfTheFramesSizeIsCopiedExactly()
{
    QImage source(50, 40, QImage::Format_RGBX8888);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 5, y * 6, (x * y) & 255));
    for (const QRect region : {QRect(0, 0, 50, 40), QRect(7, 3, 30, 20), QRect(20, 20, 30, 20)}) {
        QImage frame(region.size(), source.format());
        Sample(source, QRectF(region), frame);
        QCOMPARE(frame, source.copy(region));
    }
    // Half a pixel over, the even mix of neighbours (rounded half up).
    QImage frame(QSize(10, 1), source.format());
    Sample(source, QRectF(0.5, 0, 10, 1), frame);
    QCOMPARE(qRed(frame.pixel(0, 0)), 3); // (0 + 5) / 2
    QCOMPARE(qRed(frame.pixel(9, 0)), 48); // (45 + 50) / 2
}

// Each row: a path's first and last rectangles, in a stage of the frame's
// shape 1.15 times its size or in one cropped across (a 4:3 picture covering
// a 16:9 frame).
void MotionTest::paths_data()
{
    QTest::addColumn<MotionKind>("kind");
    QTest::addColumn<QSizeF>("stage");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRectF>("first");
    QTest::addColumn<QRectF>("last");

    const QSizeF stage(736, 414);
    QTest::newRow("none: the whole stage throughout") << MotionKind::None << stage << 0 << QRectF(0, 0, 736, 414)
                                                      << QRectF(0, 0, 736, 414);
    QTest::newRow("zoom in: to the frame's size in the middle")
        << MotionKind::ZoomIn << stage << 0 << QRectF(0, 0, 736, 414) << QRectF(48, 27, 640, 360);
    QTest::newRow("zoom out: from the middle to the whole")
        << MotionKind::ZoomOut << stage << 3 << QRectF(48, 27, 640, 360) << QRectF(0, 0, 736, 414);
    QTest::newRow("pan, first slide: left to right at the zoom")
        << MotionKind::Pan << stage << 0 << QRectF(0, 27, 640, 360) << QRectF(96, 27, 640, 360);
    QTest::newRow("pan, second slide: back") << MotionKind::Pan << stage << 1 << QRectF(96, 27, 640, 360)
                                             << QRectF(0, 27, 640, 360);
    QTest::newRow("pan, cropped down: down the whole overflow, in the middle across")
        << MotionKind::Pan << QSizeF(736, 552) << 0 << QRectF(48, 0, 640, 360) << QRectF(48, 192, 640, 360);
}

void MotionTest::paths()
{
    QFETCH(MotionKind, kind);
    QFETCH(QSizeF, stage);
    QFETCH(int, index);
    QFETCH(QRectF, first);
    QFETCH(QRectF, last);

    const MotionPath path({.kind = kind, .zoom = 1.15}, Sized(stage), {640, 360}, index);
    const auto near = [](QRectF a, QRectF b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6
            && std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
    };
    QVERIFY(near(ToQt(path.At(0)), first));
    QVERIFY(near(ToQt(path.At(1)), last));
    for (int i = 0; i <= 20; ++i) {
        const QRectF at = ToQt(path.At(i / 20.0));
        QVERIFY(Inside(at, stage));
        QVERIFY(std::abs(at.width() / at.height() - 640.0 / 360) < 1e-9);
    }
}

void MotionTest::kenBurnsAlternatesAndRepeatsWithItsSeed()
{
    const Size stage{736, 414}, cropped{736, 552};
    const auto zoomsIn = [](const MotionPath& path) { return path.At(1).width < path.At(0).width; };
    for (const std::uint64_t seed : {0u, 1u, 77u}) {
        const MotionOptions options{.kind = MotionKind::KenBurns, .zoom = 1.15, .seed = seed};
        for (int index = 0; index < 6; ++index) {
            const MotionPath path(options, stage, {640, 360}, index), next(options, stage, {640, 360}, index + 1);
            QVERIFY(zoomsIn(path) != zoomsIn(next));
            const MotionPath again(options, stage, {640, 360}, index);
            for (const double share : {0.0, 0.3, 1.0})
                QCOMPARE(again.At(share), path.At(share));
            // Cropped down: the whole height is crossed from one end to the other.
            const MotionPath pan(options, cropped, {640, 360}, index);
            const double top0 = pan.At(0).y, top1 = pan.At(1).y;
            const double room0 = cropped.height - pan.At(0).height, room1 = cropped.height - pan.At(1).height;
            QVERIFY((std::abs(top0) < 1e-9 && std::abs(top1 - room1) < 1e-9)
                    || (std::abs(top0 - room0) < 1e-9 && std::abs(top1) < 1e-9));
            for (int i = 0; i <= 10; ++i)
                QVERIFY(Inside(ToQt(pan.At(i / 10.0)), QSizeF(736, 552)) && Inside(ToQt(path.At(i / 10.0)), QSizeF(736, 414)));
        }
    }
    // Another seed moves some slide otherwise.
    bool differs = false;
    for (int index = 0; index < 8; ++index)
        differs |= MotionPath({.kind = MotionKind::KenBurns, .seed = 2}, stage, {640, 360}, index).At(1)
            != MotionPath({.kind = MotionKind::KenBurns, .seed = 4}, stage, {640, 360}, index).At(1);
    QVERIFY(differs);
}

// Each row: a picture staged for a 640 x 360 frame at a zoom: a cover keeps
// the overflow a pan may reach; other fits are placed on the frame's shape.
void MotionTest::stagedLargeEnoughForTheDeepestZoom_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<Fit>("fit");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("stage");

    QTest::newRow("4:3, cover: the whole picture, its width the frame's times the zoom")
        << QSize(400, 300) << Fit::Cover << 1.15 << QSize(736, 552);
    QTest::newRow("4:3, auto: covered") << QSize(400, 300) << Fit::Auto << 1.15 << QSize(736, 552);
    QTest::newRow("a portrait, auto: over its fill, the frame's shape") << QSize(300, 400) << Fit::Auto << 1.15
                                                                       << QSize(736, 414);
    QTest::newRow("contain, a zoom the sides do not take whole: rounded up") << QSize(300, 400) << Fit::Contain << 1.1
                                                                            << QSize(704, 396);
    QTest::newRow("no zoom: the frame's own size") << QSize(640, 360) << Fit::Cover << 1.0 << QSize(640, 360);
}

void MotionTest::stagedLargeEnoughForTheDeepestZoom()
{
    QFETCH(QSize, picture);
    QFETCH(Fit, fit);
    QFETCH(double, zoom);
    QFETCH(QSize, stage);

    QImage source(picture, QImage::Format_RGB32);
    source.fill(qRgb(90, 120, 200));
    const QImage staged = StagePicture(source, {640, 360}, zoom, fit, Qt::black);
    QCOMPARE(staged.size(), stage);
    // The deepest zoom's rectangle still has a stage pixel for each of the frame's.
    const MotionPath path({.kind = MotionKind::ZoomIn, .zoom = zoom}, Sized(staged.size()), {640, 360}, 0);
    QVERIFY(path.At(1).width >= 640 - 1e-9 && path.At(1).height >= 360 - 1e-9);
}

void MotionTest::namesRoundTrip()
{
    for (const MotionKind kind :
         {MotionKind::None, MotionKind::KenBurns, MotionKind::ZoomIn, MotionKind::ZoomOut, MotionKind::Pan})
        QCOMPARE(MotionKindNamed(NameOf(kind)), kind);
    QCOMPARE(NameOf(MotionKind::KenBurns), std::string_view("ken-burns"));
    QVERIFY(!MotionKindNamed("zoom"));
}

// Standing still, a picture's frames are the placement itself, however far
// into its time on screen: nothing is sampled.
void MotionTest::aStillPictureIsThePlacedOne()
{
    QImage picture(300, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    for (const Fit fit : {Fit::Cover, Fit::Blur, Fit::Auto, Fit::None}) {
        const auto shown = ShownPicture(picture, {160, 90}, fit, Qt::darkGray, {}, 3);
        QVERIFY(!shown->Moves());
        const ImageView first = shown->At({0, 0});
        QCOMPARE(ImageOf(first, QImage::Format_RGBX8888), Place(picture, {160, 90}, fit, Qt::darkGray));
        QCOMPARE(shown->At({0, 0.6}).pixels, first.pixels);
    }
    QCOMPARE(DecodeSizeFor({640, 360}, {}), QSize(640, 360));
    QCOMPARE(DecodeSizeFor({640, 360}, {.kind = MotionKind::Pan, .zoom = 1.15}), QSize(736, 414));
}

// Over a flat picture, moving or not, every frame is the same: the caption
// stays where it is while the picture moves under it, and it changes the
// frame inside the safe area only.
void MotionTest::captionsStayPutOverAMovingPicture()
{
    QImage flat(400, 300, QImage::Format_RGB32);
    flat.fill(qRgb(30, 140, 90));
    const QSize frame(320, 180);
    // A show of the one slide, held 6 frames, its caption over it.
    const Caption caption(QStringLiteral("Sul lago"), frame, CaptionRole::Caption);
    const QImage band = caption.Overlay().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    struct OneSlide final : ShowSlides {
        std::unique_ptr<SlidePicture> picture;
        RevealMap none;
        SlidePicture& Picture(int) override { return *picture; }
        const RevealMap& RevealInto(int) override { return none; }
    };
    const SlideTiming timing(std::vector<double>{6}, 0, 1, 1);
    const ShowTimeline timeline(timing, {}, Easing::Linear);
    const auto frames = [&](const MotionOptions& motion) {
        OneSlide slide;
        slide.picture = ShownPicture(flat, frame, Fit::Cover, Qt::black, motion, 0);
        std::vector<Overlay> overlays;
        overlays.push_back(Overlay{PixelImageOf(band), caption.At().x(), caption.At().y(), 0});
        ShowPlayer player(timeline, {frame.width(), frame.height()}, {}, slide, std::move(overlays));
        std::vector<QImage> drawn;
        for (int k = 0; k < 6; ++k)
            drawn.push_back(ImageOf(player.Draw(k), QImage::Format_RGBX8888).copy());
        return drawn;
    };
    const QImage captioned = frames({}).front();
    for (const QImage& moving : frames({.kind = MotionKind::KenBurns}))
        QCOMPARE(moving, captioned);

    const QImage bare = Place(flat, frame, Fit::Cover, Qt::black);
    QVERIFY(captioned != bare);
    const QRect safe = Caption::SafeArea(frame);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (!safe.contains(x, y))
                QCOMPARE(captioned.pixel(x, y), bare.pixel(x, y));
}

// A 400 x 300 picture covering a 160 x 90 frame, its focus near the bottom
// right: standing still, the cut is taken from the top; zooming in by 2, the
// last frame is the stage's rectangle centred on the focus as far as the
// stage allows.
void MotionTest::aFocusIsKeptInFrameAndZoomedInOn()
{
    // A colour for each block of 5 x 5 pixels: scaled by 2 / 5, each block is
    // 2 x 2 pixels of its colour, whatever the filter.
    const auto colour = [](int bx, int by) { return qRgb(bx * 3 % 256, by * 5 % 256, (bx * 7 + by) % 256); };
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, colour(x / 5, y / 5));
    const QSize frame(160, 90);
    const RectF focus{300, 220, 40, 40};

    const auto still = ShownPicture(picture, frame, Fit::Cover, Qt::black, {}, 0, focus);
    QImage bottom(160, 90, QImage::Format_RGB32);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            bottom.setPixel(x, y, colour(x / 2, (y + 30) / 2));
    QCOMPARE(ImageOf(still->At({}), QImage::Format_RGBX8888), bottom.convertToFormat(QImage::Format_RGBX8888));

    // The stage: the picture covering 320 x 180, whole (320 x 240); the focus
    // there is (240, 176) 32 x 32, its centre (256, 192); the last rectangle
    // 160 x 90 is pushed to the right edge and as low as centring asks: 147.
    const MotionOptions zoomIn{MotionKind::ZoomIn, 2, 0};
    const QImage stage = StagePicture(picture, frame, 2, Fit::Cover, Qt::black);
    QCOMPARE(stage.size(), QSize(320, 240));
    const auto moving = ShownPicture(picture, frame, Fit::Cover, Qt::black, zoomIn, 0, focus);
    QCOMPARE(ImageOf(moving->At({0, 1.0}), QImage::Format_RGBX8888), stage.copy(160, 147, 160, 90));
}

QTEST_MAIN(MotionTest)
#include "motion_test.moc"
