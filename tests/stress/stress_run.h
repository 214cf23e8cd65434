// What the two-thread stress tests share: how long they run and their dice.
#pragma once

#include <cstdlib>

#include "tests/host/seeded_dice.h"

// Seconds of stress, from TWX9_STRESS_SECONDS (the ThreadSanitizer scripts give more).
inline double stressSeconds(double fallback = 3.0) {
    const char* text = std::getenv("TWX9_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : fallback;
}

// One per thread.
using Dice = SeededDice;
