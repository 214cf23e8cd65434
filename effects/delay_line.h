// A circular buffer read at a fractional, settable delay, with or without cubic interpolation.
#pragma once

#include <cstddef>
#include <new>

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
            // The slope at f = 0 is x1 - xm1, twice the central difference of a Catmull-Rom
            // spline; the instrument has always sounded with this curve.
            y = (x1 - 2.0f * x0 - x2 + 2.0f * xm1) * fraction2 + (x0 - x1 + x2 - xm1) * fraction3 +
                (x1 - xm1) * fraction + x0;
        }
        if (++writeIndex >= size) writeIndex = 0;
        if (++readIndex >= size) readIndex = 0;
        return y;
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
