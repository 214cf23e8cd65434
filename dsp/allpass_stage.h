// A first-order allpass section, (z^-1 - a) / (1 - a z^-1): one phase shifter of the horn.
#pragma once

#include <cmath>

#include "dsp/flush.h"
#include "dsp/lanes.h"

class AllpassStage {
public:
    // A corner of 0 gives a = 1, a corner of 1 gives a = 0.
    void setCorner(float p) {
        corner = p;
        coefficient = coefficientOf(p);
    }
    static float coefficientOf(float corner) { return flush((1.0f - corner) / (1.0f + corner)); }

    // Empties the memory; the corner setting survives.
    void reset() {
        state = 0.0f;
        coefficient = coefficientOf(corner);
    }

    float process(float x) { return step(x, state, coefficient); }

    // The recursion itself, for one stage in floats or several side by side in lanes.
    template <class Value>
    static Value step(Value x, Value& memory, Value a) {
        const Value y = memory - a * x;
        const Value next = y * a + x;
        // A vanishing input passes nothing and leaves the memory as it was.
        const auto passes = audible(x);
        memory = choose(passes, next, memory);
        return onlyIf(passes, y);
    }

    float currentCoefficient() const { return coefficient; }
    float memory() const { return state; }

private:
    friend class AllpassStageLanes;
    // NaN passes, as it does the comparison |x| < 1e-8.
    static bool audible(float x) { return !(std::fabs(x) < kFlushThreshold); }
    static float choose(bool which, float a, float b) { return which ? a : b; }
    static float onlyIf(bool which, float a) { return which ? a : 0.0f; }
    static __m128 audible(lanes::Float4 x) {
        const __m128 magnitude = _mm_and_ps(x.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
        return _mm_cmpnlt_ps(magnitude, _mm_set1_ps(kFlushThreshold));
    }
    static lanes::Float4 choose(__m128 which, lanes::Float4 a, lanes::Float4 b) {
        return {_mm_or_ps(_mm_and_ps(which, a.v), _mm_andnot_ps(which, b.v))};
    }
    static lanes::Float4 onlyIf(__m128 which, lanes::Float4 a) { return {_mm_and_ps(which, a.v)}; }

    float coefficient = 0.0f;
    float state = 0.0f;
    float corner = 0.0f;
};

// Up to four stages side by side, stage k in lane k, for a stage that runs chains of them on
// the same frames: the stages' own recursion on lanes.
class AllpassStageLanes {
public:
    AllpassStageLanes() = default;
    AllpassStageLanes(const AllpassStage* const* stages, int count) {
        takeCoefficients(stages, count);
        alignas(16) float memories[4] = {};
        for (int k = 0; k < count; ++k) memories[k] = stages[k]->state;
        memory.v = _mm_load_ps(memories);
    }

    // After the stages' corners moved.
    void takeCoefficients(const AllpassStage* const* stages, int count) {
        alignas(16) float coefficients[4] = {};
        for (int k = 0; k < count; ++k) coefficients[k] = stages[k]->coefficient;
        coefficient.v = _mm_load_ps(coefficients);
    }

    lanes::Float4 process(lanes::Float4 x) { return AllpassStage::step(x, memory, coefficient); }
    // With coefficients shared by several stages, kept by the caller.
    lanes::Float4 process(lanes::Float4 x, lanes::Float4 coefficients) {
        return AllpassStage::step(x, memory, coefficients);
    }
    // The memories, for a caller that keeps them in locals of its own through a run.
    lanes::Float4 memories() const { return memory; }
    void setMemories(lanes::Float4 memories) { memory = memories; }

    // The memories back into the stages they came from.
    void store(AllpassStage* const* stages, int count) const {
        alignas(16) float memories[4];
        _mm_store_ps(memories, memory.v);
        for (int k = 0; k < count; ++k) stages[k]->state = memories[k];
    }

private:
    lanes::Float4 coefficient{}, memory{};
};
