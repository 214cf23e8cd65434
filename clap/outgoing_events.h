// A fixed ring of parameter events bound for the host: the interface thread writes, the thread
// that runs process or flush reads.
#pragma once

#include <atomic>
#include <cstdint>

// What the host is to hear: a value, or the begin or end of a drag.
struct OutgoingEvent {
    uint16_t type = 0;   // a CLAP event type: param value, gesture begin or end
    uint32_t flags = 0;  // CLAP event flags
    uint32_t id = 0;     // the parameter
    double value = 0.0;
};

// One writer and one reader at a time; neither waits. A full ring drops the newest event: the
// host then misses that one step of a drag, never a value for good, since the next one follows.
class OutgoingEvents {
public:
    bool push(const OutgoingEvent& event) {
        const uint32_t head = written.load(std::memory_order_relaxed);
        if (head - read.load(std::memory_order_acquire) >= kCapacity) return false;
        slots[head % kCapacity] = event;
        written.store(head + 1, std::memory_order_release);
        return true;
    }
    bool pop(OutgoingEvent* event) {
        const uint32_t tail = read.load(std::memory_order_relaxed);
        if (tail == written.load(std::memory_order_acquire)) return false;
        *event = slots[tail % kCapacity];
        read.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool empty() const {
        return read.load(std::memory_order_acquire) == written.load(std::memory_order_acquire);
    }

    static constexpr uint32_t kCapacity = 512;

private:
    OutgoingEvent slots[kCapacity];
    std::atomic<uint32_t> written{0};
    std::atomic<uint32_t> read{0};
};
