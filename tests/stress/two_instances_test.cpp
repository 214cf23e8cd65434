// Two instances of the organ in one process, as a host with two tracks loads it: the library is
// loaded once, so whatever the instances share lives in one place. Each renders on its own
// audio thread while the user-interface thread edits them. Run under ThreadSanitizer by
// scripts/tsan-stress.sh too.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/stress/stress_run.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr int kBlocks = 300;  // about 1.7 s at 44100 Hz

// A player's notes on one MIDI channel (0-based), decided by the seed alone, so that the same
// seed plays the same notes on any instance.
struct Player {
    TestHost& host;
    uint8_t channel;
    Dice dice;
    std::vector<float> left, right;

    void playBlock() {
        std::vector<TestHost::Midi> midi;
        for (int n = 0; n < 2; ++n) {
            const uint8_t key = uint8_t(36 + dice.next(60));
            const int32_t offset = int32_t(dice.next(kBlock));
            if (dice.next(3)) midi.push_back({uint8_t(0x90 | channel), key, 100, offset});
            else midi.push_back({uint8_t(0x80 | channel), key, 0, offset});
        }
        if (dice.next(40) == 0) midi.push_back({uint8_t(0xb0 | channel), 123, 0, int32_t(dice.next(kBlock))});
        std::sort(midi.begin(), midi.end(),
                  [](const TestHost::Midi& a, const TestHost::Midi& b) { return a.offset < b.offset; });
        host.sendMidi(midi);
        const Block out = host.render(kBlock);
        left.insert(left.end(), out.left.begin(), out.left.end());
        right.insert(right.end(), out.right.begin(), out.right.end());
    }
    void play(int blocks) {
        for (int b = 0; b < blocks; ++b) playBlock();
    }
    // Plays `blocks` blocks, and on until the interface thread has made `wanted` edits, so that
    // rendering and editing really overlap however a loaded machine schedules the threads.
    void playWhileEdited(int blocks, const std::atomic<long>& edits, long wanted) {
        for (int b = 0; b < blocks || edits.load() < wanted; ++b) playBlock();
    }

    long notFinite() const {
        long bad = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) ++bad;
        return bad;
    }
    float peak() const {
        float most = 0.0f;
        for (float v : left) most = std::fmax(most, std::fabs(v));
        return most;
    }
};

// The user-interface thread's edits of one instance: drawbars, click, percussion, the effect
// switches and program changes.
void edit(TestHost& host, Dice& dice) {
    switch (dice.next(5)) {
    case 0: host.dispatch(effSetProgram, 0, dice.next(32)); break;
    case 1: host.setParameter(1, float(dice.next(101)) / 100.0f); break;  // Click
    case 2: host.setParameter(5, float(dice.next(101)) / 100.0f); break;  // percussion volume
    case 3: {
        const int32_t switches[] = {21, 34, 43, 48, 56};
        host.setParameter(switches[dice.next(5)], float(dice.next(2)));
        break;
    }
    default: host.setParameter(12 + dice.next(31), float(dice.next(128)) / 127.0f); break;
    }
}

// The library stays loaded for the whole run, as in a host that keeps its plug-ins loaded.
// Unloaded and loaded again between tests, it leaves ThreadSanitizer's symbols for it stale,
// and the suppressions of the races the organ accepts would no longer match.
void* const keptLoaded = dlopen(builtPluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);

std::unique_ptr<TestHost> warmInstance() {
    auto host = std::make_unique<TestHost>(builtPluginPath());
    if (host->loaded()) host->endWarmUp();
    return host;
}

}  // namespace

TEST(TwoInstances, BothPlayOnTheirOwnThreadsWhileTheInterfaceThreadEditsBoth) {
    auto a = warmInstance(), b = warmInstance();
    ASSERT_TRUE(a->loaded() && b->loaded());
    ASSERT_NE(a->effect(), b->effect());
    Player upper{*a, 0, Dice{11}, {}, {}}, lower{*b, 1, Dice{23}, {}, {}};
    std::atomic<int> playing{2};
    constexpr long kEdits = 50;
    std::atomic<long> edits{0};
    std::thread audioA([&] { upper.playWhileEdited(kBlocks, edits, kEdits); playing.fetch_sub(1); });
    std::thread audioB([&] { lower.playWhileEdited(kBlocks, edits, kEdits); playing.fetch_sub(1); });
    Dice dice{5};
    while (playing.load() > 0) {
        edit(*a, dice);
        edit(*b, dice);
        ++edits;
        std::this_thread::yield();
    }
    audioA.join();
    audioB.join();

    EXPECT_GE(edits.load(), kEdits);
    for (const Player* p : {&upper, &lower}) {
        EXPECT_EQ(p->notFinite(), 0);
        EXPECT_GT(p->peak(), 0.02f) << "an instance fell silent";
        EXPECT_LT(p->peak(), 8.0f);
    }
}

// The key-click noise is drawn from generators the whole process shares, so an instance's
// output depends on the other's only through the click: with Click at 0 it must be exactly what
// the same notes give on an instance playing alone, however busy the other one is.
TEST(TwoInstances, WithoutTheClickEachInstanceSoundsAsIfItPlayedAlone) {
    std::vector<float> together;
    {
        auto a = warmInstance(), b = warmInstance();
        ASSERT_TRUE(a->loaded() && b->loaded());
        a->setParameter(1, 0.0f);
        Player quiet{*a, 0, Dice{31}, {}, {}}, busy{*b, 0, Dice{47}, {}, {}};
        std::atomic<bool> done{false};
        std::thread audioA([&] { quiet.play(kBlocks); done = true; });
        std::thread audioB([&] {
            while (!done.load()) busy.playBlock();
        });
        // Only the busy instance is edited, its click included; the quiet one is left alone.
        Dice dice{9};
        while (!done.load()) {
            edit(*b, dice);
            std::this_thread::yield();
        }
        audioA.join();
        audioB.join();
        EXPECT_EQ(busy.notFinite(), 0);
        EXPECT_GT(quiet.peak(), 0.02f);
        together = quiet.left;
        together.insert(together.end(), quiet.right.begin(), quiet.right.end());
    }

    auto solo = warmInstance();
    ASSERT_TRUE(solo->loaded());
    solo->setParameter(1, 0.0f);
    Player alone{*solo, 0, Dice{31}, {}, {}};
    alone.play(kBlocks);
    std::vector<float> apart = alone.left;
    apart.insert(apart.end(), alone.right.begin(), alone.right.end());
    ASSERT_EQ(together.size(), apart.size());
    std::size_t differing = 0, first = together.size();
    for (std::size_t i = 0; i < together.size(); ++i)
        if (together[i] != apart[i]) {
            ++differing;
            first = std::min(first, i);
        }
    EXPECT_EQ(differing, 0u) << "first at sample " << first;
}
