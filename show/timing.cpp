/*
 * Parses frame rates into reduced fractions and times a run's frames. ParseFrameRate reads whole,
 * fractional or decimal text and passes every result through Reduced, which bounds its terms and
 * rate. FrameTiming fixes the frame count from the pace or a duration, and StepsAt and StartMs map
 * a frame to its steps and its start.
 */
#include "timing.h"

#include "pacing.h"
#include "steps_made.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace varcanza {

namespace {

// The largest numerator or denominator a rate keeps, so that the timing's
// products stay far inside 64 bits.
constexpr std::int64_t MaxRateTerm = 1'000'000;

bool ReadWhole(std::string_view text, std::int64_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text, and a leading minus is refused, since from_chars
    // would read "-0" as 0.
    return !text.empty() && ec == std::errc{} && end == text.data() + text.size() && text[0] != '-';
}

std::optional<FrameRate> Reduced(std::int64_t num, std::int64_t den)
{
    if (num <= 0 || den <= 0)
        return std::nullopt;
    const std::int64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    if (num > MaxRateTerm || den > MaxRateTerm || num < MinFps * den || num > MaxFps * den)
        return std::nullopt;
    return FrameRate(num, den);
}

} // namespace

std::string FrameRate::Text() const
{
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

std::optional<FrameRate> ParseFrameRate(std::string_view text)
{
    std::int64_t num = 0;
    std::int64_t den = 1;
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        if (!ReadWhole(text.substr(0, slash), num) || !ReadWhole(text.substr(slash + 1), den))
            return std::nullopt;
        return Reduced(num, den);
    }
    const auto point = text.find('.');
    // Bounding the whole part by MaxFps keeps num * den and the products below it small.
    if (!ReadWhole(text.substr(0, point), num) || num > MaxFps)
        return std::nullopt;
    if (point == std::string_view::npos)
        return Reduced(num, 1);
    const std::string_view decimals = text.substr(point + 1);
    std::int64_t fraction = 0;
    if (decimals.size() > 3 || !ReadWhole(decimals, fraction))
        return std::nullopt;
    for (std::size_t i = 0; i < decimals.size(); ++i)
        den *= 10;
    num = num * den + fraction; // the decimal exactly: num / den
    // For "29.97": num 2997, den 100, whole = 3049997 / 100000 = 30, and 6001001 / 2002 = 2997
    // matches, giving 30000/1001. For "29.50", whole is also 30, but 2997 misses 2950, so it stays
    // 59/2. A decimal equal to a whole number, such as "30.00", is never mapped.
    if (decimals.size() >= 2 && num % den != 0) {
        // N = round(num / den * 1.001); is round(N * 1000 / 1001) in these places the decimal given?
        const std::int64_t whole = (num * 1001 + den * 500) / (den * 1000);
        if (whole > 0 && (whole * 1000 * den * 2 + 1001) / (1001 * 2) == num)
            return Reduced(whole * 1000, 1001);
    }
    return Reduced(num, den);
}

FrameTiming::FrameTiming(std::int64_t steps, FrameRate fps, std::optional<double> duration, Easing easing,
                         double hold)
    : steps_(std::max<std::int64_t>(steps, 0)), fps_(fps)
{
    if (fps_.num < 1 || fps_.den < 1)
        fps_ = FrameRate(1);
    held_ = hold > 0 ? FramesFor(hold, fps_) : 0;
    if (duration) {
        spread_ = easing;
        // At least two frames, so StepsAt never divides by zero and the first frame shows none of
        // the steps while the last shows all.
        frames_ = std::max<std::int64_t>(FramesFor(*duration, fps_), 2);
    } else {
        const std::int64_t scaled = steps_ * fps_.num;
        const std::int64_t perFrame = PacedStepsPerSecond * fps_.den;
        // Rounds steps * num / (PacedStepsPerSecond * den) up, plus one frame showing no steps; no
        // steps give one frame.
        frames_ = (scaled + perFrame - 1) / perFrame + 1;
    }
}

std::int64_t FrameTiming::FramesFor(double duration, FrameRate fps)
{
    return std::llround(duration * static_cast<double>(fps.num) / static_cast<double>(fps.den));
}

std::int64_t FrameTiming::StepsAt(std::int64_t frame) const
{
    frame = std::clamp<std::int64_t>(frame, 0, frames_ - 1);
    if (!spread_)
        return std::min(steps_, frame * fps_.den * PacedStepsPerSecond / fps_.num);
    return StepsMade(*spread_, static_cast<double>(frame) / static_cast<double>(frames_ - 1), steps_);
}

std::int64_t FrameStartMs(std::int64_t frame, FrameRate fps)
{
    // Rounds frame * 1000 * den / num half up in whole numbers: frame 1 at 24 fps is (2000 + 24) /
    // 48 = 42 ms.
    return (frame * 2000 * fps.den + fps.num) / (2 * fps.num);
}

std::int64_t FrameTiming::StartMs(std::int64_t frame) const { return FrameStartMs(frame, fps_); }

} // namespace varcanza
