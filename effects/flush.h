// Replacement of vanishingly small values by exact zero, which keeps recursive states out of the
// slow subnormal range without touching the processor's floating-point mode.
#pragma once

#include <cstdint>
#include <cstring>

constexpr float kFlushThreshold = 1e-8f;

// A value that is not finite is replaced too: a wild parameter (a Drive of exactly -0.1 makes
// 1/d infinite) must not leave a filter holding NaN for good once the parameter is sane again.
// Kept are the magnitudes from 1e-8 to the largest float. Positive floats order as their bit
// patterns do, so one unsigned comparison of the magnitude's bits decides, NaN included: it is
// the same test as 1e-8 <= |v| <= largest, in a third of the instructions.
inline float flush(float value) {
    constexpr uint32_t kSmallestKept = 0x322bcc77u;  // the bits of 1e-8f
    constexpr uint32_t kLargestKept = 0x7f7fffffu;   // the bits of the largest float
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7fffffffu) - kSmallestKept <= kLargestKept - kSmallestKept ? value : 0.0f;
}
