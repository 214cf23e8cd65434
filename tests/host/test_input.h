// What the tests feed the organ's audio inputs.
#pragma once

#include <cstdint>

// A quiet triangle, period 200 frames, built from integers so that every run and every build
// feeds the same bits; `start` is the frame of the session at which `left[0]` stands.
inline void fillTriangleInput(float* left, float* right, int32_t frames, int64_t start) {
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t phase = (start + i) % 200;
        const float t = static_cast<float>(phase) / 200.0f;
        const float triangle = t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t;
        left[i] = 0.05f * triangle;
        right[i] = -0.03f * triangle;
    }
}
