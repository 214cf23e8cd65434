// Sample-rate changes from the user-interface thread, with and without the audio thread
// rendering meanwhile: afterwards the organ must sound as one made at the new rate. Run under
// ThreadSanitizer by scripts/tsan-stress.sh and under AddressSanitizer by scripts/asan-tests.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/stress/stress_run.h"

namespace {

constexpr int32_t kMute = 83;

// What the organ gives at `rate` from a silent start, with every filter whose tuning depends on
// the rate in the path and nothing that depends on an oscillator's phase: the valve in its driven
// voicing and one held note, fed with two tones at the audio input. The vibratos and the rotary
// speaker are off, so the signal is a fixed function of the tuning once the filters have settled;
// only the last quarter is given. Tone is set only when `tone` is given: setting it tunes the
// tone filter anew.
std::vector<float> valveProbe(TestHost& host, float rate, float tone = -1.0f) {
    // Click 0: the key click's noise depends on what was played before. Mix is set after the
    // switch, so that each instance's valve level ends at Mix + 0.05 whatever it was before.
    const std::pair<int, float> registration[] = {{1, 0.0f},  {10, 1.0f}, {21, 0.0f}, {34, 0.0f},
                                                  {43, 1.0f}, {44, 0.5f}, {45, 1.0f}, {47, 1.0f},
                                                  {48, 0.0f}};
    for (const auto& p : registration) host.setParameter(p.first, p.second);
    if (tone >= 0.0f) host.setParameter(46, tone);
    host.suspend();  // every voice silent, every line empty
    host.resume();
    host.setParameter(kMute, 0.0f);  // the warm-up over, as the editor ends it
    host.render(int32_t(rate * 0.1f));  // the vibratos' ramps down run out
    host.noteOn(1, 60);
    const int32_t frames = int32_t(rate * 0.25f);
    std::vector<float> left(frames), right(frames);
    for (int32_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        left[i] = float(0.3 * std::sin(2.0 * M_PI * 300.0 * t));
        right[i] = float(0.2 * std::sin(2.0 * M_PI * 3100.0 * t));
    }
    const Block out = host.render(frames, left.data(), right.data());
    return std::vector<float>(out.left.end() - frames / 4, out.left.end());
}

std::vector<float> freshProbe(float rate, float tone = -1.0f) {
    TestHost::Options options;
    options.sampleRate = rate;
    TestHost fresh(builtPluginPath(), options);
    return valveProbe(fresh, rate, tone);
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// The probe's level, so that a silent probe cannot pass for a match.
float peakOf(const std::vector<float>& v) {
    float peak = 0.0f;
    for (float x : v) peak = std::max(peak, std::fabs(x));
    return peak;
}

// Two instances that agree to this are tuned alike: what is left is rounding in states that
// reached their values by other roads. A tone filter tuned for another rate differs by 0.01.
constexpr float kSameTuning = 1e-4f;

}  // namespace

TEST(RateChange, AnOrganToldANewRateBeforeAnyProgramSoundsAsOneMadeAtThatRate) {
    // The host reports one rate while the organ is made and sets another before anything else.
    const std::pair<float, float> changes[] = {{44100.0f, 96000.0f}, {96000.0f, 44100.0f},
                                               {48000.0f, 22050.0f}};
    for (const auto& [made, set] : changes) {
        SCOPED_TRACE(testing::Message() << made << " Hz, then " << set << " Hz");
        TestHost::Options options;
        options.sampleRate = made;
        TestHost host(builtPluginPath(), options);
        ASSERT_TRUE(host.loaded()) << host.error();
        host.dispatch(effSetSampleRate, 0, 0, nullptr, set);
        const std::vector<float> changed = valveProbe(host, set);
        const std::vector<float> fresh = freshProbe(set);
        EXPECT_GT(peakOf(fresh), 0.05f);
        EXPECT_LT(largestDifference(changed, fresh), kSameTuning);
    }
}

TEST(RateChange, RateChangesWhileTheAudioThreadPlaysLeaveTheOrganTunedToTheLastRate) {
    constexpr float kRates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f};
    constexpr int kRounds = 6;
    const double roundSeconds = stressSeconds() / kRounds;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        TestHost host(builtPluginPath());
        ASSERT_TRUE(host.loaded()) << host.error();
        host.endWarmUp();
        // Every stage runs, so every delay line is read while the rate moves under it.
        for (const auto& [index, value] : {std::pair{21, 1.0f}, {22, 1.0f}, {34, 1.0f}, {35, 1.0f},
                                           {43, 1.0f}, {48, 1.0f}, {56, 1.0f}})
            host.setParameter(index, value);

        std::atomic<bool> stop{false}, finished{false};
        std::atomic<long> changes{0};
        float lastRate = 44100.0f;
        std::thread interface([&] {
            Dice dice{uint32_t(11 + round)};
            while (!stop.load()) {
                if (dice.next(4) == 0) {
                    host.setParameter(46, float(dice.next(11)) / 10.0f);  // Tone
                } else {
                    lastRate = kRates[dice.next(5)];
                    host.dispatch(effSetSampleRate, 0, 0, nullptr, lastRate);
                    changes.fetch_add(1);
                }
                std::this_thread::yield();
            }
            // The last change, to a rate other than the one before, while the audio thread
            // plays mostly the valve: the rate to compare with is known, and the change falls
            // in the middle of the valve's filters being run.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            lastRate = kRates[(std::find(std::begin(kRates), std::end(kRates), lastRate) - std::begin(kRates) +
                               1 + dice.next(4)) % 5];
            host.dispatch(effSetSampleRate, 0, 0, nullptr, lastRate);
            finished = true;
        });

        Dice dice{uint32_t(5 + round)};
        long bad = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(roundSeconds);
        for (int after = 0; after < 4;) {
            if (!stop && std::chrono::steady_clock::now() >= end) {
                // The vibratos and the speaker off and every note stopped.
                for (int index : {21, 34, 48}) host.setParameter(index, 0.0f);
                host.controller(1, 123, 0);
                stop = true;
            }
            if (finished) ++after;
            if (!stop) {
                const uint8_t channel = uint8_t(dice.next(3));
                host.sendMidi({{uint8_t(0x90 | channel), uint8_t(36 + dice.next(60)), 100, int32_t(dice.next(128))},
                               {uint8_t(0x80 | channel), uint8_t(36 + dice.next(60)), 0, int32_t(128 + dice.next(128))}});
            }
            const Block out = host.render(256);
            for (std::size_t i = 0; i < out.left.size(); ++i)
                if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) ++bad;
        }
        interface.join();
        EXPECT_EQ(bad, 0);
        EXPECT_GT(changes.load(), 5);  // the other thread really ran

        // The same Tone in both, which the other thread moved.
        const std::vector<float> stressed = valveProbe(host, lastRate, 0.8f);
        const std::vector<float> fresh = freshProbe(lastRate, 0.8f);
        EXPECT_GT(peakOf(fresh), 0.05f);
        EXPECT_LT(largestDifference(stressed, fresh), kSameTuning) << "at " << lastRate << " Hz";
    }
}
