// A circular buffer read at a fractional, settable delay, with or without cubic interpolation.
#pragma once

#include <cstddef>
#include <new>

#include "dsp/control_ticks.h"
#include "dsp/lanes.h"

// The reads of a short run may meet its own writes, so a vectorised loop would only pay for its
// overlap checks; these loops are kept scalar (which changes no result).
#if defined(__GNUC__) && !defined(__clang__)
#define TWX9_SCALAR_LOOPS __attribute__((optimize("no-tree-vectorize")))
#else
#define TWX9_SCALAR_LOOPS
#endif

class DelayLine {
public:
    // The longest line the organ uses: 100 ms at the reference rate. Longer lines stay silent.
    static constexpr int kMaxSize = 4410;

    // The only allocation of the class. If it fails the line stays empty and processes to 0.
    DelayLine(int size, bool interpolate)
        : samples(size > 0 ? new (std::nothrow) float[static_cast<std::size_t>(size)]() : nullptr),
          size(samples ? size : 0),
          interpolate(interpolate),
          writeIndex(samples ? size / 2 : 0) {}
    ~DelayLine() { delete[] samples; }
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    bool usable() const { return samples != nullptr && size <= kMaxSize; }

    // Writes x, then reads the sample d frames old; the write comes first, so a delay below one
    // sample reaches the sample just written.
    float process(float x) {
        if (!usable()) return 0.0f;
        samples[writeIndex] = x;
        const int r = readIndex;
        float y;
        if (!interpolate) {
            y = samples[r];
        } else {
            const float xm1 = samples[r == 0 ? size - 1 : r - 1];
            const float x0 = samples[r];
            const float x1 = samples[r + 1 >= size ? r + 1 - size : r + 1];
            const float x2 = samples[r + 2 >= size ? r + 2 - size : r + 2];
            y = interpolated(xm1, x0, x1, x2);
        }
        if (++writeIndex >= size) writeIndex = 0;
        if (++readIndex >= size) readIndex = 0;
        return y;
    }

    // n calls of process, in order; in and out may be the same buffer. A run that stays clear
    // of the buffer's end needs no wrap tests, which is the common case by far.
    TWX9_SCALAR_LOOPS void processRun(const float* in, float* out, int n) {
        // Each position read once: the one tested is the one used.
        const int write = writeIndex, read = readIndex;
        const bool clear = usable() && write + n <= size &&
                           (interpolate ? read >= 1 && read + n + 2 <= size : read + n <= size);
        if (!clear) {
            for (int i = 0; i < n; ++i) out[i] = process(in[i]);
            return;
        }
        float* w = samples + write;
        const float* r = samples + read;
        if (interpolate) {
            for (int k = 0; k < n; ++k) {
                w[k] = in[k];
                out[k] = interpolated(r[k - 1], r[k], r[k + 1], r[k + 2]);
            }
        } else {
            for (int k = 0; k < n; ++k) {
                w[k] = in[k];
                out[k] = r[k];
            }
        }
        writeIndex = write + n >= size ? 0 : write + n;
        readIndex = read + n >= size ? 0 : read + n;
    }

