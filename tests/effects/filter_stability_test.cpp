// Every state-variable filter of the organ decays at every rate from 8000 Hz up, and keeps its
// exact coefficient at the usual rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/organ_math.h"
#include "dsp/state_variable_filter.h"

namespace {

struct FilterCase {
    std::string name;
    float cutoffHz, damping;
};

// The fixed filters of valve and speaker, the valve's tone filter over its whole range and the
// voices' click filter over the key range, where its corner climbs to the 5000 Hz cap.
std::vector<FilterCase> everyFilterOfTheOrgan() {
    std::vector<FilterCase> cases = {{"valve input", 190.0f, 1.5f},  {"valve shape", 1100.0f, 1.5f},
                                     {"valve output", 2700.0f, 1.2f}, {"crossover", 400.0f, 1.3f},
                                     {"horn presence", 2500.0f, 0.5f}, {"horn bottom", 200.0f, 0.9f}};
    for (int step = 0; step <= 20; ++step) {
        const float tone = step / 20.0f;
        cases.push_back({"tone " + std::to_string(tone), tone * 3000.0f + 800.0f, 0.7f});
    }
    double frequency = 8.175798915636872;
    for (int key = 0; key < 128; ++key, frequency *= 1.059463094359) {
        const float cutoff = std::min(5000.0f, (static_cast<float>(frequency) + 70.0f) * 16.0f);
        cases.push_back({"click of key " + std::to_string(key), cutoff, 0.1f});
    }
    return cases;
}

struct Response {
    bool finite = true;
    float peak = 0.0f;
    float lastSwing = 0.0f;  // largest distance from the resting value over the last samples
};

// An impulse (step = false) or a unit step, then the filter left to settle.
Response respond(StateVariableFilter filter, bool step) {
    constexpr int kSamples = 40000, kLast = 2000;
    Response r;
    for (int n = 0; n < kSamples; ++n) {
        filter.process(step || n == 0 ? 1.0f : 0.0f);
        const float rest = step ? 1.0f : 0.0f;
        for (float v : {filter.low(), filter.band(), filter.high()})
            if (!std::isfinite(v)) r.finite = false;
        r.peak = std::max({r.peak, std::fabs(filter.low()), std::fabs(filter.band()), std::fabs(filter.high())});
        if (n >= kSamples - kLast)
            r.lastSwing = std::max({r.lastSwing, std::fabs(filter.low() - rest), std::fabs(filter.band()),
                                    std::fabs(filter.high())});
    }
    return r;
}

// The three ways a coefficient reaches a filter.
enum class Tuned { BySet, BySampleRate, ByTuning };

StateVariableFilter tunedFilter(const FilterCase& c, float rate, Tuned way) {
    StateVariableFilter filter;
    switch (way) {
    case Tuned::BySet:
        filter.set(c.cutoffHz, c.damping, rate);
        break;
    case Tuned::BySampleRate:
        filter.set(c.cutoffHz, c.damping, 44100.0f);
        filter.setSampleRate(rate);
        break;
    case Tuned::ByTuning:
        filter.setTuning(2.0f * sinOf(3.1415927f * c.cutoffHz / rate), c.damping);
        break;
    }
    return filter;
}

}  // namespace

TEST(FilterStability, EveryFilterDecaysAtLowRates) {
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f}) {
        for (const FilterCase& c : everyFilterOfTheOrgan()) {
            for (Tuned way : {Tuned::BySet, Tuned::BySampleRate, Tuned::ByTuning}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.name << ", way " << int(way));
                const StateVariableFilter filter = tunedFilter(c, rate, way);
                for (bool step : {false, true}) {
                    const Response r = respond(filter, step);
                    ASSERT_TRUE(r.finite);
                    ASSERT_LT(r.peak, 100.0f);
                    // A step settles to within the rounding noise, which a pole near -1 raises.
                    ASSERT_LT(r.lastSwing, step ? 1e-4f : 1e-6f) << (step ? "step" : "impulse") << " never settles";
                }
            }
        }
    }
}

TEST(FilterStability, CoefficientsAtTheUsualRatesAreExactlyTheFormula) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const FilterCase& c : everyFilterOfTheOrgan()) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.name);
            const float formula = 2.0f * sinOf(3.1415927f * c.cutoffHz / rate);
            for (Tuned way : {Tuned::BySet, Tuned::BySampleRate, Tuned::ByTuning})
                ASSERT_EQ(tunedFilter(c, rate, way).currentCoefficient(), formula) << "way " << int(way);
        }
    }
}

TEST(FilterStability, OnlyACoefficientAtOrPastTheBoundIsHeldInside) {
    // Damping 0.1 puts the bound at sqrt(4.01) - 0.1.
    const float bound = std::sqrt(0.1f * 0.1f + 4.0f) - 0.1f;
    EXPECT_EQ(StateVariableFilter::stableCoefficient(std::nextafter(bound, 0.0f), 0.1f), std::nextafter(bound, 0.0f));
    EXPECT_EQ(StateVariableFilter::stableCoefficient(bound, 0.1f), 0.9f * bound);
    EXPECT_EQ(StateVariableFilter::stableCoefficient(2.0f, 0.1f), 0.9f * bound);
}
