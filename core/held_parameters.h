// The host's parameter values that wait for the program bank: a fixed ring from any thread to the render loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Several threads may push (a host's audio thread, or one that rendered before and now calls as
// its interface thread), one renders and pops. No push or pop waits for another: each takes
// its slot with one compare-and-swap, tried again only if another thread took that slot first,
// and a full ring refuses the value. Each slot's sequence number tells whose turn it is, so a
// slot is read only once its writer has finished with it.
class HeldParameters {
public:
    static constexpr std::size_t kCapacity = 256;  // a power of two

    HeldParameters() {
        for (std::size_t i = 0; i < kCapacity; ++i) slots[i].sequence.store(i, std::memory_order_relaxed);
    }

    // False when the ring is full.
    bool push(int32_t index, float value) {
        std::size_t position = pushAt.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & (kCapacity - 1)];
            const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
            const std::ptrdiff_t turn = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (turn == 0) {
                if (pushAt.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.index = index;
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (turn < 0) {
                return false;
            } else {
                position = pushAt.load(std::memory_order_relaxed);
            }
        }
    }

    // The render loop only. False when nothing waits.
    bool pop(int32_t& index, float& value) {
        Slot& slot = slots[popAt & (kCapacity - 1)];
        if (slot.sequence.load(std::memory_order_acquire) != popAt + 1) return false;
        index = slot.index;
        value = slot.value;
        slot.sequence.store(popAt + kCapacity, std::memory_order_release);
        ++popAt;
        return true;
    }

private:
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        int32_t index = 0;
        float value = 0.0f;
    };
    Slot slots[kCapacity];
    std::atomic<std::size_t> pushAt{0};
    std::size_t popAt = 0;
};
