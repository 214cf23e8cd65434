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

// What a player renders, both channels one after the other.
std::vector<float> heard(const Player& p) {
    std::vector<float> all = p.left;
    all.insert(all.end(), p.right.begin(), p.right.end());
    return all;
}

// The same seeded notes on an instance that plays alone, with the click set to `click`.
std::vector<float> playedAlone(uint8_t channel, uint64_t seed, float click) {
    auto solo = warmInstance();
    if (!solo->loaded()) return {};
    solo->setParameter(1, click);
    Player alone{*solo, channel, Dice{seed}, {}, {}};
    alone.play(kBlocks);
    return heard(alone);
}

void expectSameSamples(const std::vector<float>& together, const std::vector<float>& apart) {
    ASSERT_EQ(together.size(), apart.size());
    std::size_t differing = 0, first = together.size();
    float largest = 0.0f;
    for (std::size_t i = 0; i < together.size(); ++i)
        if (together[i] != apart[i]) {
            ++differing;
            first = std::min(first, i);
            largest = std::fmax(largest, std::fabs(together[i] - apart[i]));
        }
    EXPECT_EQ(differing, 0u) << "first at sample " << first << ", largest difference " << largest;
}

enum class Together { InTurn, SecondMadeWhileTheFirstPlays, OnTwoThreads };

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

// Two instances of one load of the library, each playing its own seeded notes with the click
// noise at work, sound each exactly as that instance alone, however they take turns: block by
// block on one thread, the second one made (its voices new) while the first is halfway
// through, or each on its own audio thread at once. "Click" at 0 is the case where only the
// click could differ; 1 and the program's 0.5 are where it sounds.
TEST(TwoInstances, EachSoundsBitForBitAsItDoesAlone) {
    struct Case {
        const char* name;
        Together together;
        float click;
    };
    const Case cases[] = {
        {"in turn, click up", Together::InTurn, 1.0f},
        {"in turn, click as the program has it", Together::InTurn, 0.5f},
        {"second made while the first plays, click up", Together::SecondMadeWhileTheFirstPlays, 1.0f},
        {"on two threads, click up", Together::OnTwoThreads, 1.0f},
        {"on two threads, no click", Together::OnTwoThreads, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = warmInstance();
        ASSERT_TRUE(a->loaded());
        a->setParameter(1, c.click);
        Player first{*a, 0, Dice{31}, {}, {}};
        std::unique_ptr<TestHost> b;
        const auto makeSecond = [&] {
            b = warmInstance();
            b->setParameter(1, c.click);
        };
        std::unique_ptr<Player> second;
        switch (c.together) {
        case Together::InTurn:
            makeSecond();
            second = std::make_unique<Player>(Player{*b, 1, Dice{47}, {}, {}});
            for (int n = 0; n < kBlocks; ++n) {
                first.playBlock();
                second->playBlock();
            }
            break;
        case Together::SecondMadeWhileTheFirstPlays:
            first.play(kBlocks / 2);
            makeSecond();
            second = std::make_unique<Player>(Player{*b, 1, Dice{47}, {}, {}});
            for (int n = 0; n < kBlocks; ++n) {
                if (n < kBlocks - kBlocks / 2) first.playBlock();
                second->playBlock();
            }
            break;
        case Together::OnTwoThreads: {
            makeSecond();
            second = std::make_unique<Player>(Player{*b, 1, Dice{47}, {}, {}});
            std::atomic<int> ready{0};
            // Both start together, so that their blocks really overlap.
            const auto playWhenBothReady = [&](Player& p) {
                ready.fetch_add(1);
                while (ready.load() < 2) std::this_thread::yield();
                p.play(kBlocks);
            };
            std::thread audioA([&] { playWhenBothReady(first); });
            std::thread audioB([&] { playWhenBothReady(*second); });
            audioA.join();
            audioB.join();
            break;
        }
        }
        EXPECT_GT(first.peak(), 0.02f);
        expectSameSamples(heard(first), playedAlone(0, 31, c.click));
        expectSameSamples(heard(*second), playedAlone(1, 47, c.click));
    }
}
