#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace korrin {

// Double-to-integer conversion that never invokes undefined behaviour: truncates toward zero
// like an ordinary cast, clamps to the 32-bit range, and maps NaN to 0. Hostile music strings
// and MIDI files can drive lengths and pitches far past what an int32 holds.
constexpr std::int32_t SaturateToInt32(double value) {
    if (value != value) { // NaN
        return 0;
    }
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (value >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

constexpr std::int32_t SaturateToInt32(std::int64_t value) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

constexpr std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
    return SaturateToInt32(static_cast<std::int64_t>(a) + b);
}

} // namespace korrin
