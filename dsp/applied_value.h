// The value a setting was last applied with, so that a value sent again unchanged can be told apart.
#pragma once

#include <atomic>
#include <limits>

// Hosts playing automation send every value again with every block; a setting whose application
// restarts something audible (a fade, the rotors' phases) must act only when the value moves.
// Written by parameter application on whichever thread makes it; each value is stored whole.
class AppliedValue {
public:
    // Remembers value; true when it differs from the last one, and always on the first call.
    bool changes(float value) {
        const float last = applied.load(std::memory_order_relaxed);
        applied.store(value, std::memory_order_relaxed);
        return !(value == last);
    }

private:
    // NaN equals nothing, so the first application always acts.
    std::atomic<float> applied{std::numeric_limits<float>::quiet_NaN()};
};
