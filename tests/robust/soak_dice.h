// The soaks' dice and their settings from the environment.
#pragma once

#include <cstdlib>

#include "tests/host/seeded_dice.h"

using SoakDice = SeededDice;

// A number from the environment, or the fallback when it is unset or empty.
inline long soakSetting(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}
