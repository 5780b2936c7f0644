// The music's beats on one steady grid (FindBeats in the video module's
// sound library, in process), on click tracks made here: first beats that are
// weak or half a beat off the rest, a tempo that drifts, the octave a hint
// asks for, and no beat at all.

#include "beat_tracker.h"
#include "test_sounds.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

// The step of the onset strength the beats are fitted on: 256 samples at
// 44.1 kHz. Every beat must lie within one of them of its click.
constexpr double Hop = 256.0 / 44100.0;

// The distance from `time` to the nearest of `times`.
double Off(const std::vector<double>& times, double time)
{
    double best = 1e9;
    for (const double t : times)
        best = std::min(best, std::abs(t - time));
    return best;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Every interval between the beats within 10 % of their median.
QString UnevenInterval(const std::vector<double>& beats)
{
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size(); ++i)
        intervals.push_back(beats[i] - beats[i - 1]);
    const double median = Median(intervals);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        if (std::abs(intervals[i] - median) > 0.1 * median)
            return QStringLiteral("%1 s from the beat at %2 s, the median %3 s")
                .arg(intervals[i])
                .arg(beats[i])
                .arg(median);
    }
    return {};
}

// A click at each of `times`, at `level`.
void AddClicks(Samples& track, const std::vector<double>& times, float level)
{
    for (const double t : times)
        AddClick(track, t, level);
}

std::vector<double> Between(const std::vector<double>& times, double from, double to)
{
    std::vector<double> kept;
    std::copy_if(times.begin(), times.end(), std::back_inserter(kept), [&](double t) { return t >= from && t < to; });
    return kept;
}

std::vector<double> Shifted(std::vector<double> times, double by)
{
    for (double& t : times)
        t += by;
    return times;
}

} // namespace

class BeatGridTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    BeatAnalysis Find(const Samples& track, double bpmHint = 0)
    {
        const QString path = dir_.filePath("track.wav");
        if (!WriteWav(path, track))
            qFatal("cannot write the track");
        return FindBeats({.tracks = {path.toStdString()}}, 0, bpmHint);
    }

