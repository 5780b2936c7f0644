// The video module's sound, read in process (lossless, so compared exactly):
// files in turn with their crossfades, the start point, the fades, loops;
// a clip's sound under the music; voices over it, the music ducked under
// them; and the beats found in click tracks the tests make, and none in noise.

#include "audio_source.h"
#include "beat_tracker.h"
#include "clip_sound_mix.h"
#include "show_sound.h"
#include "voice_mix.h"
#include "test_sounds.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace varcanza::render;
using namespace varcanza::testing;

namespace {

constexpr int Rate = SoundRate;

// What a 16-bit sample of `value` decodes to.
float Decoded(float value) { return static_cast<float>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)) / 32768.0f; }

// All of a sound, mono.
Samples ReadAll(const SoundPlan& plan, std::int64_t length = ShowSound::OwnLength)
{
    ShowSound sound(plan, Rate, 1, length);
    Samples all;
    Samples block(1000);
    float* planes[] = {block.data()};
    while (const int got = sound.Read(planes, static_cast<int>(block.size())))
        all.insert(all.end(), block.begin(), block.begin() + got);
    return all;
}

std::size_t At(double seconds) { return static_cast<std::size_t>(std::llround(seconds * Rate)); }

double Peak(const Samples& samples, double from, double to)
{
    float peak = 0;
    for (std::size_t i = At(from); i < std::min(samples.size(), At(to)); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// The nearest of `times` to `t`.
double Nearest(const std::vector<double>& times, double t)
{
    double best = 1e9;
    for (const double time : times)
        best = std::abs(time - t) < std::abs(best - t) ? time : best;
    return best;
}

} // namespace

class SoundMixTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString Write(const QString& name, const Samples& samples)
    {
        const QString path = dir_.filePath(name);
        if (!WriteWav(path, samples))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    std::string Path(const QString& name) { return dir_.filePath(name).toStdString(); }

private slots:
    // Two files in turn: the first as it is, then both over the crossfade,
    // their gains adding up to 1, then the second; the length is both less
    // the crossfade, and sound measures the same.
    void filesInTurn()
    {
        const Samples a = Tone(2.0, 440), b = Tone(2.0, 880, 0.3f);
        Write("a.wav", a), Write("b.wav", b);
        const SoundPlan plan{.tracks = {Path("a.wav"), Path("b.wav")}, .fadeOut = 0, .crossfade = 0.5};
        const Samples mix = ReadAll(plan);
        QCOMPARE(mix.size(), a.size() + b.size() - At(0.5));
        const std::size_t join = a.size() - At(0.5), n = At(0.5);
        for (std::size_t i = 0; i < mix.size(); ++i) {
            float expected = 0;
            if (i < join) {
                expected = Decoded(a[i]);
            } else if (i < a.size()) {
                const float in = (static_cast<float>(i - join) + 0.5f) / static_cast<float>(n);
                expected = Decoded(a[i]) * (1 - in) + Decoded(b[i - join]) * in;
            } else {
                expected = Decoded(b[i - join]);
            }
            if (std::abs(mix[i] - expected) > 1e-6f)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2, expected %3").arg(i).arg(mix[i]).arg(expected)));
        }
        QCOMPARE(SoundSeconds(plan), 3.5);
    }

    // Two tracks at full scale, in phase, crossfaded: never beyond full
    // scale at the join, and each keeps its own loudness.
    void noClippingAtJoins()
    {
        Samples loud(At(1.0));
        for (std::size_t i = 0; i < loud.size(); ++i)
            loud[i] = (i / 48) % 2 == 0 ? 1.0f : -1.0f; // a 500-Hz square wave at full scale
        Write("loud.wav", loud);
        const Samples mix = ReadAll({.tracks = {Path("loud.wav"), Path("loud.wav"), Path("loud.wav")}, .fadeOut = 0,
                                     .crossfade = 0.3});
        QCOMPARE(mix.size(), 3 * loud.size() - 2 * At(0.3));
        QCOMPARE(Peak(mix, 0, 10), double{Decoded(1.0f)});
        QCOMPARE(Peak(mix, 0.0, 0.6), double{Decoded(1.0f)});
        QCOMPARE(Peak(mix, 0.75, 0.95), double{Decoded(1.0f)}); // within the first join, too
    }

    // A show longer than the music: the music's last second falls to
    // silence (none at its last sample), then silence to the show's end.
    // A show shorter than the music: its own fade-out over its end.
    void fadesAtTheEnds_data()
    {
        QTest::addColumn<double>("track");
        QTest::addColumn<double>("show");
        QTest::addColumn<double>("fadeIn");
        QTest::addColumn<double>("fadeOut");
        QTest::newRow("music ends first") << 3.0 << 5.0 << 0.0 << 1.0;
        QTest::newRow("show ends first") << 5.0 << 3.0 << 0.0 << 1.0;
        QTest::newRow("fade in and a long fade out") << 5.0 << 3.0 << 0.5 << 2.0;
        QTest::newRow("no fades: ends as it is") << 5.0 << 3.0 << 0.0 << 0.0;
    }
    void fadesAtTheEnds()
    {
        QFETCH(double, track);
        QFETCH(double, show);
        QFETCH(double, fadeIn);
        QFETCH(double, fadeOut);
        Samples level(At(track), 0.5f); // a steady level shows each gain exactly
        Write("level.wav", level);
        const Samples mix = ReadAll({.tracks = {Path("level.wav")}, .fadeIn = fadeIn, .fadeOut = fadeOut},
                                    static_cast<std::int64_t>(At(show)));
        QCOMPARE(mix.size(), At(show));
        const auto fade = static_cast<double>(At(fadeOut));
        // Both the music's end and the show's fall to 0 at their last sample.
        const auto fall = [fade](std::size_t end, std::size_t i) {
            const double left = static_cast<double>(end) - static_cast<double>(i);
            return left <= fade ? std::max(0.0, (left - 1) / fade) : 1.0;
        };
        for (std::size_t i = 0; i < mix.size(); ++i) {
            double gain = i < At(track) ? 1.0 : 0.0;
            if (i < At(fadeIn))
                gain *= (static_cast<double>(i) + 0.5) / static_cast<double>(At(fadeIn));
            if (track < show)
                gain *= fall(At(track), i);
            gain *= fall(At(show), i);
            if (std::abs(mix[i] - Decoded(0.5f) * gain) > 1e-5)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2, expected %3").arg(i).arg(mix[i]).arg(Decoded(0.5f) * gain)));
        }
    }

    // --audio-start: the first sample is the source's at that second.
    void startPoint()
    {
        const Samples source = Tone(8.0, 440, 0.5f, 5.0, 880);
        Write("changes.wav", source);
        const Samples mix = ReadAll({.tracks = {Path("changes.wav")}, .start = 5.0, .fadeOut = 0});
        QCOMPARE(mix.size(), source.size() - At(5.0));
        for (std::size_t i = 0; i < mix.size(); ++i) {
            if (std::abs(mix[i] - Decoded(source[At(5.0) + i])) > 1e-6f)
                QFAIL(qPrintable(QStringLiteral("sample %1").arg(i)));
        }
        QVERIFY_THROWS_EXCEPTION(AudioError, ReadAll({.tracks = {Path("changes.wav")}, .start = 9.0}));
    }

    // A loop: the track again from its start, crossfaded at the seam, with
    // no gap, for as long as the show lasts.
    void loopSeam()
    {
        Samples level(At(1.0), 0.5f);
        Write("short.wav", level);
        const Samples mix = ReadAll({.tracks = {Path("short.wav")}, .fadeOut = 0, .crossfade = 0.25, .loop = true},
                                    static_cast<std::int64_t>(At(3.0)));
        QCOMPARE(mix.size(), At(3.0));
        for (std::size_t i = 0; i < mix.size(); ++i) {
            if (std::abs(mix[i] - Decoded(0.5f)) > 1e-6f)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(mix[i])));
        }
    }

    // A clip's sound, as the video writer mixes it: added to the music
    // (with its fades) only over the clip's frames, the sum held within full
    // scale; without music, alone over silence.
    void clipUnderMusic_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<float>("clipLevel");
        QTest::newRow("under the music") << true << 0.3f;
        QTest::newRow("loud: held at full scale") << true << 1.0f;
        QTest::newRow("no music: the clip alone") << false << 0.3f;
    }
    void clipUnderMusic()
    {
        QFETCH(bool, music);
        QFETCH(float, clipLevel);
        const Samples tune = Tone(4.0, 440, 0.6f), clip = Tone(3.0, 660, clipLevel);
        Write("tune.wav", tune), Write("clip.wav", clip);
        const std::int64_t length = static_cast<std::int64_t>(At(3.0));
        Samples expected(static_cast<std::size_t>(length), 0.0f);
        if (music)
            expected = ReadAll({.tracks = {Path("tune.wav")}, .fadeIn = 0.5, .fadeOut = 1}, length);

        // At 25 frames a second, the clip shows from frame 25 for 25 frames: from 1 s to 2 s.
        const std::string clipPath = Path("clip.wav");
        const VarcanzaClipSound sounds[] = {{clipPath.c_str(), 25, 25}};
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        ClipSoundMix mix(sounds, 1, 25, 1, Rate, AV_SAMPLE_FMT_FLTP, mono);
        Samples mixed = expected;
        for (std::int64_t at = 0; at < length; at += 1024) {
            const int count = static_cast<int>(std::min<std::int64_t>(1024, length - at));
            std::uint8_t* planes[] = {reinterpret_cast<std::uint8_t*>(mixed.data() + at)};
            mix.AddInto(planes, at, count);
        }
        for (std::size_t i = 0; i < mixed.size(); ++i) {
            const bool during = i >= At(1.0) && i < At(2.0);
            const float want = during ? std::clamp(expected[i] + Decoded(clip[i - At(1.0)]), -1.0f, 1.0f) : expected[i];
            if (std::abs(mixed[i] - want) > 1e-6f)
                QFAIL(qPrintable(QStringLiteral("sample %1: %2, expected %3").arg(i).arg(mixed[i]).arg(want)));
        }
        QVERIFY(Peak(mixed, 0, 3) <= 1.0);
        if (clipLevel >= 1.0f)
            QCOMPARE(Peak(mixed, 1.0, 2.0), 1.0);
    }

    // A voice over music of a steady level: the voice as it is; the music
    // lowered by the asked decibels while it speaks, over a straight line in
    // decibels of 0.1 s from its first sound, held through its pauses, and
    // raised again over 0.5 s once it has been silent for 0.2 s.
    void voiceDucksTheMusic_data()
    {
        QTest::addColumn<double>("duck");
        QTest::newRow("12 dB, the default") << 12.0;
        QTest::newRow("6 dB") << 6.0;
        QTest::newRow("not at all") << 0.0;
    }
    void voiceDucksTheMusic()
    {
        QFETCH(double, duck);
        // Two bursts, with a second's silence between them; placed 0.5 s into the show.
        Samples voice(At(4.5), 0.0f);
        const Samples burst = Tone(1.0, 440, 0.3f);
        std::copy(burst.begin(), burst.end(), voice.begin() + static_cast<std::ptrdiff_t>(At(1.0)));
        std::copy(burst.begin(), burst.begin() + static_cast<std::ptrdiff_t>(At(0.5)),
                  voice.begin() + static_cast<std::ptrdiff_t>(At(3.5)));
        Write("voice.wav", voice);
        const std::string path = Path("voice.wav");
        const VarcanzaVoice voices[] = {{path.c_str(), 0.5}};
        const std::int64_t length = static_cast<std::int64_t>(At(5.0));
        // The show's sound over music of 0.5, and over silence: the voice alone.
        const auto mixed = [&](float music) {
            VoiceMix mix(voices, 1, duck, Rate, 1, length);
            Samples out(static_cast<std::size_t>(length), music);
            for (std::int64_t at = 0; at < length; at += 1000) {
                float* planes[] = {out.data() + at};
                mix.MixInto(planes, at, static_cast<int>(std::min<std::int64_t>(1000, length - at)));
            }
            return out;
        };
        const Samples over = mixed(0.5f), alone = mixed(0.0f);
        for (std::size_t i = 0; i < alone.size(); ++i) {
            const float expected = i >= At(0.5) ? Decoded(voice[i - At(0.5)]) : 0.0f;
            if (alone[i] != expected)
                QFAIL(qPrintable(QStringLiteral("voice sample %1: %2, expected %3").arg(i).arg(alone[i]).arg(expected)));
        }
        // The music's gain in decibels at a time.
        const auto db = [&](double t) { return 20 * std::log10((over[At(t)] - alone[At(t)]) / 0.5); };
        const auto near = [](double found, double expected, double within) { return std::abs(found - expected) <= within; };
        struct Point {
            double t, db, within;
        };
        const Point points[] = {
            {1.0, 0, 1e-6},            // before the voice
            {1.45, 0, 1e-6},           // its first sound is at 1.5 s
            {1.55, -duck / 2, 0.05},   // half way down
            {1.61, -duck, 1e-3},       // down
            {2.5, -duck, 1e-3},        // its last sound
            {2.69, -duck, 1e-3},       // held through 0.2 s of silence
            {2.95, -duck / 2, 0.05},   // half way up
            {3.21, 0, 1e-6},           // up, in the silence between the bursts
            {3.99, 0, 1e-6},
            {4.2, -duck, 1e-3},        // under the second burst
        };
        for (const Point& point : points)
            QVERIFY2(near(db(point.t), point.db, point.within),
                     qPrintable(QStringLiteral("%1 s: %2 dB, expected %3").arg(point.t).arg(db(point.t)).arg(point.db)));

        // A voice that would still speak past the show's end is refused, named.
        try {
            VoiceMix late(voices, 1, duck, Rate, 1, static_cast<std::int64_t>(At(4.9)));
            QFAIL("a voice past the show's end was taken");
        } catch (const AudioError& error) {
            QVERIFY2(QString(error.what()).startsWith("--voice '" + QString::fromStdString(path) + "': it is heard from 0.5 s to 5 s, past the show's end at 4.9 s"),
                     error.what());
        }
    }

    // aubio's beats, placed on the clicks: within 10 ms of one, a beat apart
    // within 10 ms, and the tempo as played; swing keeps the beat on its
    // accented clicks; a change of tempo is followed once it settles.
    void beats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::vector<double>>("clicks");
        QTest::addColumn<std::vector<double>>("accents"); // softer clicks between the beats
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("bpm");
        for (const double bpm : {90.0, 120.0, 128.0})
            QTest::newRow(qPrintable(QString::number(bpm))) << QString::number(bpm) << BeatTimes(bpm, 12) << std::vector<double>{} << 12.0 << bpm;
        std::vector<double> offBeats;
        for (const double beat : BeatTimes(120, 12))
            offBeats.push_back(beat + 1.0 / 3.0); // swung eighths, two thirds of the way
        QTest::newRow("swing") << "swing" << BeatTimes(120, 12) << offBeats << 12.0 << 120.0;
        std::vector<double> change = BeatTimes(120, 8);
        for (const double t : BeatTimes(90, 24, 8.0))
            change.push_back(t);
        QTest::newRow("tempo change") << "change" << change << std::vector<double>{} << 24.0 << 0.0;
    }
    void beats()
    {
        QFETCH(QString, name);
        QFETCH(std::vector<double>, clicks);
        QFETCH(std::vector<double>, accents);
        QFETCH(double, seconds);
        QFETCH(double, bpm);
        Samples track = Clicks(clicks, seconds);
        for (const double t : accents)
            AddClick(track, t, 0.3f);
        Write(name + ".wav", track);
        const BeatAnalysis found = FindBeats({.tracks = {Path(name + ".wav")}});
        QVERIFY(found.steady);
        QCOMPARE(found.seconds, seconds);
        QVERIFY2(found.times.size() >= 12, qPrintable(QString::number(found.times.size())));
        for (const double beat : found.times) {
            // A change of tempo: the tracker takes a few seconds to follow it.
            if (bpm == 0 && beat > 8 && beat < 16)
                continue;
            QVERIFY2(std::abs(Nearest(clicks, beat) - beat) <= 0.010, qPrintable(QString::number(beat)));
        }
        if (bpm == 0) {
            QVERIFY(found.times.front() < 4 && found.times.back() > 20);
            return;
        }
        QVERIFY2(std::abs(found.bpm - bpm) < 0.5, qPrintable(QString::number(found.bpm)));
        for (std::size_t i = 1; i < found.times.size(); ++i)
            QVERIFY2(std::abs(found.times[i] - found.times[i - 1] - 60 / bpm) <= 0.010,
                     qPrintable(QString::number(found.times[i])));
        // From early in the track to its end.
        QVERIFY(found.times.front() < 3 && found.times.back() > seconds - 1);
    }

    // No beat to cut on: noise, silence, a few scattered clicks.
    void noSteadyBeat_data()
    {
        QTest::addColumn<Samples>("track");
        QTest::newRow("noise") << Noise(12);
        QTest::newRow("silence") << Samples(At(12.0));
        QTest::newRow("scattered clicks") << Clicks({0.7, 2.9, 3.3, 6.1, 9.4, 9.6}, 12);
    }
    void noSteadyBeat()
    {
        QFETCH(Samples, track);
        Write("none.wav", track);
        const BeatAnalysis found = FindBeats({.tracks = {Path("none.wav")}});
        QVERIFY(!found.steady);
        QCOMPARE(found.seconds, 12.0);
    }
};


QTEST_GUILESS_MAIN(SoundMixTest)
#include "sound_mix_test.moc"
