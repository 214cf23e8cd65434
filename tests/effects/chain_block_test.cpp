// The chain's run entry point against its frame-by-frame one: the same bits for every session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "params/parameter_ids.h"
#include "params/parameter_values.h"
#include "effects/signal_chain.h"

namespace {

uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Two chains built alike; one is driven frame by frame, the other in runs.
struct ChainPair {
    ParameterValues params;
    SignalChain byFrame{params};
    SignalChain byRun{params};

    explicit ChainPair(float rate) {
        for (SignalChain* chain : {&byFrame, &byRun}) {
            chain->resetRuntimeState();
            chain->createDelayLines();
            chain->setSampleRate(rate);
        }
    }
    void apply(int index, float value) {
        params.set(index, value);
        byFrame.applyParameter(index, value);
        byRun.applyParameter(index, value);
    }
};

// Switch values at, near and far from their thresholds, and plain values for the rest.
float randomValue(std::mt19937& random, int index) {
    const int pick = static_cast<int>(random() % 8);
    switch (index) {
    case 21: case 34: case 43: case 48:  // exactly 1.0 or not
        return pick < 5 ? 1.0f : (pick == 5 ? 0.99f : 0.0f);
    case 49: case 56:
        return pick < 4 ? 1.0f : 0.0f;
    case 44: case 50:  // 0 switches off the driven voicing and the drum modulation
        return pick < 2 ? 0.0f : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    default:
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
}

void expectSameSession(float rate, uint32_t seed) {
    SCOPED_TRACE(testing::Message() << "rate " << rate << " seed " << seed);
    std::mt19937 random(seed);
    ChainPair pair(rate);
    for (int i = 0; i < kNumParameters; ++i) pair.apply(i, randomValue(random, i));
    pair.apply(10, 0.8f);

    // Counters as the render loop makes them: a warm-up climbing past 10000 that ends at 0,
    // then the cycle 0..10000.
    int32_t counter = 9000;
    bool warmedUp = false;
    std::vector<float> upper, lower, pedal, leftRun, rightRun;
    std::vector<int32_t> counters;
    float phase = 0.0f;
    for (int run = 0; run < 400; ++run) {
        const int frames = 1 + static_cast<int>(random() % (run % 5 == 0 ? 700 : 40));
        upper.resize(frames);
        lower.resize(frames);
        pedal.resize(frames);
        counters.resize(frames);
        leftRun.resize(frames);
        rightRun.resize(frames);
        const bool silent = random() % 6 == 0;
        const float loudness = random() % 4 == 0 ? 3.0f : 0.3f;
        for (int i = 0; i < frames; ++i) {
            ++counter;
            if (!warmedUp && counter > 12000) {
                counter = 0;
                warmedUp = true;
            } else if (warmedUp && counter > 10000) {
                counter = 0;
            }
            counters[i] = counter;
            phase += 0.0371f;
            upper[i] = silent ? 0.0f : loudness * std::sin(phase);
            lower[i] = silent ? 0.0f : loudness * 0.5f * std::sin(2.7f * phase);
            pedal[i] = silent ? 0.0f : loudness * 0.25f * std::sin(0.5f * phase);
        }
        pair.byRun.processBlock(upper.data(), lower.data(), pedal.data(), counters.data(), frames,
                                leftRun.data(), rightRun.data());
        for (int i = 0; i < frames; ++i) {
            const SignalChain::Output out = pair.byFrame.processFrame(upper[i], lower[i], pedal[i], counters[i]);
            ASSERT_EQ(bitsOf(out.left), bitsOf(leftRun[i])) << "run " << run << " frame " << i;
            ASSERT_EQ(bitsOf(out.right), bitsOf(rightRun[i])) << "run " << run << " frame " << i;
        }
        ASSERT_EQ(bitsOf(pair.byFrame.monoSignal()), bitsOf(pair.byRun.monoSignal())) << "run " << run;
        // Changes land between runs, as events do.
        for (int changes = static_cast<int>(random() % 3); changes > 0; --changes) {
            const int index = static_cast<int>(random() % kNumParameters);
            pair.apply(index, randomValue(random, index));
        }
        if (run % 97 == 96) {
            pair.byFrame.suspend();
            pair.byRun.suspend();
        }
        // A rate change moves every line's read position and retunes filters and oscillators.
        if (run % 131 == 130) {
            const float other = run % 2 ? 11025.0f : 2.0f * rate;
            pair.byFrame.setSampleRate(other);
            pair.byRun.setSampleRate(other);
        }
    }
}

// A chain left idle with every effect on (its vibrato lines, its valve and the speaker's filters
// come to rest), woken by notes, by each setting the valve reads and by a rate change, and left
// idle again: runs against frames, bit for bit, resting or not. Returns, for the end of each
// step, whether the valve and the speaker of the runs were resting.
std::vector<std::pair<bool, bool>> restingAfterQuietSpells(bool driven) {
    ChainPair pair(44100.0f);
    for (int i = 0; i < kNumParameters; ++i) pair.apply(i, 0.5f);
    for (int on : {kUpperVibratoOn, kLowerVibratoOn, kValveOn, kSpeakersOn, kComplexOn}) pair.apply(on, 1.0f);
    pair.apply(kDrive, driven ? 0.7f : 0.0f);
    pair.apply(kValveSet, 0.2f);
    // Each step: what changes before it, then how long the organ is quiet or plays.
    struct Step {
        int parameter;  // -1 for none, -2 for a rate change
        float value;
        int frames;
        bool plays;
    };
    const Step steps[] = {
        {-1, 0.0f, 3 * 44100, false}, {-1, 0.0f, 9000, true},   {-1, 0.0f, 2 * 44100, false},
        {kDrive, 0.9f, 44100, false}, {kTone, 0.2f, 44100, false}, {kValveSet, 0.6f, 44100, false},
        {kValveMix, 0.3f, 44100, false}, {-2, 48000.0f, 44100, false}, {-1, 0.0f, 500, true},
        {-1, 0.0f, 44100, false},
    };
    std::vector<std::pair<bool, bool>> rested;
    int32_t counter = 0;
    float phase = 0.0f;
    std::vector<float> upper(256), lower(256), pedal(256), left(256), right(256);
    std::vector<int32_t> counters(256);
    for (const Step& step : steps) {
        if (step.parameter >= 0) pair.apply(step.parameter, step.value);
        if (step.parameter == -2) {
            pair.byFrame.setSampleRate(step.value);
            pair.byRun.setSampleRate(step.value);
        }
        for (int done = 0; done < step.frames; done += 256) {
            const int n = std::min(256, step.frames - done);
            for (int i = 0; i < n; ++i) {
                counter = counter >= 10000 ? 0 : counter + 1;
                counters[i] = counter;
                phase += 0.05f;
                upper[i] = step.plays ? 0.4f * std::sin(phase) : 0.0f;
                lower[i] = 0.0f;
                pedal[i] = step.plays ? 0.2f * std::sin(0.25f * phase) : 0.0f;
            }
            pair.byRun.processBlock(upper.data(), lower.data(), pedal.data(), counters.data(), n,
                                    left.data(), right.data());
            for (int i = 0; i < n; ++i) {
                const SignalChain::Output out = pair.byFrame.processFrame(upper[i], lower[i], pedal[i], counters[i]);
                EXPECT_EQ(bitsOf(out.left), bitsOf(left[i])) << "frame " << done + i;
                EXPECT_EQ(bitsOf(out.right), bitsOf(right[i])) << "frame " << done + i;
                if (bitsOf(out.left) != bitsOf(left[i])) return rested;
            }
        }
        rested.push_back({pair.byRun.valveStage().rests(), pair.byRun.rotaryStage().rests()});
    }
    return rested;
}

}  // namespace

TEST(SignalChainRuns, AnIdleChainRestsAndWakesBitForBit) {
    for (bool driven : {true, false}) {
        SCOPED_TRACE(driven ? "driven" : "clean");
        const std::vector<std::pair<bool, bool>> rested = restingAfterQuietSpells(driven);
        ASSERT_EQ(rested.size(), 10u);
        // Quiet spells end at rest, also after each change of setting; playing wakes both.
        const std::pair<bool, bool> rests{true, true}, plays{false, false};
        EXPECT_EQ(rested, (std::vector<std::pair<bool, bool>>{rests, plays, rests, rests, rests, rests, rests,
                                                              rests, plays, rests}));
    }
}

TEST(SignalChainRuns, RunsSoundBitForBitAsFrameByFrame) {
    uint32_t seed = 1;
    for (float rate : {8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (int session = 0; session < 3; ++session) expectSameSession(rate, seed++);
}
