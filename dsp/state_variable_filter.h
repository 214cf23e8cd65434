// A two-pole state-variable filter with simultaneous low-, band- and high-pass outputs.
#pragma once

#include <cmath>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/organ_math.h"

class StateVariableFilter {
public:
    // Leaves the state alone, so a cutoff can move while the filter runs.
    void set(float cutoffHz, float dampingFactor, float rate) {
        sampleRate = rate;
        cutoff = cutoffHz;
        damping = dampingFactor;
        coefficient = stableCoefficient(2.0f * sinOf(3.1415927f * cutoffHz / rate), damping);
    }

    void setSampleRate(float rate) {
        sampleRate = rate;
        highValue = bandValue = lowValue = 0.0f;
        coefficient = stableCoefficient(2.0f * sinOf(3.1415927f * cutoff / rate), damping);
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
        return step(x, highValue, bandValue, lowValue, coefficient, damping);
    }

    // A block of n samples with the state in locals: sample i is in(i), and after it
    // take(i, high, band, low) receives its three outputs.
    template <class Source, class Take>
    void process(int n, Source&& in, Take&& take) {
        processFlushed(n, [&in](int i) { return flush(in(i)); }, take);
    }
    // The same where every in(i) is flushed already: a stage that knows a stretch of inputs
    // before the filter runs flushes them in lanes, in fewer steps than one at a time.
    template <class Source, class Take>
    void processFlushed(int n, Source&& in, Take&& take) {
        float high = highValue, band = bandValue, low = lowValue;
        const float c = coefficient, d = damping;
        for (int i = 0; i < n; ++i) {
            stepFlushed(in(i), high, band, low, c, d);
            take(i, high, band, low);
        }
        highValue = high;
        bandValue = band;
        lowValue = low;
    }
    // The low output of a block.
    void process(const float* in, float* low, int n) {
        process(n, [in](int i) { return in[i]; }, [low](int i, float, float, float l) { low[i] = l; });
    }
    // The low output of a block of flushed inputs, flushed: the flush of one sample's low is
    // the one the next sample starts from, so it is done once.
    void processFlushed(const float* in, float* flushedLow, int n) {
        float high = highValue, band = bandValue, low = lowValue;
        const float c = coefficient, d = damping;
        float l = flush(low);
        for (int i = 0; i < n; ++i) {
            stepFrom(in[i], l, flush(band), high, band, low, c, d);
            l = flush(low);
            flushedLow[i] = l;
        }
        highValue = high;
        bandValue = band;
        lowValue = low;
    }

    // The recursion itself, for one filter in floats or several side by side in lanes: the new
    // high, band and low from the input and the last ones, which are the state.
    template <class Value>
    static Value step(Value x, Value& high, Value& band, Value& low, Value coefficient, Value damping) {
        return stepFlushed(flush(x), high, band, low, coefficient, damping);
    }
    // The recursion on an input that is flushed already: flush() keeps what it kept, so
    // flushing it again would change no bit.
    template <class Value>
    static Value stepFlushed(Value in, Value& high, Value& band, Value& low, Value coefficient, Value damping) {
        const Value l = flush(low);
        const Value b = flush(band);
        return stepFrom(in, l, b, high, band, low, coefficient, damping);
    }
    // The recursion from a flushed input and the last low and band, flushed (l and b).
    template <class Value>
    static Value stepFrom(Value in, Value l, Value b, Value& high, Value& band, Value& low, Value coefficient,
                          Value damping) {
        high = in - l - b * damping;
        band = coefficient * high + b;
        low = band * coefficient + l;
        return low;
    }

    // True when the three states hold the same bits as other's: a stage that finds its filters
    // where one more sample left them knows that the same input will leave them there again.
    bool sameState(const StateVariableFilter& other) const {
        return sameBits(highValue, other.highValue) && sameBits(bandValue, other.bandValue) &&
               sameBits(lowValue, other.lowValue);
    }

    // Empties the three states; the tuning stays.
    void clear() { highValue = bandValue = lowValue = 0.0f; }

    float low() const { return lowValue; }
    float band() const { return bandValue; }
    float high() const { return highValue; }
    float currentCoefficient() const { return coefficient; }

private:
    friend class StateVariableFilterLanes;
    float sampleRate = 44100.0f;
    float cutoff = 0.0f;
    float damping = 0.0f;
    float coefficient = 0.0f;
    // The three outputs of the last sample are also the filter's state.
    float highValue = 0.0f, bandValue = 0.0f, lowValue = 0.0f;
};

// Up to four filters side by side, filter k in lane k, for a stage that feeds them on the same
// frames: the filters' own recursion on lanes, so each lane gives its filter's bits.
class StateVariableFilterLanes {
public:
    StateVariableFilterLanes(const StateVariableFilter* const* filters, int count) {
        alignas(16) float values[5][4] = {};
        for (int k = 0; k < count; ++k) {
            const StateVariableFilter& f = *filters[k];
            values[0][k] = f.coefficient;
            values[1][k] = f.damping;
            values[2][k] = f.highValue;
            values[3][k] = f.bandValue;
            values[4][k] = f.lowValue;
        }
        coefficient.v = _mm_load_ps(values[0]);
        damping.v = _mm_load_ps(values[1]);
        high.v = _mm_load_ps(values[2]);
        band.v = _mm_load_ps(values[3]);
        low.v = _mm_load_ps(values[4]);
    }

    lanes::Float4 process(lanes::Float4 x) { return StateVariableFilter::step(x, high, band, low, coefficient, damping); }
    lanes::Float4 lowOutputs() const { return low; }
    lanes::Float4 highOutputs() const { return high; }
    // Lane 0 back to where it was in `before`, as if it had not taken the last sample.
    void holdFirstLane(const StateVariableFilterLanes& before) {
        high.v = _mm_move_ss(high.v, before.high.v);
        band.v = _mm_move_ss(band.v, before.band.v);
        low.v = _mm_move_ss(low.v, before.low.v);
    }
    // True when every lane's three states hold the same bits as other's.
    bool sameState(const StateVariableFilterLanes& other) const {
        const __m128i same = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(high.v), _mm_castps_si128(other.high.v)),
                          _mm_cmpeq_epi32(_mm_castps_si128(band.v), _mm_castps_si128(other.band.v))),
            _mm_cmpeq_epi32(_mm_castps_si128(low.v), _mm_castps_si128(other.low.v)));
        return _mm_movemask_epi8(same) == 0xffff;
    }

    // The states back into the filters they came from.
    void store(StateVariableFilter* const* filters, int count) const {
        alignas(16) float values[3][4];
        _mm_store_ps(values[0], high.v);
        _mm_store_ps(values[1], band.v);
        _mm_store_ps(values[2], low.v);
        for (int k = 0; k < count; ++k) {
            filters[k]->highValue = values[0][k];
            filters[k]->bandValue = values[1][k];
            filters[k]->lowValue = values[2][k];
        }
    }

private:
    lanes::Float4 coefficient, damping, high, band, low;
};
