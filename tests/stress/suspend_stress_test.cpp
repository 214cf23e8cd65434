// A host that suspends and resumes the organ from its interface thread while its audio thread is
// still inside a block: the lines are emptied by the audio thread itself, so nothing races and
// nothing is torn. Run under ThreadSanitizer by scripts/tsan-stress.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/host/test_host.h"
#include "tests/stress/stress_run.h"

TEST(Suspend, SuspendsWhileTheAudioThreadRendersLeaveTheOrganWholeAndSoundingAfterResume) {
    struct Case {
        const char* name;
        bool changeRate;
    };
    const Case cases[] = {{"suspend and resume", false}, {"suspend, a new rate, resume", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(builtPluginPath());
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        // Every stage runs, so every line is read and written while the suspends come.
        for (const auto& [index, value] : {std::pair{21, 1.0f}, {34, 1.0f}, {43, 1.0f}, {48, 1.0f}, {56, 1.0f}})
            host.setParameter(index, value);

        std::atomic<bool> stop{false};
        std::atomic<long> suspends{0};
        std::thread interface([&] {
            Dice dice{7};
            const float rates[] = {44100.0f, 48000.0f, 96000.0f};
            while (!stop.load()) {
                host.dispatch(effMainsChanged, 0, 0);
                if (c.changeRate) host.dispatch(effSetSampleRate, 0, 0, nullptr, rates[dice.next(3)]);
                host.dispatch(effMainsChanged, 0, 1);
                suspends.fetch_add(1);
                std::this_thread::yield();
            }
        });

        Dice dice{3};
        long bad = 0;
        float loudest = 0.0f;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds() / 2);
        while (std::chrono::steady_clock::now() < end || suspends.load() < 100) {
            const uint8_t channel = uint8_t(dice.next(3));
            host.sendMidi({{uint8_t(0x90 | channel), uint8_t(36 + dice.next(60)), 100, int32_t(dice.next(128))},
                           {uint8_t(0x80 | channel), uint8_t(36 + dice.next(60)), 0, int32_t(128 + dice.next(128))}});
            const Block out = host.render(256);
            for (std::size_t i = 0; i < out.left.size(); ++i) {
                if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) ++bad;
                else loudest = std::max({loudest, std::fabs(out.left[i]), std::fabs(out.right[i])});
            }
        }
        stop = true;
        interface.join();
        EXPECT_EQ(bad, 0);
        EXPECT_LT(loudest, 10.0f);
        EXPECT_GE(suspends.load(), 100);

        // Resumed last: a new chord sounds.
        host.controller(1, 123, 0);
        host.render(4096);
        host.sendMidi({{0x90, 60, 100, 0}, {0x90, 67, 100, 0}});
        host.render(4096);
        const Block after = host.render(4096);
        float peak = 0.0f;
        for (float x : after.left) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.02f) << "silent after the last resume";
    }
}
