#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// Conversions of doubles (often hand-edited in stored files) to integers never overflow:
// they clamp to the integer's range, and NaN becomes zero.
namespace NumericConversion {

template <class Int> Int clamped(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr auto lowest = std::numeric_limits<Int>::min();
    constexpr auto highest = std::numeric_limits<Int>::max();
    if (value <= static_cast<double>(lowest))
        return lowest;
    // The largest 64-bit integer is not a double; anything at or past 2^63 is out of range.
    if (value >= static_cast<double>(highest))
        return highest;
    return static_cast<Int>(value);
}

// Truncates toward zero.
inline qint64 truncatedInt64(double value) { return clamped<qint64>(std::trunc(value)); }
// Rounds halves away from zero.
inline qint64 roundedInt64(double value) { return clamped<qint64>(std::round(value)); }
inline qint32 truncatedInt32(double value) { return clamped<qint32>(std::trunc(value)); }

// a − b, held at the 64-bit range instead of overflowing (stored sizes may be hand-edited).
inline qint64 saturatingDifference(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

} // namespace NumericConversion