private slots:
    // A track whose first seconds hold the beat only faintly, or louder
    // between the beats than on them, keeps the grid of the rest: every beat
    // on a beat's click (none half a beat off), every interval within 10 %
    // of the median, from the first strong beat to the end.
    void oneGrid_data()
    {
        QTest::addColumn<Samples>("track");
        QTest::addColumn<std::vector<double>>("grid");
        QTest::addColumn<double>("bpm");
        QTest::addColumn<double>("strongFrom"); // the first beat to be listed is the first at or after this

        const std::vector<double> at120 = BeatTimes(120, 12);
        Samples faint(static_cast<std::size_t>(12 * SoundRate));
        AddClicks(faint, Between(at120, 0, 2.5), 0.06f);
        AddClicks(faint, Between(at120, 2.5, 12), 0.8f);
        QTest::newRow("faint first beats") << faint << at120 << 120.0 << 2.5;

        // Louder between the beats than on them for three seconds, then a
        // strong beat with softer clicks between.
        Samples offBeat(static_cast<std::size_t>(12 * SoundRate));
        AddClicks(offBeat, Between(at120, 0, 3), 0.1f);
        AddClicks(offBeat, Shifted(Between(at120, 0, 3), 0.25), 0.8f);
        AddClicks(offBeat, Between(at120, 3, 12), 0.8f);
        AddClicks(offBeat, Shifted(Between(at120, 3, 11.5), 0.25), 0.25f);
        QTest::newRow("off-beat start") << offBeat << at120 << 120.0 << 0.0;

        // Only the beats between the beats for five seconds (96 a minute),
        // as a song that starts on its hi-hat.
        const std::vector<double> at96 = BeatTimes(96, 16);
        const double half = 60.0 / 96 / 2;
        Samples intro(static_cast<std::size_t>(16 * SoundRate));
        AddClicks(intro, Shifted(Between(at96, 0, 5), half), 0.7f);
        AddClicks(intro, Between(at96, 5, 16), 0.8f);
        AddClicks(intro, Shifted(Between(at96, 5, 15.5), half), 0.2f);
        QTest::newRow("hi-hat intro") << intro << at96 << 96.0 << 5.0;
    }
    void oneGrid()
    {
        QFETCH(Samples, track);
        QFETCH(std::vector<double>, grid);
        QFETCH(double, bpm);
        QFETCH(double, strongFrom);
        const BeatAnalysis found = Find(track);
        QVERIFY(found.steady);
        QVERIFY2(found.times.size() >= 12, qPrintable(QString::number(found.times.size())));
        QVERIFY2(std::abs(found.bpm - bpm) < 0.5, qPrintable(QString::number(found.bpm)));
        for (const double beat : found.times)
            QVERIFY2(Off(grid, beat) <= Hop, qPrintable(QStringLiteral("a beat at %1 s").arg(beat)));
        const QString uneven = UnevenInterval(found.times);
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven));
        const double firstStrong = *std::lower_bound(grid.begin(), grid.end(), strongFrom - 1e-9);
        QVERIFY2(found.times.front() <= firstStrong + Hop, qPrintable(QString::number(found.times.front())));
        QVERIFY2(found.times.back() >= grid.back() - Hop, qPrintable(QString::number(found.times.back())));
    }

    // A tempo that drifts slowly, from 110 to 130 beats a minute over 24
    // seconds, is followed click by click: no click is passed over, and
    // none gets a beat off it.
    void tempoDrift()
    {
        std::vector<double> clicks;
        for (double t = 0.2; t < 23.8;) {
            clicks.push_back(t);
            t += 60 / (110 + 20 * t / 24);
        }
        const BeatAnalysis found = Find(Clicks(clicks, 24));
        QVERIFY(found.steady);
        for (const double beat : found.times)
            QVERIFY2(Off(clicks, beat) <= Hop, qPrintable(QStringLiteral("a beat at %1 s").arg(beat)));
        for (const double click : clicks) {
            if (click >= found.times.front() && click <= found.times.back())
                QVERIFY2(Off(found.times, click) <= Hop, qPrintable(QStringLiteral("no beat at %1 s").arg(click)));
        }
        QVERIFY2(found.times.front() < 1.5 && found.times.back() > 22.5,
                 qPrintable(QStringLiteral("%1 to %2 s").arg(found.times.front()).arg(found.times.back())));
    }

    // The hint moves the tempo by whole octaves to the one nearest it: a
    // track at 140 a minute gives every other click at 70, a beat between
    // the clicks at 280, and stays at 140 for a hint nearer 140 than its
    // octaves.
    void octaveNearTheHint_data()
    {
        QTest::addColumn<double>("hint");
        QTest::addColumn<double>("bpm");
        QTest::newRow("no hint") << 0.0 << 140.0;
        QTest::newRow("70") << 70.0 << 70.0;
        QTest::newRow("90, nearer 70 than 140") << 90.0 << 70.0;
        QTest::newRow("110, nearer 140") << 110.0 << 140.0;
        QTest::newRow("260") << 260.0 << 280.0;
    }
    void octaveNearTheHint()
    {
        QFETCH(double, hint);
        QFETCH(double, bpm);
        const std::vector<double> clicks = BeatTimes(140, 14);
        const BeatAnalysis found = Find(Clicks(clicks, 14), hint);
        QVERIFY(found.steady);
        QVERIFY2(std::abs(found.bpm - bpm) < 0.5, qPrintable(QString::number(found.bpm)));
        // At 280 a minute every other beat falls between two clicks.
        const std::vector<double> expected = bpm > 140 ? BeatTimes(280, 14) : clicks;
        for (const double beat : found.times)
            QVERIFY2(Off(expected, beat) <= Hop, qPrintable(QStringLiteral("a beat at %1 s").arg(beat)));
        const QString uneven = UnevenInterval(found.times);
        QVERIFY2(uneven.isEmpty(), qPrintable(uneven));
        QVERIFY2(found.times.back() - found.times.front() > 11, qPrintable(QString::number(found.times.size())));
    }

    // Noise, silence and a tone have no beat: none is listed.
    void noBeat_data()
    {
        QTest::addColumn<Samples>("track");
        QTest::newRow("noise") << Noise(10);
        QTest::newRow("silence") << Samples(static_cast<std::size_t>(10 * SoundRate));
        QTest::newRow("tone") << Tone(10, 440);
    }
    void noBeat()
    {
        QFETCH(Samples, track);
        const BeatAnalysis found = Find(track);
        QVERIFY(!found.steady);
        QVERIFY(found.times.empty());
        QCOMPARE(found.bpm, 0.0);
        QCOMPARE(found.seconds, 10.0);
    }
};

QTEST_GUILESS_MAIN(BeatGridTest)
#include "beat_grid_test.moc"
