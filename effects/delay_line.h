// A circular buffer read at a fractional, settable delay, with or without cubic interpolation.
#pragma once

#include <cstddef>
#include <new>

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