    // Two or four interpolating lines stepped together, one line per lane: equals processRun on
    // each, line k writing in[k][i * inStride] and giving out[i][k]. Each lane does exactly the
    // operations of interpolated(), so the results are the same bits.
    static void processRunTogether(DelayLine* const* lines, int count, const float* const* in,
                                   int inStride, float (*out)[4], int n) {
        bool clear = count == 2 || count == 4;
        // Each position read once: the one tested is the one used and moved on.
        int write[4] = {}, read[4] = {};
        for (int k = 0; k < count && clear; ++k) {
            const DelayLine& line = *lines[k];
            write[k] = line.writeIndex;
            read[k] = line.readIndex;
            clear = line.usable() && line.interpolate && write[k] + n <= line.size && read[k] >= 1 &&
                    read[k] + n + 2 <= line.size;
        }
#if defined(TWX9_LANES)
        if (clear) {
            float* w[4];
            const float* r[4];
            alignas(16) float f[4] = {}, f2[4] = {}, f3[4] = {};
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                w[k] = line.samples + write[k];
                r[k] = line.samples + read[k] - 1;
                f[k] = line.fraction;
                f2[k] = line.fraction2;
                f3[k] = line.fraction3;
            }
            const __m128 vf = _mm_load_ps(f), vf2 = _mm_load_ps(f2), vf3 = _mm_load_ps(f3);
            for (int i = 0; i < n; ++i) {
                __m128 xm1, x0, x1, x2;
                if (count == 4) {
                    for (int k = 0; k < 4; ++k) w[k][i] = in[k][i * inStride];
                    neighboursOfFour(r[0] + i, r[1] + i, r[2] + i, r[3] + i, xm1, x0, x1, x2);
                } else {
                    w[0][i] = in[0][i * inStride];
                    w[1][i] = in[1][i * inStride];
                    neighboursOfTwo(r[0] + i, r[1] + i, xm1, x0, x1, x2);
                }
                _mm_storeu_ps(out[i], interpolatedLanes(xm1, x0, x1, x2, vf, vf2, vf3));
            }
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                line.writeIndex = write[k] + n >= line.size ? 0 : write[k] + n;
                line.readIndex = read[k] + n >= line.size ? 0 : read[k] + n;
            }
            return;
        }
