// A low-frequency oscillator giving 0..1: a triangle, or a sine from a rotating unit phasor.
#pragma once

#include <cmath>

#include "dsp/flush.h"
#include "dsp/organ_math.h"

class Lfo {
public:
    static constexpr int kSine = 0;
    static constexpr int kTriangle = 1;

    // Takes effect at the next setRate.
    void setSampleRate(float rate) { sampleRate = rate; }

    void setRate(float newRate, int newMode) {
        rateValue = newRate;
        mode = newMode;
        increment = mode != kSine ? 2.0f * newRate / sampleRate : 6.2831855f * newRate / sampleRate;
        cosIncrement = cosOf(increment);
        sinIncrement = sinOf(increment);
    }

    float step() {
        if (mode == kTriangle) {
            if (direction == 1)
                value += increment;
            else
                value -= increment;
            // The overshoot is dropped, not reflected.
            if (value >= 1.0f) {
                value = 1.0f;
                direction = -1;
            } else if (value <= 0.0f) {
                value = 0.0f;
                direction = 1;
            }
        } else if (mode == kSine) {
            const float re = phasorRe * cosIncrement - phasorIm * sinIncrement;
            const float im = sinIncrement * phasorRe + phasorIm * cosIncrement;
            // Rounding makes each rotation grow or shrink the phasor by up to about 1e-7, much the
            // same way every time at a given rate, so over hours the vibrato's depth would wander
            // (by more than a third within two hours at 48 kHz). One Newton step towards unit
            // length, g = (3 - |z|^2) / 2, takes out the error of each rotation as it comes: |z|
            // stays within a few parts in 10^7 of 1 for good, at five multiplications and two adds.
            const float g = 1.5f - 0.5f * (re * re + im * im);
            phasorRe = flush(re * g);
            phasorIm = flush(im * g);
            value = flush((phasorIm + 1.0f) * 0.5f);
        }
        return value;
    }

    // Back to the start: the phasor at (1, 0), the triangle at 0 and rising. Rate and mode stay.
    void restart() {
        value = 0.0f;
        direction = 1;
        phasorRe = 1.0f;
        phasorIm = 0.0f;
    }

    // Jumps the triangle to v, keeping its direction; values outside 0..1 are ignored.
    void setPhase(float v) {
        if (v >= 0.0f && v <= 1.0f) value = v;
    }

    float rate() const { return rateValue; }
    float output() const { return value; }

private:
    int mode = kSine;
    float value = 0.0f;
    float sampleRate = 44100.0f;
    float increment = 0.0f;
    int direction = 1;
    float phasorRe = 1.0f, phasorIm = 0.0f;
    float cosIncrement = 1.0f, sinIncrement = 0.0f;
    float rateValue = 0.0f;
};
