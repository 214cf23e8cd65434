// The ring of held parameter values: in order, bounded, and whole with several threads pushing.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/held_parameters.h"

TEST(HeldParameters, GivesBackWhatWasPushedInOrderAndRefusesWhenFull) {
    HeldParameters ring;
    for (int round = 0; round < 3; ++round) {  // round 1 and 2 wrap around the slots
        // The index repeats every 66 entries while the value keeps counting, so entry 70 would
        // carry index 4 and value 70. A slot that paired the wrong two halves would show.
        for (int i = 0; i < int(HeldParameters::kCapacity); ++i) ASSERT_TRUE(ring.push(i % 66, float(i)));
        // The refused push must leave the ring as it was: the pops below still expect entry 0
        // first and nothing after the last one.
        EXPECT_FALSE(ring.push(1, 1.0f));
        int32_t index;
        float value;
        for (int i = 0; i < int(HeldParameters::kCapacity); ++i) {
            ASSERT_TRUE(ring.pop(index, value));
            EXPECT_EQ(index, i % 66);
            EXPECT_EQ(value, float(i));
        }
        EXPECT_FALSE(ring.pop(index, value));
    }
}

TEST(HeldParameters, TwoThreadsPushingWhileTheRenderLoopPopsLoseAndTearNothing) {
    HeldParameters ring;
    constexpr int kEach = 20000;
    const auto producer = [&](int32_t index) {
        for (int n = 0; n < kEach; ++n)
            while (!ring.push(index, float(n))) std::this_thread::yield();  // full: tried again
    };
    std::thread a(producer, 1), b(producer, 2);
    float next[3] = {0.0f, 0.0f, 0.0f};
    int popped = 0, outOfOrder = 0;
    // Draining comes before the joins, because a producer facing a full ring spins until a pop
    // makes room.
    while (popped < 2 * kEach) {
        int32_t index;
        float value;
        if (!ring.pop(index, value)) continue;
        ASSERT_TRUE(index == 1 || index == 2);
        // Only the order within one producer is fixed, since the two may interleave freely.
        if (value != next[index]) ++outOfOrder;
        next[index] = value + 1.0f;
        ++popped;
    }
    a.join();
    b.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(next[1], float(kEach));
    EXPECT_EQ(next[2], float(kEach));
}
