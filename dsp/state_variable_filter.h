// A two-pole state-variable filter with simultaneous low-, band- and high-pass outputs.
#pragma once

#include <cmath>

#include "dsp/flush.h"

class StateVariableFilter {
public:
    // Leaves the state alone, so a cutoff can move while the filter runs.
    void set(float cutoffHz, float dampingFactor, float rate) {
        sampleRate = rate;
        cutoff = cutoffHz;
        damping = dampingFactor;
        coefficient = stableCoefficient(2.0f * std::sin(3.1415927f * cutoffHz / rate), damping);
    }

    void setSampleRate(float rate) {
        sampleRate = rate;
        highValue = bandValue = lowValue = 0.0f;
        coefficient = stableCoefficient(2.0f * std::sin(3.1415927f * cutoff / rate), damping);
    }

    // For an owner that computes the tuning on another thread and hands it over between two
    // samples; the stored cutoff and rate are left as they were.
    void setTuning(float newCoefficient, float dampingFactor) {
        coefficient = stableCoefficient(newCoefficient, dampingFactor);
        damping = dampingFactor;
    }

    // Without input the recursion decays only while coefficient < sqrt(damping^2 + 4) - damping
    // (past it a pole leaves the unit circle at -1). A corner near half the sample rate, which
    // the click filter's 5000 Hz and the valve's and speaker's upper corners reach at rates
    // below about 16 kHz, lies beyond that, so such a coefficient is held inside the bound.
    // Just inside it the filter would ring some 500 times louder near half the rate; at 0.9 of
    // it the poles stay well inside (radius at most about 0.9 for these dampings) and the
    // organ sounds at its usual level. Every coefficient below the bound, all of them at
    // 44100 Hz and above, is left exactly as it is.
    static float stableCoefficient(float f, float dampingFactor) {
        const float bound = std::sqrt(dampingFactor * dampingFactor + 4.0f) - dampingFactor;
        return f >= bound ? 0.9f * bound : f;
    }

    float process(float x) {
        const float in = flush(x);
        const float l = flush(lowValue);
        const float b = flush(bandValue);
        highValue = in - l - b * damping;
        bandValue = coefficient * highValue + b;
        lowValue = bandValue * coefficient + l;
        return lowValue;
    }

    // Empties the three states; the tuning stays.
    void clear() { highValue = bandValue = lowValue = 0.0f; }

    float low() const { return lowValue; }
    float band() const { return bandValue; }
    float high() const { return highValue; }
    float currentCoefficient() const { return coefficient; }
    float currentDamping() const { return damping; }
    // For an owner that runs the recursion of a run itself and hands the outputs back.
    void setOutputs(float high, float band, float low) {
        highValue = high;
        bandValue = band;
        lowValue = low;
    }

private:
    float sampleRate = 44100.0f;
    float cutoff = 0.0f;
    float damping = 0.0f;
    float coefficient = 0.0f;
    // The three outputs of the last sample are also the filter's state.
    float highValue = 0.0f, bandValue = 0.0f, lowValue = 0.0f;
};
