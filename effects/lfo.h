// A low-frequency oscillator giving 0..1: a triangle, or a sine from a rotating unit phasor.
#pragma once

#include <cmath>

#include "effects/flush.h"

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
        cosIncrement = std::cos(increment);
        sinIncrement = std::sin(increment);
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
            // Never renormalised: the rounding drift over a session is far below hearing.
            const float re = flush(phasorRe * cosIncrement - phasorIm * sinIncrement);
            const float im = flush(sinIncrement * phasorRe + phasorIm * cosIncrement);
            phasorRe = re;
            phasorIm = im;
            value = flush((im + 1.0f) * 0.5f);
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
