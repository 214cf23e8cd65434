// The CLAP edition on its two threads at once: the audio thread processing MIDI controllers,
// program changes and the host's values, the main thread reading values and texts, saving and
// loading the state and answering the callbacks the audio thread asked for. Run under
// ThreadSanitizer by scripts/tsan-stress.sh; afterwards the organ must still play and report
// a program whose values it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "params/parameter_ids.h"
#include "tests/clap/clap_test_host.h"
#include "tests/stress/stress_run.h"

TEST(ClapStress, MainAndAudioThreadsAtOnceLeaveAConsistentOrgan) {
    ClapTestHost host(builtClapPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    std::vector<uint8_t> saved;
    ASSERT_TRUE(host.saveState(&saved, 1 << 20));

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        Dice dice{5};
        while (!stop.load()) {
            std::vector<ClapEvent> events;
            const uint32_t frame = static_cast<uint32_t>(dice.next(256));
            switch (dice.next(4)) {
            case 0: events.push_back(ClapEvent::midi(0xb0, static_cast<uint8_t>(75 + dice.next(9)), static_cast<uint8_t>(dice.next(128)), frame)); break;
            case 1: events.push_back(ClapEvent::midi(0xc0, static_cast<uint8_t>(dice.next(32)), 0, frame)); break;
            case 2: events.push_back(ClapEvent::paramValue(66, static_cast<double>(dice.next(32)), frame)); break;
            default: events.push_back(ClapEvent::paramValue(static_cast<clap_id>(dice.next(66)), dice.next(1000) / 999.0, frame)); break;
            }
            events.push_back(ClapEvent::note(dice.next(2) == 0, static_cast<int16_t>(dice.next(3)), static_cast<int16_t>(36 + dice.next(60)), 1.0, 300));
            const ClapBlock block = host.process(512, events);
            for (float s : block.left) ASSERT_TRUE(std::isfinite(s));
            host.outputEvents.clear();
            blocks.fetch_add(1);
        }
    });
    Dice dice{9};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    long rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        const clap_id id = static_cast<clap_id>(dice.next(67));
        host.valueText(id, host.paramValue(id));
        if (dice.next(8) == 0) {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(host.saveState(&bytes, 4096));
        }
        if (dice.next(32) == 0) {
            EXPECT_TRUE(host.loadState(saved, 4096));
        }
        host.instance()->on_main_thread(host.instance());
        ++rounds;
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(rounds, 10);
    // Quiet again, the organ reports a program and holds its stored values.
    host.process(512, {ClapEvent::midi(0xb0, 123, 0, 0)});
    host.instance()->on_main_thread(host.instance());
    const double program = host.paramValue(66);
    std::vector<double> working;
    for (clap_id id = 0; id < 66; ++id) working.push_back(host.paramValue(id));
    host.flush({ClapEvent::paramValue(66, program, 0)});
    for (clap_id id = 0; id < 66; ++id)
        if (id != kVolumeMaster) {
            EXPECT_EQ(host.paramValue(id), working[id]) << id;
        }
}
