// Replacement of vanishingly small values by exact zero, which keeps recursive states out of the
// slow subnormal range without touching the processor's floating-point mode.
#pragma once

#include <cstdint>
#include <cstring>

constexpr float kFlushThreshold = 1e-8f;

// The kept range as bit patterns, which the lane forms compare too.
namespace flush_bits {
constexpr uint32_t kSmallestKept = 0x322bcc77u;  // the bits of 1e-8f
constexpr uint32_t kLargestKept = 0x7f7fffffu;   // the bits of the largest float
}  // namespace flush_bits

// A value that is not finite is replaced too: a wild parameter (a Drive of exactly -0.1 makes
// 1/d infinite) must not leave a filter holding NaN for good once the parameter is sane again.
// Kept are the magnitudes from 1e-8 to the largest float. Positive floats order as their bit
// patterns do, and doubling the bits drops the sign, so one unsigned comparison decides, NaN
// included: the same test as 1e-8 <= |v| <= largest float, in a handful of instructions on the
// hottest path of the effects.
inline float flush(float value) {
    using flush_bits::kLargestKept;
    using flush_bits::kSmallestKept;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits << 1) - (kSmallestKept << 1) <= (kLargestKept - kSmallestKept) << 1 ? value : 0.0f;
}

// Equal as bits, not as values: -0 is not +0 and a NaN is itself. What a stage compares to know
// that the same input will leave it where it is.
inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
