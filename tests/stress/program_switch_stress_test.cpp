// Program switches from both threads at once: the host's or the editor's on the user-interface
// thread, a MIDI program change in the render loop on the audio thread, with parameter stores
// on both. Afterwards the working values must be those of the program reported, and every
// program must still hold its own values. Run under ThreadSanitizer by scripts/tsan-stress.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/stress/stress_run.h"

namespace {

constexpr int32_t kPrograms = 32;
constexpr int32_t kParameters = 66;
constexpr int32_t kMasterVolume = 10;  // a MIDI volume message sets it without storing it
constexpr int32_t kProgramSelect = 73;
// Each program is marked in the three spare parameters, which nothing in the test moves.
constexpr int32_t kMarks[] = {63, 64, 65};

float mark(int32_t program, int which) { return float(program * 3 + which + 1) / 128.0f; }

void markEveryProgram(TestHost& host) {
    for (int32_t p = 0; p < kPrograms; ++p) {
        host.dispatch(effSetProgram, 0, p);
        for (int k = 0; k < 3; ++k) host.setParameter(kMarks[k], mark(p, k));
    }
}

std::vector<float> workingValues(TestHost& host) {
    std::vector<float> values(kParameters);
    for (int32_t i = 0; i < kParameters; ++i) values[i] = host.getParameter(i);
    return values;
}

// The working values against the stored values of the program reported, which a switch to it
// applies again; empty when they agree.
std::string workingValuesAgainstStored(TestHost& host) {
    const int32_t program = int32_t(host.dispatch(effGetProgram));
    const std::vector<float> working = workingValues(host);
    host.dispatch(effSetProgram, 0, program);
    const std::vector<float> stored = workingValues(host);
    std::string faults;
    for (int32_t i = 0; i < kParameters; ++i)
        if (i != kMasterVolume && working[i] != stored[i])
            faults += " P" + std::to_string(i) + " " + std::to_string(working[i]) + " stored " +
                      std::to_string(stored[i]) + ";";
    for (int k = 0; k < 3; ++k)
        if (stored[kMarks[k]] != mark(program, k)) faults += " program " + std::to_string(program) + " lost its mark;";
    return faults;
}

}  // namespace

TEST(Stress, TwoProgramSwitchesAtOnceLeaveTheWorkingValuesOfTheProgramReported) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    markEveryProgram(host);

    // Trials: each thread switches once, at the same moment, the audio thread by a MIDI program
    // change at the start of a block, with a MIDI drawbar behind it; then both stop and the
    // result is checked.
    std::atomic<int> trial{0}, switched{0}, chosen{0};
    std::atomic<bool> stop{false};
    std::thread interface([&] {
        Dice dice{17};
        for (int seen = 0;;) {
            while (trial.load() == seen && !stop.load()) std::this_thread::yield();
            if (stop.load()) break;
            seen = trial.load();
            const int32_t program = int32_t(dice.next(kPrograms));
            chosen.store(program);
            switch (dice.next(3)) {
            case 0: host.dispatch(effSetProgram, 0, program); break;
            case 1: host.setParameter(kProgramSelect, float(program)); break;
            default:
                host.dispatch(effSetProgram, 0, program);
                host.setParameter(12 + dice.next(9), float(dice.next(128)) / 127.0f);  // a drawbar
                break;
            }
            switched.store(seen);
        }
    });

    Dice dice{23};
    int torn = 0, lost = 0, trials = 0;
    std::string firstFault;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    while (std::chrono::steady_clock::now() < end) {
        const int t = trial.load() + 1;
        const int32_t midiProgram = int32_t(dice.next(kPrograms));
        host.sendMidi({{0xc0, uint8_t(midiProgram), 0, 0},
                       {0xb0, uint8_t(75 + dice.next(9)), uint8_t(dice.next(128)), 1}});
        trial.store(t);
        host.render(64);
        while (switched.load() != t) std::this_thread::yield();
        host.render(64);  // whatever the audio thread had to leave for later
        // One of the two switches is the last; neither is lost.
        const int32_t program = int32_t(host.dispatch(effGetProgram));
        if (program != midiProgram && program != chosen.load()) ++lost;
        const std::string faults = workingValuesAgainstStored(host);
        if (!faults.empty()) {
            ++torn;
            if (firstFault.empty()) firstFault = faults;
        }
        ++trials;
    }
    stop = true;
    interface.join();

    EXPECT_EQ(torn, 0) << "of " << trials << " trials; the first:" << firstFault;
    EXPECT_EQ(lost, 0) << "of " << trials << " trials";
    EXPECT_GT(trials, 50);
    for (int32_t p = 0; p < kPrograms; ++p) {
        host.dispatch(effSetProgram, 0, p);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(host.getParameter(kMarks[k]), mark(p, k)) << "program " << p;
    }
}

// A host's automation on its audio thread, between blocks, while its interface thread switches
// programs: whatever the audio thread had to hold lands in the program current after it, and
// the last value set is the one that stays.
TEST(Stress, AutomationOnTheAudioThreadWhileTheInterfaceThreadSwitchesProgramsLandsWhole) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    std::atomic<bool> stop{false};
    std::atomic<long> switches{0};
    std::thread interface([&] {
        Dice dice{29};
        while (!stop.load()) {
            host.dispatch(effSetProgram, 0, dice.next(kPrograms));
            switches.fetch_add(1);
            std::this_thread::yield();
        }
    });
    Dice dice{31};
    long blocks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds() / 2);
    while (std::chrono::steady_clock::now() < end || switches.load() < 100) {
        // Every block, as hosts do: a few drawbars and the tone, then the block.
        for (int n = 0; n < 4; ++n) {
            const int32_t index = n < 3 ? int32_t(12 + dice.next(9)) : 46;
            const float value = float(dice.next(128)) / 127.0f;
            host.setParameter(index, value);
        }
        host.render(64);
        ++blocks;
    }
    stop = true;
    interface.join();
    host.setParameter(14, 0.5f);
    host.render(64);
    EXPECT_EQ(host.getParameter(14), 0.5f);
    host.dispatch(effSetProgram, 0, host.dispatch(effGetProgram));
    EXPECT_EQ(host.getParameter(14), 0.5f) << "stored in the current program";
    EXPECT_GT(blocks, 50);
}
