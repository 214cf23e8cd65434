// A circular buffer read at a fractional, settable delay, with or without cubic interpolation.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // each, line k writing in[k][i * inStride] and giving out[i][k].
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
        if (!clear) {
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < count; ++k) out[i][k] = lines[k]->process(in[k][i * inStride]);
            return;
        }
        float* writeAt[4] = {};
        const float* readAt[4] = {};
        float f[4] = {}, f2[4] = {}, f3[4] = {};
        for (int k = 0; k < count; ++k) {
            writeAt[k] = lines[k]->samples + write[k];
            readAt[k] = lines[k]->samples + read[k];
            f[k] = lines[k]->fraction;
            f2[k] = lines[k]->fraction2;
            f3[k] = lines[k]->fraction3;
        }
        runClear(count, writeAt, readAt, in, inStride, 0, lanes::Float4::load(f), lanes::Float4::load(f2),
                 lanes::Float4::load(f3), out, n);
        for (int k = 0; k < count; ++k) {
            DelayLine& line = *lines[k];
            line.writeIndex = write[k] + n >= line.size ? 0 : write[k] + n;
            line.readIndex = read[k] + n >= line.size ? 0 : read[k] + n;
        }
    }

    // processRunTogether over each stretch of a run, stretch t ending at tick t (the last at the
    // run's end), and between stretch t and t + 1 setDelayMs(ms[k]) on line k for every
    // lane k that newDelays(t, ms) sets in the mask it returns (bit k for lane k). The lines'
    // positions and fractions stay in lanes for the whole run. `quiet` promises lines that hold
    // only +0 and inputs that are all +0: the reads, which could give only zeros, are then left
    // out where they do not wrap (out is not written there) and the lines move on as they would.
    template <class NewDelays>
    static void processStretches(DelayLine* const* lines, int count, const float* const* in,
                                 int inStride, float (*out)[4], const ControlTicks& ticks,
                                 NewDelays&& newDelays, bool quiet = false) {
        using lanes::Float4;
        bool fit = count == 2 || count == 4;
        for (int k = 0; k < count && fit; ++k)
            fit = lines[k]->usable() && lines[k]->interpolate && lines[k]->size > 0;
        if (!fit) {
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
            return;
        }
        float* samplesOf[4];
        int size[4], write[4], read[4];
        float rate[4], length[4], position[4], delay[4], f[4], f2[4], f3[4];
        // Lanes past count repeat line 0; nothing of them is used.
        for (int k = 0; k < 4; ++k) {
            const DelayLine& line = *lines[k < count ? k : 0];
            samplesOf[k] = line.samples;
            size[k] = line.size;
            write[k] = line.writeIndex;
            read[k] = line.readIndex;
            rate[k] = line.sampleRate;
            length[k] = static_cast<float>(line.size);
            position[k] = line.readPosition;
            delay[k] = line.delaySamples;
            f[k] = line.fraction;
            f2[k] = line.fraction2;
            f3[k] = line.fraction3;
        }
        const Float4 vRate = Float4::load(rate), vLength = Float4::load(length);
        Float4 vPosition = Float4::load(position), vDelay = Float4::load(delay);
        Float4 vf = Float4::load(f), vf2 = Float4::load(f2), vf3 = Float4::load(f3);
        const lanes::Int4 vSize = lanes::Int4::load(size);
        lanes::Int4 vWrite = lanes::Int4::load(write), vRead = lanes::Int4::load(read);
        const int used = (1 << count) - 1;
        // Where each lane writes its next frame and reads: the writes move on frame by frame
        // until one reaches its buffer's end, at writeEnd, and the reads jump at every tick, so
        // the pointers are placed anew only then.
        float* writeAt[4] = {};
        const float* readAt[4] = {};
        int writeEnd = 0;
        const auto placeWrites = [&](int frame) {
            vWrite.store(write);
            int room = size[0] - write[0];
            for (int k = 0; k < count; ++k) {
                writeAt[k] = samplesOf[k] + write[k];
                if (size[k] - write[k] < room) room = size[k] - write[k];
            }
            writeEnd = frame + room;
        };
        // Indexes as unsigned, which widen to addresses for nothing: no lane's is negative.
        const auto placeReads = [&] {
            vRead.store(read);
            for (int k = 0; k < count; ++k) readAt[k] = samplesOf[k] + static_cast<uint32_t>(read[k]);
        };
        // The state of the lanes back into the lines.
        const auto handOver = [&] {
            vWrite.store(write);
            vRead.store(read);
            vf.store(f);
            vf2.store(f2);
            vf3.store(f3);
            vPosition.store(position);
            vDelay.store(delay);
            for (int k = 0; k < count; ++k) {
                DelayLine& line = *lines[k];
                line.readIndex = read[k];
                line.writeIndex = write[k];
                line.fraction = f[k];
                line.fraction2 = f2[k];
                line.fraction3 = f3[k];
                line.readPosition = position[k];
                line.delaySamples = delay[k];
            }
        };
        if (!quiet) {
            placeWrites(0);
            placeReads();
        }
        int start = 0;
        for (int t = 0;; ++t) {
            const int end = ticks.frame(t), n = end - start;
            // A read before the buffer's start or past its end, or a write past it, wraps.
            const int readWraps = (lanes::greaterBits(1, vRead) | lanes::greaterBits(vRead + (n + 2), vSize)) & used;
            const bool writeWraps = quiet ? (lanes::greaterBits(vWrite + n, vSize) & used) != 0 : end > writeEnd;
            const bool wraps = readWraps != 0 || writeWraps;
            if (!wraps) {
                if (!quiet) {
                    runClear(count, writeAt, readAt, in, inStride, start, vf, vf2, vf3, out, n);
                    for (int k = 0; k < count; ++k) writeAt[k] += n;
                }
                vWrite = lanes::belowOrZero(vWrite + n, vSize);
                vRead = vRead + n;
                // A write that has reached its buffer's end goes on at its start.
                if (!quiet && end == writeEnd) placeWrites(end);
            } else {
                // A read or write that wraps: the stretch line by line, the positions handed over.
                handOver();
                const float* shifted[4];
                for (int k = 0; k < count; ++k) shifted[k] = in[k] + start * inStride;
                processRunTogether(lines, count, shifted, inStride, out + start, n);
                for (int k = 0; k < count; ++k) {
                    read[k] = lines[k]->readIndex;
                    write[k] = lines[k]->writeIndex;
                }
                vWrite = lanes::Int4::load(write);
                vRead = lanes::Int4::load(read);
                if (!quiet) {
                    placeWrites(end);
                    placeReads();
                }
            }
            if (t == ticks.ticks()) break;
            alignas(16) float ms[4] = {};
            const int setMask = newDelays(t, ms);
            if (setMask != 0) {
                Float4 d, p, nf, nf2, nf3;
                lanes::Int4 index = 0;
                readPointOf(Float4::load(ms), vRate, vLength, lanes::toFloat(vWrite), d, p, index, nf, nf2, nf3);
                if ((setMask & used) == used) {
                    // Lanes past count are never used, so every lane may take the new point.
                    vDelay = d;
                    vPosition = p;
                    vf = nf;
                    vf2 = nf2;
                    vf3 = nf3;
                    vRead = index;
                } else {
                    const lanes::Mask4 set = lanes::lanesOf(setMask);
                    vDelay = lanes::select(set, d, vDelay);
                    vPosition = lanes::select(set, p, vPosition);
                    vf = lanes::select(set, nf, vf);
                    vf2 = lanes::select(set, nf2, vf2);
                    vf3 = lanes::select(set, nf3, vf3);
                    vRead = lanes::select(set, index, vRead);
                }
            }
            // The reads moved on by the stretch or jumped.
            if (!quiet) placeReads();
            start = end;
        }
        handOver();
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
        float d, position, index, f, f2, f3;
        readPointOf(ms, sampleRate, static_cast<float>(size), static_cast<float>(writeIndex), d, position, index,
                    f, f2, f3);
        delaySamples = d;
        // A line without a buffer keeps only the delay it was given.
        if (size <= 0) return;
        readPosition = position;
        readIndex = static_cast<int>(index);
        fraction = f;
        fraction2 = f2;
        fraction3 = f3;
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
    // instrument has always sounded with this curve. T is float for one line, lanes::Float4 for
    // lines side by side.
    template <class T>
    static T cubic(T xm1, T x0, T x1, T x2, T f, T f2, T f3) {
        return (x1 - 2.0f * x0 - x2 + 2.0f * xm1) * f2 + (x0 - x1 + x2 - xm1) * f3 + (x1 - xm1) * f + x0;
    }
    float interpolated(float xm1, float x0, float x1, float x2) const {
        return cubic(xm1, x0, x1, x2, fraction, fraction2, fraction3);
    }

    // Where a delay of ms milliseconds reads, for a line of `length` samples that writes next at
    // `write`: the delay in samples, clamped to the buffer, the read position, its whole index
    // and its fraction with the square and cube. T as for cubic(); the index stays a float.
    template <class T>
    static void readPointOf(T ms, T rate, T length, T write, T& delay, T& position, T& index, T& f,
                            T& f2, T& f3) {
        using lanes::atLeast;
        using lanes::below;
        using lanes::select;
        T d = ms * rate * 0.001f;
        // Written so that a NaN lands on the shortest delay as well.
        d = select(atLeast(d, 0.1f), select(atLeast(d, length), length - 1.0f, d), T(0.1f));
        delay = d;
        T p = write - d;
        p = select(below(p, 0.0f), p + length, p);
        position = p;
        T i = lanes::truncated(p);
        i = select(atLeast(i, length), length - 1.0f, i);
        index = i;
        f = p - i;
        f2 = f * f;
        f3 = f * f * f;
    }

    // The same bits for lines side by side, in fewer steps: the clamps are made with a maximum
    // (which, like the comparisons it stands for, sends a NaN to 0.1), the addition of 0 or
    // length and the subtraction of 0 or 1, and the index comes as an int. Adding or taking 0
    // changes nothing here: the clamped delay is finite and the write position a whole number
    // from 0, so p is never -0, and i is a whole number from +0 to length.
    static void readPointOf(lanes::Float4 ms, lanes::Float4 rate, lanes::Float4 length, lanes::Float4 write,
                            lanes::Float4& delay, lanes::Float4& position, lanes::Int4& index,
                            lanes::Float4& f, lanes::Float4& f2, lanes::Float4& f3) {
        using lanes::Float4;
        Float4 d = ms * rate * 0.001f;
        // d >= 0.1 except NaN and below, which take the shortest delay; one at least as long as
        // the line (never below 0.1) takes the longest.
        d = lanes::select(lanes::atLeast(d, length), length - 1.0f, _mm_max_ps(d.v, _mm_set1_ps(0.1f)));
        delay = d;
        Float4 p = write - d;
        p = p + _mm_and_ps(lanes::below(p, 0.0f).m, length.v);
        position = p;
        const __m128i whole = _mm_cvttps_epi32(p.v);
        const __m128 atEnd = lanes::atLeast(_mm_cvtepi32_ps(whole), length).m;
        const Float4 i = Float4(_mm_cvtepi32_ps(whole)) - Float4(_mm_and_ps(atEnd, _mm_set1_ps(1.0f)));
        index = _mm_add_epi32(whole, _mm_castps_si128(atEnd));
        f = p - i;
        f2 = f * f;
        f3 = f * f * f;
    }

    // n frames of two or four lines whose reads and writes all stay clear of their buffers'
    // ends: line k writes in[k][(first + i) * inStride] at writeAt[k][i] and reads around
    // readAt[k][i], at the fractions of lane k, giving out[first + i][k].
    static void runClear(int count, float* const* writeAt, const float* const* readAt, const float* const* in,
                         int inStride, int first, lanes::Float4 f, lanes::Float4 f2, lanes::Float4 f3,
                         float (*out)[4], int n) {
        using lanes::Float4;
        Float4 xm1, x0, x1, x2;
        // The pointers in locals: the stores could otherwise alias the array of them.
        if (count == 4) {
            float* const w0 = writeAt[0];
            float* const w1 = writeAt[1];
            float* const w2 = writeAt[2];
            float* const w3 = writeAt[3];
            const float* const r0 = readAt[0] - 1;
            const float* const r1 = readAt[1] - 1;
            const float* const r2 = readAt[2] - 1;
            const float* const r3 = readAt[3] - 1;
            const float* const in0 = in[0] + first * inStride;
            const float* const in1 = in[1] + first * inStride;
            const float* const in2 = in[2] + first * inStride;
            const float* const in3 = in[3] + first * inStride;
            float (*const o)[4] = out + first;
            for (int i = 0; i < n; ++i) {
                const int j = i * inStride;
                const float v0 = in0[j], v1 = in1[j], v2 = in2[j], v3 = in3[j];
                w0[i] = v0;
                w1[i] = v1;
                w2[i] = v2;
                w3[i] = v3;
                // Four neighbours of each line from read - 1 on, turned into one neighbour of every line.
                lanes::transpose(Float4::load(r0 + i), Float4::load(r1 + i), Float4::load(r2 + i),
                                 Float4::load(r3 + i), xm1, x0, x1, x2);
                cubic(xm1, x0, x1, x2, f, f2, f3).store(o[i]);
            }
            return;
        }
        float* const w0 = writeAt[0];
        float* const w1 = writeAt[1];
        const float* const r0 = readAt[0] - 1;
        const float* const r1 = readAt[1] - 1;
        const float* const in0 = in[0] + first * inStride;
        const float* const in1 = in[1] + first * inStride;
        float (*const o)[4] = out + first;
        // Two frames at a time, lanes 0 and 1 the lines at frame i, lanes 2 and 3 at frame i + 1,
        // at the same fractions. A delay below two samples reads what the next frame writes, so
        // each frame reads before the next one writes.
        const Float4 pf = lanes::lowPairs(f.v, f.v), pf2 = lanes::lowPairs(f2.v, f2.v), pf3 = lanes::lowPairs(f3.v, f3.v);
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            const int j = i * inStride;
            w0[i] = in0[j];
            w1[i] = in1[j];
            const Float4 a = Float4::load(r0 + i), b = Float4::load(r1 + i);
            w0[i + 1] = in0[j + inStride];
            w1[i + 1] = in1[j + inStride];
            lanes::transpose(a, b, Float4::load(r0 + i + 1), Float4::load(r1 + i + 1), xm1, x0, x1, x2);
            const Float4 y = cubic(xm1, x0, x1, x2, pf, pf2, pf3);
            y.storePairs(o[i], o[i + 1]);
        }
        if (i < n) {
            const int j = i * inStride;
            w0[i] = in0[j];
            w1[i] = in1[j];
            lanes::transpose(Float4::load(r0 + i), Float4::load(r1 + i), xm1, x0, x1, x2);
            cubic(xm1, x0, x1, x2, f, f2, f3).storeTwo(o[i]);
        }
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
