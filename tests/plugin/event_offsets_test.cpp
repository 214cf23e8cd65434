// Event offsets at or past the end of the block the host renders, and below its start: they fall
// due in the block's last or first frame, and the events after them still fall due in list order.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "tests/engine/organ_host.h"

namespace {

uint8_t controlChange(int channel) { return static_cast<uint8_t>(0xb0 | (channel - 1)); }

}  // namespace

TEST(EventOffsets, AnOffsetPastTheBlockFallsDueInItsLastFrameABelowZeroOneInItsFirst) {
    // The block the host renders counts, not the one it announced.
    const struct {
        int32_t announced;  // the host's effSetBlockSize
        int32_t block;      // the block it renders
    } hosts[] = {{512, 512}, {64, 64}, {512, 100}, {0, 2048}, {-3, 1024}};
    for (const auto& h : hosts) {
        TestHost::Options options;
        options.blockSize = h.block;
        TestHost host(builtPluginPath(), options);
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        // A key click moves the output in the frame after the note's own.
        organ::cleanRegistration(host, {{1, 1.0f}, {organ::kUpper8, 1.0f}});
        host.dispatch(effSetBlockSize, 0, h.announced);
        const float idle = 0.0001f * host.getParameter(10);
        const int32_t last = h.block - 1;
        const struct {
            int32_t offset, due;
        } cases[] = {{last - 1, last - 1}, {last, last},       {h.block, last},
                     {h.block + 1, last},  {1000000000, last}, {INT_MAX, last},
                     {0, 0},               {-1, 0},            {INT_MIN, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "block " << h.block << ", announced " << h.announced
                                            << ", offset " << c.offset);
            host.noteOn(1, 69, c.offset);
            std::vector<float> out = host.render(h.block).left;
            const std::vector<float> next = host.render(h.block).left;
            out.insert(out.end(), next.begin(), next.end());
            EXPECT_EQ(organ::onset(out, idle), c.due + 1);
            host.noteOff(1, 69);
            host.render(44100);
        }
    }
}

TEST(EventOffsets, EventsAfterAWildOffsetFallDueInListOrderAndTheNextBlockIsOnTime) {
    for (int32_t wild : {512, 1000000000, INT_MAX, -1, INT_MIN}) {
        SCOPED_TRACE(wild);
        TestHost host(builtPluginPath());  // blocks of 512, announced
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        organ::cleanRegistration(host, {{1, 1.0f}, {organ::kUpper8, 1.0f}});
        host.clearCalls();
        // Volume 1, 2 and 3 by controller 3 on channels 1, 2, 3: parameters 7, 8, 9.
        host.sendMidi({{controlChange(1), 3, 127, wild}, {controlChange(2), 3, 127, wild},
                       {controlChange(3), 3, 127, 5}});
        host.render(512);
        const std::vector<HostCall> calls = host.calls(audioMasterAutomate);
        ASSERT_EQ(calls.size(), 3u) << "all within the block";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].index, 7 + i);

        // A list of the next block counts from that block's start again.
        const float idle = 0.0001f * host.getParameter(10);
        host.noteOn(1, 69, 40);
        EXPECT_EQ(organ::onset(host.render(512).left, idle), 41);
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