#endif
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < count; ++k) out[i][k] = lines[k]->process(in[k][i * inStride]);
    }

    // processRunTogether over each stretch of a run, stretch t ending at tick t (the last at the
    // run's end), and between stretch t and t + 1 setDelayMs(ms[k]) on line k for every
    // lane k that newDelays(t, ms) sets in the mask it returns (bit k for lane k). The lines'
    // positions and fractions stay in lanes for the whole run, and each lane does exactly the
    // arithmetic of setDelayMs, so the results are the same bits.
    template <class NewDelays>
    static void processStretches(DelayLine* const* lines, int count, const float* const* in,
                                 int inStride, float (*out)[4], const ControlTicks& ticks,
                                 NewDelays&& newDelays) {
        bool clear = count == 2 || count == 4;
        for (int k = 0; k < count && clear; ++k) {
            const DelayLine& line = *lines[k];
            clear = line.usable() && line.interpolate && line.size > 0;
        }
#if defined(TWX9_LANES)
        if (clear) {
            alignas(16) float f[4] = {}, f2[4] = {}, f3[4] = {}, rate[4] = {}, sizes[4] = {},
                              lastIndex[4] = {}, position[4] = {}, delay[4] = {};
            alignas(16) int readAt[4] = {}, writeAt[4] = {}, size[4] = {};
            float* samplesOf[4];
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                samplesOf[k] = line.samples;
                f[k] = line.fraction;
                f2[k] = line.fraction2;
                f3[k] = line.fraction3;
                rate[k] = line.sampleRate;
                size[k] = line.size;
                sizes[k] = static_cast<float>(line.size);
                lastIndex[k] = static_cast<float>(line.size - 1);
                position[k] = line.readPosition;
                delay[k] = line.delaySamples;
                readAt[k] = line.readIndex;
                writeAt[k] = line.writeIndex;
            }
            // Lanes past count pass every test: index 1 of a line longer than any run.
            for (int k = count; k < 4; ++k) {
                size[k] = 1 << 30;
                readAt[k] = 1;
            }
            __m128 vf = _mm_load_ps(f), vf2 = _mm_load_ps(f2), vf3 = _mm_load_ps(f3);
            __m128 vPosition = _mm_load_ps(position), vDelay = _mm_load_ps(delay);
            __m128i vRead = _mm_load_si128(reinterpret_cast<const __m128i*>(readAt));
            __m128i vWrite = _mm_load_si128(reinterpret_cast<const __m128i*>(writeAt));
            const __m128i vSize = _mm_load_si128(reinterpret_cast<const __m128i*>(size));
            const __m128i vLast = _mm_sub_epi32(vSize, _mm_set1_epi32(1));
            const __m128 vRate = _mm_load_ps(rate), vSizes = _mm_load_ps(sizes), vLastIndex = _mm_load_ps(lastIndex);
            int start = 0;
            for (int t = 0;; ++t) {
                const int end = ticks.frame(t), n = end - start;
                // Every read and write of the stretch inside the buffer: 1 <= read,
                // read + n + 2 <= size and write + n <= size.
                const __m128i low = _mm_cmpgt_epi32(vRead, _mm_setzero_si128());
                const __m128i high = _mm_cmplt_epi32(_mm_add_epi32(vRead, _mm_set1_epi32(n + 1)), vSize);
                const __m128i written = _mm_cmplt_epi32(_mm_add_epi32(vWrite, _mm_set1_epi32(n - 1)), vSize);
                if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(_mm_and_si128(low, high), written))) == 0xf) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(readAt), vRead);
                    _mm_store_si128(reinterpret_cast<__m128i*>(writeAt), vWrite);
                    // The pointers in locals: the stores could otherwise alias the array of them.
                    const int last = count - 1, third = count == 4 ? 2 : 0, second = count == 4 ? 1 : 0;
                    float* const w0 = samplesOf[0] + writeAt[0];
                    float* const w1 = samplesOf[second] + writeAt[second];
                    float* const w2 = samplesOf[third] + writeAt[third];
                    float* const w3 = samplesOf[last] + writeAt[last];
                    const float* const r0 = samplesOf[0] + readAt[0] - 1;
                    const float* const r1 = samplesOf[second] + readAt[second] - 1;
                    const float* const r2 = samplesOf[third] + readAt[third] - 1;
                    const float* const r3 = samplesOf[last] + readAt[last] - 1;
                    const float* const in0 = in[0] + start * inStride;
                    const float* const in1 = in[second] + start * inStride;
                    const float* const in2 = in[third] + start * inStride;
                    const float* const in3 = in[last] + start * inStride;
                    for (int i = 0; i < n; ++i) {
                        __m128 xm1, x0, x1, x2;
                        const int j = i * inStride;
                        if (count == 4) {
                            const float v0 = in0[j], v1 = in1[j], v2 = in2[j], v3 = in3[j];
                            w0[i] = v0;
                            w1[i] = v1;
                            w2[i] = v2;
                            w3[i] = v3;
                            neighboursOfFour(r0 + i, r1 + i, r2 + i, r3 + i, xm1, x0, x1, x2);
                        } else {
                            const float v0 = in0[j], v1 = in3[j];
                            w0[i] = v0;
                            w3[i] = v1;
                            neighboursOfTwo(r0 + i, r3 + i, xm1, x0, x1, x2);
                        }
                        _mm_storeu_ps(out[start + i], interpolatedLanes(xm1, x0, x1, x2, vf, vf2, vf3));
                    }
                    vRead = _mm_add_epi32(vRead, _mm_set1_epi32(n));
                    vWrite = _mm_add_epi32(vWrite, _mm_set1_epi32(n));
                    vWrite = _mm_andnot_si128(_mm_cmpeq_epi32(vWrite, vSize), vWrite);
                } else {
                    // A read or write that wraps: the stretch line by line, the positions handed over.
                    _mm_store_si128(reinterpret_cast<__m128i*>(readAt), vRead);
                    _mm_store_si128(reinterpret_cast<__m128i*>(writeAt), vWrite);
                    _mm_store_ps(f, vf);
                    _mm_store_ps(f2, vf2);
                    _mm_store_ps(f3, vf3);
                    const float* shifted[4];
                    for (int k = 0; k < count; ++k) {
                        DelayLine& line = *lines[k];
                        line.readIndex = readAt[k];
                        line.writeIndex = writeAt[k];
                        line.fraction = f[k];
                        line.fraction2 = f2[k];
                        line.fraction3 = f3[k];
                        shifted[k] = in[k] + start * inStride;
                    }
                    for (int i = 0; i < n; ++i)
                        for (int k = 0; k < count; ++k)
                            out[start + i][k] = lines[k]->process(shifted[k][i * inStride]);
                    for (int k = 0; k < count; ++k) {
                        readAt[k] = lines[k]->readIndex;
                        writeAt[k] = lines[k]->writeIndex;
                    }
                    vRead = _mm_load_si128(reinterpret_cast<const __m128i*>(readAt));
                    vWrite = _mm_load_si128(reinterpret_cast<const __m128i*>(writeAt));
                }
                if (t == ticks.ticks()) break;
                alignas(16) float ms[4] = {};
                const int setMask = newDelays(t, ms);
                if (setMask != 0) {
                    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
                    const __m128i set = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(setMask), bits), bits);
                    const __m128 setF = _mm_castsi128_ps(set);
                    const auto choose = [](__m128 mask, __m128 yes, __m128 no) {
                        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
                    };
                    __m128 d = _mm_mul_ps(_mm_mul_ps(_mm_load_ps(ms), vRate), _mm_set1_ps(0.001f));
                    const __m128 atLeast = _mm_cmpge_ps(d, _mm_set1_ps(0.1f));  // false for NaN
                    const __m128 tooLong = _mm_and_ps(atLeast, _mm_cmpge_ps(d, vSizes));
                    d = choose(atLeast, d, _mm_set1_ps(0.1f));
                    d = choose(tooLong, vLastIndex, d);
                    vDelay = choose(setF, d, vDelay);
                    __m128 position2 = _mm_sub_ps(_mm_cvtepi32_ps(vWrite), d);
                    position2 = choose(_mm_cmplt_ps(position2, _mm_setzero_ps()), _mm_add_ps(position2, vSizes), position2);
                    __m128i index = _mm_cvttps_epi32(position2);
                    const __m128i past = _mm_cmpgt_epi32(index, vLast);
                    index = _mm_or_si128(_mm_and_si128(past, vLast), _mm_andnot_si128(past, index));
                    const __m128 fraction = _mm_sub_ps(position2, _mm_cvtepi32_ps(index));
                    const __m128 square = _mm_mul_ps(fraction, fraction);
                    vPosition = choose(setF, position2, vPosition);
                    vRead = _mm_or_si128(_mm_and_si128(set, index), _mm_andnot_si128(set, vRead));
                    vf = choose(setF, fraction, vf);
                    vf2 = choose(setF, square, vf2);
                    vf3 = choose(setF, _mm_mul_ps(square, fraction), vf3);
                }
                start = end;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(readAt), vRead);
            _mm_store_si128(reinterpret_cast<__m128i*>(writeAt), vWrite);
            _mm_store_ps(f, vf);
            _mm_store_ps(f2, vf2);
            _mm_store_ps(f3, vf3);
            _mm_store_ps(position, vPosition);
            _mm_store_ps(delay, vDelay);
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                line.readIndex = readAt[k];
                line.writeIndex = writeAt[k];
                line.fraction = f[k];
                line.fraction2 = f2[k];
                line.fraction3 = f3[k];
                line.readPosition = position[k];
                line.delaySamples = delay[k];
            }
            return;
        }
