// The event ring on its own: when each pushed event falls due, and what a full ring does.
#include <gtest/gtest.h>

#include <vector>

#include "core/event_queue.h"

namespace {

struct Delivery {
    int sample;
    float value1;
};

// Pops as the render loop does, once per sample and again after each event, for `samples`
// samples; reports the sample of each delivery counted from `firstSample`.
std::vector<Delivery> run(EventQueue& queue, int samples, int firstSample = 0) {
    std::vector<Delivery> delivered;
    QueuedEvent event;
    for (int s = 0; s < samples; ++s)
        while (queue.pop(event)) delivered.push_back({firstSample + s, event.value1});
    return delivered;
}

}  // namespace

TEST(EventQueue, EventsFallDueAtTheirOffsets) {
    EventQueue queue;
    queue.push(NoteOn, 10, 1, 0, 0);
    queue.push(NoteOn, 20, 2, 0, 0);
    queue.push(NoteOn, 30, 3, 0, 0);
    const std::vector<Delivery> got = run(queue, 64);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].sample, 10);
    EXPECT_EQ(got[1].sample, 20);
    EXPECT_EQ(got[2].sample, 30);
    EXPECT_EQ(queue.waiting(), 0);
}

TEST(EventQueue, AChordAtOneOffsetFallsDueInOneSampleInListOrder) {
    EventQueue queue;
    for (int k = 0; k < 5; ++k) queue.push(NoteOn, 100, float(60 + k), 100, 0);
    const std::vector<Delivery> got = run(queue, 200);
    ASSERT_EQ(got.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(got[k].sample, 100);
        EXPECT_EQ(got[k].value1, float(60 + k));
    }
}

TEST(EventQueue, AnEarlierOffsetAfterALaterOneFallsDueThatFarAfterIt) {
    EventQueue queue;
    queue.push(NoteOn, 100, 1, 0, 0);
    queue.push(NoteOn, 40, 2, 0, 0);  // 60 before its predecessor
    queue.push(NoteOn, 170, 3, 0, 0); // in order again: at its own offset
    const std::vector<Delivery> got = run(queue, 400);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].sample, 100);
    EXPECT_EQ(got[1].sample, 160);
    EXPECT_EQ(got[2].sample, 170);
}

TEST(EventQueue, ANewBlockCountsFromItsOwnStartWhileOldEventsWait) {
    EventQueue queue;
    queue.push(NoteOn, 300, 1, 0, 0);
    EXPECT_TRUE(run(queue, 256).empty());  // one block of 256 samples
    // The next block's event at offset 80 is due in its sample 80; the old one in sample 44.
    queue.push(NoteOn, 80, 2, 0, 0);
    const std::vector<Delivery> got = run(queue, 256);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].sample, 44);
    EXPECT_EQ(got[1].sample, 80);
}

TEST(EventQueue, ANegativeOffsetCountsAsZero) {
    EventQueue queue;
    queue.push(NoteOn, -7, 1, 0, 0);
    queue.push(NoteOn, 5, 2, 0, 0);
    queue.push(NoteOn, -2147483647 - 1, 3, 0, 0);
    const std::vector<Delivery> got = run(queue, 20);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].sample, 0);
    EXPECT_EQ(got[1].sample, 5);
    EXPECT_EQ(got[2].sample, 10) << "5 before its predecessor, so 5 after it";
}

TEST(EventQueue, AtMost1023WaitAndTheRingKeepsWorkingAfterwards) {
    EventQueue queue;
    for (int i = 0; i < 1100; ++i) queue.push(ManualVolume, i, float(i), 0, 0);
    EXPECT_EQ(queue.waiting(), 1023);
    std::vector<Delivery> got = run(queue, 1200);
    ASSERT_EQ(got.size(), 1023u);
    for (int i = 0; i < 1023; ++i) {
        ASSERT_EQ(got[i].sample, i);
        ASSERT_EQ(got[i].value1, float(i));
    }
    // Around the ring again, across its end.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 700; ++i) queue.push(NoteOff, 2 * i, float(i), 0, 1);
        got = run(queue, 1500);
        ASSERT_EQ(got.size(), 700u);
        EXPECT_EQ(got.back().sample, 1398);
    }
    EXPECT_EQ(queue.waiting(), 0);
}

TEST(EventQueue, AFullRingDropsOnlyTheNewestEvent) {
    EventQueue queue;
    for (int i = 0; i < 1023; ++i) queue.push(NoteOn, 0, float(i), 0, 0);
    queue.push(NoteOn, 0, -1.0f, 0, 0);
    // Delivering one frees one slot.
    QueuedEvent event;
    ASSERT_TRUE(queue.pop(event));
    EXPECT_EQ(event.value1, 0.0f);
    queue.push(NoteOn, 0, 5000.0f, 0, 0);
    const std::vector<Delivery> got = run(queue, 1);
    ASSERT_EQ(got.size(), 1023u);
    EXPECT_EQ(got.front().value1, 1.0f);
    EXPECT_EQ(got.back().value1, 5000.0f);
}

