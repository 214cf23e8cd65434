// A low-frequency oscillator giving 0..1: a triangle, or a sine from a rotating unit phasor.
#pragma once

#include <cmath>

#include "dsp/flush.h"
#include "dsp/lanes.h"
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
    friend class TriangleLanes;
    int mode = kSine;
    float value = 0.0f;
    float sampleRate = 44100.0f;
    float increment = 0.0f;
    int direction = 1;
    float phasorRe = 1.0f, phasorIm = 0.0f;
    float cosIncrement = 1.0f, sinIncrement = 0.0f;
    float rateValue = 0.0f;
};

// Four oscillators side by side that all run triangles (an Lfo runs a sine until its first
// setRate): each lane steps exactly as Lfo::step steps its triangle.
class TriangleLanes {
public:
    static bool fit(Lfo* const (&lfos)[4]) {
        for (const Lfo* lfo : lfos)
            if (lfo->mode != Lfo::kTriangle) return false;
        return true;
    }
    explicit TriangleLanes(Lfo* const (&lfos)[4]) {
        alignas(16) float values[4], increments[4];
        alignas(16) int32_t rising[4];
        for (int k = 0; k < 4; ++k) {
            values[k] = lfos[k]->value;
            increments[k] = lfos[k]->increment;
            rising[k] = lfos[k]->direction == 1 ? -1 : 0;
        }
        value = _mm_load_ps(values);
        increment = _mm_load_ps(increments);
        up = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(rising)));
    }
    // Steps the lanes that `which` holds and gives every lane's value.
    lanes::Float4 step(lanes::Mask4 which) {
        const __m128 moved = _mm_or_ps(_mm_and_ps(up, _mm_add_ps(value, increment)),
                                       _mm_andnot_ps(up, _mm_sub_ps(value, increment)));
        // The overshoot is dropped, not reflected.
        const __m128 top = _mm_cmpge_ps(moved, _mm_set1_ps(1.0f));
        const __m128 bottom = _mm_andnot_ps(top, _mm_cmple_ps(moved, _mm_setzero_ps()));
        const __m128 turned = _mm_or_ps(_mm_and_ps(top, _mm_set1_ps(1.0f)),
                                        _mm_andnot_ps(_mm_or_ps(top, bottom), moved));
        const __m128 rising = _mm_or_ps(bottom, _mm_andnot_ps(top, up));
        value = _mm_or_ps(_mm_and_ps(which.m, turned), _mm_andnot_ps(which.m, value));
        up = _mm_or_ps(_mm_and_ps(which.m, rising), _mm_andnot_ps(which.m, up));
        return value;
    }
    void store(Lfo* const (&lfos)[4]) const {
        alignas(16) float values[4];
        alignas(16) int32_t rising[4];
        _mm_store_ps(values, value);
        _mm_store_si128(reinterpret_cast<__m128i*>(rising), _mm_castps_si128(up));
        for (int k = 0; k < 4; ++k) {
            lfos[k]->value = values[k];
            lfos[k]->direction = rising[k] ? 1 : -1;
        }
    }

private:
    __m128 value, increment, up;
};