#endif
        int start = 0;
        for (int t = 0;; ++t) {
            const float* shifted[4];
            for (int k = 0; k < count; ++k) shifted[k] = in[k] + start * inStride;
            processRunTogether(lines, count, shifted, inStride, out + start, ticks.frame(t) - start);
            if (t == ticks.ticks()) break;
            float ms[4] = {};
            const int setMask = newDelays(t, ms);
            for (int k = 0; k < count; ++k)
                if (setMask & (1 << k)) lines[k]->setDelayMs(ms[k]);
            start = ticks.frame(t);
        }
    }

    // How many frames a line without interpolation can read before its reads reach a sample
    // that the same frames write: up to this many, readAhead and then writeBehind equal as many
    // calls of process.
    int readAheadFrames() const {
        if (!usable() || interpolate) return 0;
        const int distance = writeIndex - readIndex;
        return distance < 0 ? distance + size : distance;
    }
    // What the next n calls of process will give, read before anything is written.
    void readAhead(float* out, int n) const {
        const int first = n < size - readIndex ? n : size - readIndex;
        for (int i = 0; i < first; ++i) out[i] = samples[readIndex + i];
        for (int i = first; i < n; ++i) out[i] = samples[i - first];
    }
    // The writes of those n calls; both positions move on by n.
    void writeBehind(const float* in, int n) {
        const int first = n < size - writeIndex ? n : size - writeIndex;
        for (int i = 0; i < first; ++i) samples[writeIndex + i] = in[i];
        for (int i = first; i < n; ++i) samples[i - first] = in[i];
        writeIndex += n;
        if (writeIndex >= size) writeIndex -= size;
        readIndex += n;
        if (readIndex >= size) readIndex -= size;
    }

    void setDelayMs(float ms) {
        float d = ms * sampleRate * 0.001f;
        // Written so that a NaN lands on the shortest delay as well.
        if (!(d >= 0.1f)) {
            d = 0.1f;
        } else if (d >= static_cast<float>(size)) {
            d = static_cast<float>(size - 1);
        }
        delaySamples = d;
        if (size <= 0) return;
        readPosition = static_cast<float>(writeIndex) - d;
        if (readPosition < 0.0f) readPosition += static_cast<float>(size);
        readIndex = static_cast<int>(readPosition);
        if (readIndex >= size) readIndex = size - 1;
        fraction = readPosition - static_cast<float>(readIndex);
        fraction2 = fraction * fraction;
        fraction3 = fraction * fraction * fraction;
    }

    // The delay time in milliseconds survives a change of rate.
    void setSampleRate(float rate) {
        const float ms = delaySamples * 1000.0f / sampleRate;
        sampleRate = rate;
        setDelayMs(ms);
    }

    void fill(float v) {
        for (int i = 0; i < size; ++i) samples[i] = v;
    }

    float delayInSamples() const { return delaySamples; }
    int length() const { return size; }

