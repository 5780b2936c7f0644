#pragma once

// Sounds the music tests make themselves: click tracks (steady, swung, with
// a change of tempo), noise and tones, as 16-bit WAV files.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace varcanza::testing {

inline constexpr int SoundRate = 48000;

// Samples from -1 to 1, one channel.
using Samples = std::vector<float>;

// `samples` as a 16-bit PCM WAV file of `channels` channels (each the same);
// false when it cannot be written.
inline bool WriteWav(const QString& path, const Samples& samples, int channels = 1, int rate = SoundRate)
{
    QByteArray wav;
    const auto put = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2 * static_cast<std::size_t>(channels));
    wav.append("RIFF");
    put(36 + bytes, 4);
    wav.append("WAVEfmt ");
    put(16, 4), put(1, 2), put(static_cast<std::uint32_t>(channels), 2), put(static_cast<std::uint32_t>(rate), 4),
        put(static_cast<std::uint32_t>(rate * 2 * channels), 4), put(static_cast<std::uint32_t>(2 * channels), 2),
        put(16, 2);
    wav.append("data");
    put(bytes, 4);
    for (const float sample : samples) {
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
        for (int c = 0; c < channels; ++c)
            put(static_cast<std::uint16_t>(value), 2);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// A click: a 1-kHz burst dying away over about 10 ms, as a drum's attack.
inline void AddClick(Samples& samples, double at, float level, int rate = SoundRate)
{
    const auto start = static_cast<std::size_t>(std::llround(at * rate));
    for (std::size_t i = 0; i < static_cast<std::size_t>(rate / 100) && start + i < samples.size(); ++i)
        samples[start + i] += level * static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(i) / rate)
                                                         * std::exp(-static_cast<double>(i) * 441.0 / rate / 100.0));
}

// Clicks at `times` in `seconds` of sound; each at `level`.
inline Samples Clicks(const std::vector<double>& times, double seconds, float level = 0.8f)
{
    Samples samples(static_cast<std::size_t>(seconds * SoundRate));
    for (const double t : times)
        AddClick(samples, t, level);
    return samples;
}

// The click times of a steady beat from 0, `bpm` beats a minute, up to `seconds`.
inline std::vector<double> BeatTimes(double bpm, double seconds, double from = 0)
{
    std::vector<double> times;
    for (int k = 0; from + k * 60.0 / bpm < seconds - 0.05; ++k)
        times.push_back(from + k * 60.0 / bpm);
    return times;
}

// A steady tone of `hz`, or from `at` seconds on, of `laterHz`.
inline Samples Tone(double seconds, double hz, float level = 0.5f, double at = 1e9, double laterHz = 0)
{
    Samples samples(static_cast<std::size_t>(seconds * SoundRate));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = level * static_cast<float>(std::sin(phase));
        phase += 2 * M_PI * (static_cast<double>(i) / SoundRate < at ? hz : laterHz) / SoundRate;
    }
    return samples;
}

// Noise of no beat: every sample drawn anew (the same for a seed).
inline Samples Noise(double seconds, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, 0.2f);
    Samples samples(static_cast<std::size_t>(seconds * SoundRate));
    for (float& sample : samples)
        sample = std::clamp(normal(random), -1.0f, 1.0f);
    return samples;
}

// How strongly `hz` sounds in samples [from, to) (Goertzel), as an amplitude.
inline double Strength(const std::vector<float>& samples, int rate, double hz, double from, double to)
{
    const auto a = static_cast<std::size_t>(from * rate);
    const auto b = std::min(samples.size(), static_cast<std::size_t>(to * rate));
    if (a >= b)
        return 0;
    const double w = 2 * M_PI * hz / rate;
    double s1 = 0, s2 = 0;
    for (std::size_t i = a; i < b; ++i) {
        const double s = samples[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(b - a);
}

} // namespace varcanza::testing