TEST(EventQueue, EveryFieldTravelsWithTheEvent) {
    EventQueue queue;
    queue.push(Drawbar, 3, 4.0f, 127.0f, 2.0f);
    QueuedEvent event;
    for (int s = 0; s < 3; ++s) ASSERT_FALSE(queue.pop(event));
    ASSERT_TRUE(queue.pop(event));
    EXPECT_EQ(event.type, Drawbar);
    EXPECT_EQ(event.value1, 4.0f);
    EXPECT_EQ(event.value2, 127.0f);
    EXPECT_EQ(event.manual, 2.0f);
    EXPECT_FALSE(queue.pop(event));
}

TEST(EventQueue, TheQuietSpanAgreesWithPopFrameByFrame) {
    // Pops that give nothing, done at once by skip(), leave the queue as they would have.
    EventQueue stepped, skipped;
    for (EventQueue* q : {&stepped, &skipped}) {
        q->push(NoteOn, 7, 1, 0, 0);
        q->push(NoteOn, 7, 2, 0, 0);
        q->push(NoteOn, 30, 3, 0, 0);
        q->push(NoteOn, 10, 4, 0, 0);  // 20 after its predecessor
    }
    std::vector<Delivery> bySteps = run(stepped, 80);
    std::vector<Delivery> bySkips;
    QueuedEvent event;
    for (int s = 0; s < 80;) {
        while (skipped.pop(event)) bySkips.push_back({s, event.value1});
        const int32_t quiet = skipped.framesUntilDue();
        const int32_t jump = quiet < 80 - s - 1 ? quiet : 80 - s - 1;
        skipped.skip(jump);
        s += jump + 1;
    }
    ASSERT_EQ(bySkips.size(), bySteps.size());
    for (std::size_t i = 0; i < bySteps.size(); ++i) {
        EXPECT_EQ(bySkips[i].sample, bySteps[i].sample);
        EXPECT_EQ(bySkips[i].value1, bySteps[i].value1);
    }
    EXPECT_EQ(skipped.framesUntilDue(), EventQueue::kNever);
    // Both count the next push from the same place.
    stepped.push(NoteOff, 3, 5, 0, 0);
    skipped.push(NoteOff, 3, 5, 0, 0);
    EXPECT_EQ(run(skipped, 10)[0].sample, run(stepped, 10)[0].sample);
}

TEST(EventQueue, BeforeABlockEveryWaitingEventIsBroughtIntoItInListOrder) {
    // What a block of 512 samples does to the events waiting before it: each list below, or
    // lists, the way hosts hand them over.
    const struct {
        const char* what;
        std::vector<std::vector<int>> lists;  // the offsets of each list, in list order
        std::vector<int> due;                 // the sample of each event, in list order
    } cases[] = {
        {"in order, untouched", {{0, 10, 10, 511}}, {0, 10, 10, 511}},
        {"one step back, untouched", {{100, 40, 170}}, {100, 160, 170}},
        {"one step back past the block", {{400, 100}}, {400, 511}},
        {"offsets past the block", {{1000000000, 2147483647, 600, 3}}, {511, 511, 511, 511}},
        {"two lists, the second early", {{300, 400}, {100, 200}}, {300, 400, 511, 511}},
        {"a negative offset after a late one", {{500, -5, 7}}, {500, 511, 511}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventQueue queue;
        int value = 0;
        for (const std::vector<int>& list : c.lists)
            for (int offset : list) queue.push(NoteOn, offset, float(value++), 0, 0);
        queue.dueWithin(511);
        const std::vector<Delivery> got = run(queue, 512);
        ASSERT_EQ(got.size(), c.due.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sample, c.due[i]) << "event " << i;
            EXPECT_EQ(got[i].value1, float(i));
        }
        EXPECT_EQ(queue.framesUntilDue(), EventQueue::kNever);
    }
}

TEST(EventQueue, AReversedFullListOrTenListsAllFallDueInTheNextBlock) {
    EventQueue reversed;
    for (int i = 0; i < 1023; ++i) reversed.push(ManualVolume, 1022 - i, float(i), 0, 0);
    EventQueue tenLists;
    for (int list = 0; list < 10; ++list)
        for (int i = 0; i < 100; ++i) tenLists.push(ManualVolume, 5 * i, float(100 * list + i), 0, 0);
    for (EventQueue* queue : {&reversed, &tenLists}) {
        queue->dueWithin(1023);
        const std::vector<Delivery> got = run(*queue, 1024);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(queue == &reversed ? 1023 : 1000));
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].value1, float(i));
            ASSERT_LE(got[i].sample, 1023);
            if (i > 0) {
                ASSERT_GE(got[i].sample, got[i - 1].sample);
            }
        }
        // The next list counts from the start of its own block again.
        queue->push(NoteOn, 17, -1.0f, 0, 0);
        queue->dueWithin(63);
        const std::vector<Delivery> next = run(*queue, 64);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].sample, 17);
    }
}
