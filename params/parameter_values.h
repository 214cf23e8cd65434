// The working values of the organ's 66 parameters, read by every stage at its point of use.
#pragma once

#include <array>
#include <atomic>

#include "params/parameter_ids.h"

// Written by the host's user-interface thread and by MIDI on the audio thread; each value is
// written and read whole, which a relaxed atomic makes defined at no cost.
class ParameterValues {
public:
    float operator[](int index) const { return values[index].load(std::memory_order_relaxed); }
    void set(int index, float value) { values[index].store(value, std::memory_order_relaxed); }

private:
    std::array<std::atomic<float>, kNumParameters> values{};
};