private:
#if defined(TWX9_LANES)
    // Four neighbours of each line (from r - 1 on), turned into one neighbour of every line.
    static void neighboursOfFour(const float* a, const float* b, const float* c, const float* d,
                                 __m128& xm1, __m128& x0, __m128& x1, __m128& x2) {
        const __m128 va = _mm_loadu_ps(a), vb = _mm_loadu_ps(b), vc = _mm_loadu_ps(c), vd = _mm_loadu_ps(d);
        const __m128 abLow = _mm_unpacklo_ps(va, vb), abHigh = _mm_unpackhi_ps(va, vb);
        const __m128 cdLow = _mm_unpacklo_ps(vc, vd), cdHigh = _mm_unpackhi_ps(vc, vd);
        xm1 = _mm_movelh_ps(abLow, cdLow);
        x0 = _mm_movehl_ps(cdLow, abLow);
        x1 = _mm_movelh_ps(abHigh, cdHigh);
        x2 = _mm_movehl_ps(cdHigh, abHigh);
    }
    // The same for two lines, in the two low lanes.
    static void neighboursOfTwo(const float* a, const float* b, __m128& xm1, __m128& x0, __m128& x1,
                                __m128& x2) {
        const __m128 va = _mm_loadu_ps(a), vb = _mm_loadu_ps(b);
        const __m128 low = _mm_unpacklo_ps(va, vb), high = _mm_unpackhi_ps(va, vb);
        xm1 = low;
        x0 = _mm_movehl_ps(low, low);
        x1 = high;
        x2 = _mm_movehl_ps(high, high);
    }
    // interpolated() in every lane, operation for operation.
    static __m128 interpolatedLanes(__m128 xm1, __m128 x0, __m128 x1, __m128 x2, __m128 f, __m128 f2,
                                    __m128 f3) {
        const __m128 two = _mm_set1_ps(2.0f);
        const __m128 square = _mm_mul_ps(
            _mm_add_ps(_mm_sub_ps(_mm_sub_ps(x1, _mm_mul_ps(two, x0)), x2), _mm_mul_ps(two, xm1)), f2);
        const __m128 cube = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_sub_ps(x0, x1), x2), xm1), f3);
        const __m128 slope = _mm_mul_ps(_mm_sub_ps(x1, xm1), f);
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(square, cube), slope), x0);
    }
#endif

    // The slope at f = 0 is x1 - xm1, twice the central difference of a Catmull-Rom spline; the
    // instrument has always sounded with this curve.
    float interpolated(float xm1, float x0, float x1, float x2) const {
        return (x1 - 2.0f * x0 - x2 + 2.0f * xm1) * fraction2 + (x0 - x1 + x2 - xm1) * fraction3 +
               (x1 - xm1) * fraction + x0;
    }

    float* samples;
    int size;
    bool interpolate;
    float delaySamples = 0.0f;
    float sampleRate = 44100.0f;
    int readIndex = 0;
    int writeIndex;
    float readPosition = 0.0f;
    float fraction = 0.0f, fraction2 = 0.0f, fraction3 = 0.0f;
};
