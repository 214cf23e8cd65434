// What the two-thread stress tests share: how long they run and their dice.
#pragma once

#include <cstdint>
#include <cstdlib>

// Seconds of stress, from TWX9_STRESS_SECONDS (scripts/tsan-stress.sh gives more); 3 by default.
inline double stressSeconds() {
    const char* text = std::getenv("TWX9_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3.0;
}

// A small deterministic generator, one per thread.
struct Dice {
    uint32_t state;
    uint32_t next(uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    }
};
