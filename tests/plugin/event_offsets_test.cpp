// Event offsets at or past the end of the host's block, and below its start: they fall due in
// the block's last or first frame, and the events after them still fall due in list order.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "tests/host/test_host.h"

namespace {

// Renders frame by frame; the frame in which the plug-in first reports a parameter change to
// the host (a manual volume controller), or -1.
int framesUntilAutomation(TestHost& host, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
        host.render(1);
        if (!host.calls(audioMasterAutomate).empty()) return frame;
    }
    return -1;
}

uint8_t controlChange(int channel) { return static_cast<uint8_t>(0xb0 | (channel - 1)); }

}  // namespace

TEST(EventOffsets, AnOffsetPastTheBlockFallsDueInItsLastFrameABelowZeroOneInItsFirst) {
    const struct {
        int32_t announced;  // the host's effSetBlockSize
        int32_t block;      // the size taken: 1024 when the host said nothing sensible
    } hosts[] = {{512, 512}, {64, 64}, {0, 1024}, {-3, 1024}};
    for (const auto& h : hosts) {
        TestHost host(builtPluginPath());
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        host.dispatch(effSetBlockSize, 0, h.announced);
        const int32_t last = h.block - 1;
        const struct {
            int32_t offset, due;
        } cases[] = {{last - 1, last - 1}, {last, last},       {h.block, last},
                     {h.block + 1, last},  {1000000000, last}, {INT_MAX, last},
                     {0, 0},               {-1, 0},            {INT_MIN, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << h.announced << ", offset " << c.offset);
            host.clearCalls();
            host.controller(1, 3, 100, c.offset);
            EXPECT_EQ(framesUntilAutomation(host, 3 * h.block), c.due);
        }
    }
}

TEST(EventOffsets, EventsAfterAWildOffsetFallDueInListOrderAndTheNextBlockIsOnTime) {
    for (int32_t wild : {512, 1000000000, INT_MAX, -1, INT_MIN}) {
        SCOPED_TRACE(wild);
        TestHost host(builtPluginPath());  // blocks of 512, announced
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        // Volume 1, 2 and 3 by controller 3 on channels 1, 2, 3: parameters 7, 8, 9.
        host.sendMidi({{controlChange(1), 3, 10, wild}, {controlChange(2), 3, 20, wild},
                       {controlChange(3), 3, 30, 5}});
        host.render(2048);
        const std::vector<HostCall> calls = host.calls(audioMasterAutomate);
        ASSERT_EQ(calls.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].index, 7 + i);

        // A list of the next block counts from that block's start again.
        host.clearCalls();
        host.controller(1, 3, 127, 40);
        EXPECT_EQ(framesUntilAutomation(host, 2048), 40);
    }
}

TEST(EventOffsets, NotesAtWildOffsetsSoundWithinTheirBlock) {
    const auto level = [](const Block& b) {
        double sum = 0.0;
        for (float x : b.left) sum += double(x) * x;
        return std::sqrt(sum / b.left.size());
    };
    TestHost reference(builtPluginPath());
    ASSERT_TRUE(reference.loaded()) << reference.error();
    reference.endWarmUp();
    reference.sendMidi({{0x90, 72, 100, 0}, {0x91, 60, 100, 0}, {0x92, 36, 100, 0}});
    reference.render(512);
    const double usual = level(reference.render(4096));
    ASSERT_GT(usual, 0.01);
    for (int32_t wild : {512, 1000000000, INT_MAX}) {
        SCOPED_TRACE(wild);
        TestHost host(builtPluginPath());
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        host.sendMidi({{0x90, 72, 100, wild}, {0x91, 60, 100, wild}, {0x92, 36, 100, wild}});
        host.render(512);
        EXPECT_NEAR(level(host.render(4096)), usual, 0.1 * usual);
    }
}
