// The tests' seeded dice: one 64-bit linear congruential generator, so that a seed names a run.
#pragma once

#include <cstdint>

struct SeededDice {
    uint64_t state;
    // 0 to range - 1.
    uint32_t next(uint32_t range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % range;
    }
    // 0 to 1, both included.
    float unit() { return static_cast<float>(next(1000001)) / 1000000.0f; }
    float sign() { return next(2) ? 1.0f : -1.0f; }
};
