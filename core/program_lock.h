// The program bank's turn-taking: one switch or parameter store at a time, the audio thread never waits.
#pragma once

#include <atomic>
#include <thread>

// A program switch or a stored parameter reads the current program number and writes the
// working values (and, for a parameter, the current program's stored value); two of them at once
// would leave working values of two programs, or a value stored into a program that is no longer
// current. The user-interface thread takes its turn and waits for it; the audio thread only
// tries, and defers what it wanted to do to its next frame when the bank is taken.
class ProgramLock {
public:
    // Any thread outside a block. Waits for the other side's switch, at most one, to end;
    // first lets an audio thread that has deferred work go ahead, for a bounded while, so that
    // an editor storming the bank cannot hold the audio thread's program changes off for long.
    void lock() {
        for (int courtesy = 0; audioWaiting.load(std::memory_order_relaxed) && courtesy < kCourtesy; ++courtesy)
            std::this_thread::yield();
        while (taken.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    // The audio thread: no waiting, no system call.
    bool tryLock() {
        if (taken.exchange(true, std::memory_order_acquire)) {
            audioWaiting.store(true, std::memory_order_relaxed);
            return false;
        }
        audioWaiting.store(false, std::memory_order_relaxed);
        return true;
    }
    void unlock() { taken.store(false, std::memory_order_release); }

private:
    // Yields of the user-interface thread in favour of deferred audio work, a few milliseconds
    // at most: an audio thread that has stopped rendering must not hold the editor up.
    static constexpr int kCourtesy = 1000;
    std::atomic<bool> taken{false};
    std::atomic<bool> audioWaiting{false};
};
