// A circular buffer read at a fractional, settable delay, with or without cubic interpolation.
#pragma once

#include <cstddef>
#include <new>

#include "effects/lanes.h"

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
        const bool clear = usable() && writeIndex + n <= size &&
                           (interpolate ? readIndex >= 1 && readIndex + n + 2 <= size
                                        : readIndex + n <= size);
        if (!clear) {
            for (int i = 0; i < n; ++i) out[i] = process(in[i]);
            return;
        }
        float* w = samples + writeIndex;
        const float* r = samples + readIndex;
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
        writeIndex += n;
        if (writeIndex >= size) writeIndex = 0;
        readIndex += n;
        if (readIndex >= size) readIndex = 0;
    }

    // Two or four interpolating lines stepped together, one line per lane: equals processRun on
    // each, line k writing in[k][i * inStride] and giving out[i][k]. Each lane does exactly the
    // operations of interpolated(), so the results are the same bits.
    static void processRunTogether(DelayLine* const* lines, int count, const float* const* in,
                                   int inStride, float (*out)[4], int n) {
        bool clear = count == 2 || count == 4;
        for (int k = 0; k < count && clear; ++k) {
            const DelayLine& line = *lines[k];
            clear = line.usable() && line.interpolate && line.writeIndex + n <= line.size &&
                    line.readIndex >= 1 && line.readIndex + n + 2 <= line.size;
        }
#if defined(TWX9_LANES)
        if (clear) {
            float* w[4];
            const float* r[4];
            alignas(16) float f[4] = {}, f2[4] = {}, f3[4] = {};
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                w[k] = line.samples + line.writeIndex;
                r[k] = line.samples + line.readIndex - 1;
                f[k] = line.fraction;
                f2[k] = line.fraction2;
                f3[k] = line.fraction3;
            }
            const __m128 vf = _mm_load_ps(f), vf2 = _mm_load_ps(f2), vf3 = _mm_load_ps(f3);
            const __m128 two = _mm_set1_ps(2.0f);
            for (int i = 0; i < n; ++i) {
                __m128 xm1, x0, x1, x2;
                if (count == 4) {
                    for (int k = 0; k < 4; ++k) w[k][i] = in[k][i * inStride];
                    // Four neighbours of each line, turned into one neighbour of every line.
                    const __m128 a = _mm_loadu_ps(r[0] + i), b = _mm_loadu_ps(r[1] + i);
                    const __m128 c = _mm_loadu_ps(r[2] + i), d = _mm_loadu_ps(r[3] + i);
                    const __m128 abLow = _mm_unpacklo_ps(a, b), abHigh = _mm_unpackhi_ps(a, b);
                    const __m128 cdLow = _mm_unpacklo_ps(c, d), cdHigh = _mm_unpackhi_ps(c, d);
                    xm1 = _mm_movelh_ps(abLow, cdLow);
                    x0 = _mm_movehl_ps(cdLow, abLow);
                    x1 = _mm_movelh_ps(abHigh, cdHigh);
                    x2 = _mm_movehl_ps(cdHigh, abHigh);
                } else {
                    w[0][i] = in[0][i * inStride];
                    w[1][i] = in[1][i * inStride];
                    const __m128 a = _mm_loadu_ps(r[0] + i), b = _mm_loadu_ps(r[1] + i);
                    const __m128 low = _mm_unpacklo_ps(a, b), high = _mm_unpackhi_ps(a, b);
                    xm1 = low;
                    x0 = _mm_movehl_ps(low, low);
                    x1 = high;
                    x2 = _mm_movehl_ps(high, high);
                }
                const __m128 square = _mm_mul_ps(
                    _mm_add_ps(_mm_sub_ps(_mm_sub_ps(x1, _mm_mul_ps(two, x0)), x2), _mm_mul_ps(two, xm1)), vf2);
                const __m128 cube = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_sub_ps(x0, x1), x2), xm1), vf3);
                const __m128 slope = _mm_mul_ps(_mm_sub_ps(x1, xm1), vf);
                _mm_storeu_ps(out[i], _mm_add_ps(_mm_add_ps(_mm_add_ps(square, cube), slope), x0));
            }
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                line.writeIndex += n;
                if (line.writeIndex >= line.size) line.writeIndex = 0;
                line.readIndex += n;
            }
            return;
        }
#endif
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < count; ++k) out[i][k] = lines[k]->process(in[k][i * inStride]);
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
