// What the audio thread tells the editor, recorded without locks for the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "params/parameter_values.h"

// Each slot keeps only the latest request, which is all the panel needs: a control shows the
// plug-in's current value, the display the current program, line 3 the last learned key.
// Producers only store; any number of them may write at once, the one consumer takes each slot
// with exchange.
class NotificationMailbox {
public:
    // Only that it changed: the editor reads the value when it applies the change, so a value
    // recorded here can never overwrite a newer one set on the user-interface thread meanwhile.
    void recordParameter(int32_t index) { pending[index].store(true, std::memory_order_release); }
    void recordProgram() { programPending.store(true, std::memory_order_release); }
    void recordSplitKey(float value) {
        splitValue.store(value, std::memory_order_relaxed);
        splitPending.store(true, std::memory_order_release);
    }

    bool takeParameter(int32_t index) {
        return pending[index].exchange(false, std::memory_order_acquire);
    }
    bool takeProgram() { return programPending.exchange(false, std::memory_order_acquire); }
    bool takeSplitKey(float& value) {
        if (!splitPending.exchange(false, std::memory_order_acquire)) return false;
        value = splitValue.load(std::memory_order_relaxed);
        return true;
    }

    // Forgets everything recorded, as when the window closes.
    void clear() {
        for (auto& p : pending) p.store(false, std::memory_order_relaxed);
        programPending.store(false, std::memory_order_relaxed);
        splitPending.store(false, std::memory_order_relaxed);
    }

private:
    std::atomic<bool> pending[kNumParameters] = {};
    std::atomic<bool> programPending{false};
    std::atomic<float> splitValue{0.0f};
    std::atomic<bool> splitPending{false};
};
