// Replacement of vanishingly small values by exact zero, which keeps recursive states out of the
// slow subnormal range without touching the processor's floating-point mode.
#pragma once

#include <cmath>

constexpr float kFlushThreshold = 1e-8f;
constexpr float kLargestFloat = 3.40282347e38f;

// A value that is not finite is replaced too: a wild parameter (a Drive of exactly -0.1 makes
// 1/d infinite) must not leave a filter holding NaN for good once the parameter is sane again.
inline float flush(float value) {
    const float magnitude = std::fabs(value);
    return magnitude >= kFlushThreshold && magnitude <= kLargestFloat ? value : 0.0f;
}
