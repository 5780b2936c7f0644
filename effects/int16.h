#pragma once

// The checked 16-bit integer of the scans' counters, bounds and sums. Leaving
// -32768 ... 32767 throws Overflow, as does converting a value that does not fit.

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace varcanza {

// A 16-bit counter, bound or sum left its range; the run ends at once.
class Overflow : public std::overflow_error {
public:
    Overflow() : std::overflow_error("Overflow") {}
};

class Int16 {
public:
    constexpr Int16() noexcept = default;
    constexpr explicit Int16(std::int16_t value) noexcept : value_(value) {}

    constexpr std::int16_t value() const noexcept { return value_; }
    constexpr operator std::int32_t() const noexcept { return value_; }

    static constexpr Int16 Checked(std::int64_t value)
    {
        if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
            throw Overflow();
        return Int16(static_cast<std::int16_t>(value));
    }

    Int16& operator+=(Int16 step) { return *this = Checked(std::int32_t{value_} + step.value_); }
    Int16& operator-=(Int16 step) { return *this = Checked(std::int32_t{value_} - step.value_); }
    Int16& operator++() { return *this += Int16(1); }
    Int16& operator--() { return *this -= Int16(1); }

    friend Int16 operator+(Int16 a, Int16 b) { return a += b; }
    friend Int16 operator-(Int16 a, Int16 b) { return a -= b; }
    friend constexpr auto operator<=>(const Int16&, const Int16&) noexcept = default;
    friend constexpr bool operator==(const Int16&, const Int16&) noexcept = default;

private:
    std::int16_t value_ = 0;
};

// A size or a bound taken into a 16-bit integer, rounding to the nearest (ties to even).
inline Int16 ToInt16(float value)
{
    const float rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0f && rounded <= 32767.0f))
        throw Overflow();
    return Int16(static_cast<std::int16_t>(rounded));
}

inline Int16 ToInt16(std::int32_t value) { return Int16::Checked(value); }

// A size taken to 32-bit width, for the halves W \ 2 and H \ 2.
inline std::int32_t ToInt32(float value)
{
    const double rounded = std::nearbyint(static_cast<double>(value));
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw Overflow();
    return static_cast<std::int32_t>(rounded);
}

} // namespace varcanza
