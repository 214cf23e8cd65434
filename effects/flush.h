// Replacement of vanishingly small values by exact zero, which keeps recursive states out of the
// slow subnormal range without touching the processor's floating-point mode.
#pragma once

#include <cmath>

constexpr float kFlushThreshold = 1e-8f;

inline float flush(float value) { return std::fabs(value) < kFlushThreshold ? 0.0f : value; }
