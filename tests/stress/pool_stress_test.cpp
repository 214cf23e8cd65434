// Two threads on one plug-in, as a host drives it: the audio thread renders with MIDI while the
// user-interface thread toggles Mono, switches programs and moves drawbars. Run under
// ThreadSanitizer by scripts/tsan-stress.sh; in the plain build it still checks the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include "tests/host/test_host.h"
#include "tests/stress/stress_run.h"

TEST(Stress, MonoProgramAndDrawbarChangesWhileTheAudioThreadPlays) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();

    std::atomic<bool> stop{false};
    std::atomic<long> interfaceChanges{0};
    std::thread interface([&] {
        Dice dice{7};
        while (!stop.load()) {
            switch (dice.next(6)) {
            case 0:
                host.setParameter(0, dice.next(2) ? 1.0f : 0.3f * float(dice.next(2)));  // Mono
                break;
            case 1:
                host.dispatch(effSetProgram, 0, dice.next(32));
                break;
            case 2:
                host.setParameter(3, float(dice.next(6)) / 5.0f);  // Shape
                break;
            case 3:
                host.setParameter(5, float(dice.next(100)) / 100.0f);  // percussion volume
                break;
            default:
                host.setParameter(12 + dice.next(31), float(dice.next(128)) / 127.0f);
                break;
            }
            interfaceChanges.fetch_add(1);
            std::this_thread::yield();
        }
    });

    Dice dice{3};
    long frames = 0, bad = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    while (std::chrono::steady_clock::now() < end) {
        std::vector<TestHost::Midi> midi;
        for (int n = 0; n < 4; ++n) {
            const uint8_t channel = uint8_t(dice.next(3));
            const uint8_t key = uint8_t(24 + dice.next(80));
            const int32_t offset = int32_t(dice.next(256));
            switch (dice.next(8)) {
            case 0:
            case 1:
            case 2:
                midi.push_back({uint8_t(0x90 | channel), key, 100, offset});
                break;
            case 3:
            case 4:
                midi.push_back({uint8_t(0x80 | channel), key, 0, offset});
                break;
            case 5:
                midi.push_back({uint8_t(0xb0 | channel), uint8_t(75 + dice.next(9)), uint8_t(dice.next(128)), offset});
                break;
            case 6:
                midi.push_back({uint8_t(0xe0 | channel), 0, uint8_t(dice.next(128)), offset});
                break;
            default:
                if (dice.next(4) == 0) midi.push_back({0xc0, uint8_t(dice.next(32)), 0, offset});
                else midi.push_back({0xb0, 64, uint8_t(dice.next(2) * 127), offset});
                break;
            }
        }
        // In time order, as hosts send them, so that the queue keeps up with the blocks.
        std::sort(midi.begin(), midi.end(),
                  [](const TestHost::Midi& a, const TestHost::Midi& b) { return a.offset < b.offset; });
        host.sendMidi(midi);
        const Block out = host.render(256);
        for (std::size_t i = 0; i < out.left.size(); ++i)
            if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) ++bad;
        frames += 256;
    }
    stop = true;
    interface.join();

    EXPECT_EQ(bad, 0) << "of " << frames << " frames";
    EXPECT_GT(interfaceChanges.load(), 20);  // the other thread really ran
    // Both threads' changes left a playable organ behind. Two threads switching programs at
    // once may have mixed the stored programs' values, so the registration is set in full.
    host.dispatch(effSetProgram, 0, 31);
    const std::pair<int, float> plain[] = {{0, 0.0f},  {7, 1.0f},  {10, 1.0f}, {12, 1.0f}, {21, 0.0f},
                                           {34, 0.0f}, {43, 0.0f}, {48, 0.0f}, {58, 0.0f}};
    for (const auto& p : plain) host.setParameter(p.first, p.second);
    host.render(4096);
    host.noteOn(1, 60);
    const Block out = host.render(4096);
    float largest = 0.0f;
    for (float v : out.left) largest = std::fmax(largest, std::fabs(v));
    EXPECT_GT(largest, 0.1f);
}
