// The table read of a held voice, written once for one voice (float) and for several side by
// side in lanes (lanes::Float4, and lanes::Float8 where the file is built for AVX2).
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/lanes.h"

namespace table_read {

using lanes::whereAtLeast;
using lanes::zeroBelow;

// The linear table read between a, the sample at the read position, and b, the next one, at the
// position's fraction f, scaled by the envelope level.
template <class T>
inline T tableSample(T a, T b, T f, T level) {
    return ((b - a) * f + a) * level;
}

// The read position one step on, the table length taken off once when it reaches the end; a
// position that did not reach it has +0 taken off, which leaves it as it is.
template <class T>
inline T steppedPosition(T position, T increment, T length) {
    position = position + increment;
    return position - whereAtLeast(position, length, length);
}

// An output between -1e-8 and 1e-8 becomes exactly 0; NaN stays.
template <class T>
inline T flushedOutput(T output) {
    return zeroBelow(output, 1e-8f);
}

// The read position after a step longer than the table. At an absurdly low sample rate the step
// is infinite and the remainder NaN; the read then starts the table again rather than read
// outside it. Inlined whole, as the files built for AVX2 call it too.
#if defined(__GNUC__)
inline __attribute__((always_inline)) float wrapLongStep(float position, float length) {
#else
inline float wrapLongStep(float position, float length) {
#endif
    const float wrapped = std::fmod(position, length);
    return wrapped >= 0.0f ? wrapped : 0.0f;
}

// Up to N held voices side by side, a lane per voice, as a group hands them over; a lane
// without a voice reads a table of zeros at a standstill and writes where nothing is read.
template <int N>
struct HeldLanes {
    static constexpr int kLanes = N;
    const float* tables[N];
    float* out[N];
    alignas(32) float position[N];
    alignas(32) float increment[N];
    alignas(32) float envelope[N];
    alignas(32) float length[N];
    alignas(32) float gain[N];
    alignas(32) float last[N];  // after the run: each lane's last output, before its gain
};

// True when every lane starts below its table's end and steps less than half the table each
// frame: its position then never reaches the end after the one wrap steppedPosition makes (the
// sum stays below one and a half tables, far from where rounding could carry it to two), so a
// run need not look for longer steps.
template <int N>
inline bool stepsShort(const HeldLanes<N>& voices) {
    for (int k = 0; k < N; ++k) {
        const float half = 0.5f * voices.length[k];
        if (!(voices.position[k] < voices.length[k] && voices.increment[k] < half && voices.increment[k] > -half))
            return false;
    }
    return true;
}

template <class Lanes, bool kShortSteps, int N, class Read, class Write>
inline void runHeldSteps(HeldLanes<N>& voices, int32_t frames, Read& read, Write& write) {
    Lanes position = Lanes::load(voices.position);
    const Lanes increment = Lanes::load(voices.increment), envelope = Lanes::load(voices.envelope);
    const Lanes size = Lanes::load(voices.length), gain = Lanes::load(voices.gain);
    Lanes o = 0.0f;
    for (int32_t n = 0; n < frames; ++n) {
        Lanes a = 0.0f, b = 0.0f;
        read(position, a, b);
        o = tableSample(a, b, position - lanes::truncated(position), envelope);
        position = steppedPosition(position, increment, size);
        if (!kShortSteps && lanes::anyAtLeast(position, size)) {
            // A step longer than the table, as render() handles it.
            alignas(32) float p[N];
            position.store(p);
            for (int k = 0; k < N; ++k)
                if (p[k] >= voices.length[k]) p[k] = wrapLongStep(p[k], voices.length[k]);
            position = Lanes::load(p);
        }
        o = flushedOutput(o);
        write(n, o * gain);
    }
    o.store(voices.last);
    position.store(voices.position);
}

// `frames` samples of every lane of a held group, each lane doing exactly its own voice's
// arithmetic: read(position, a, b) gives each lane's two table points at its read position,
// write(n, samples) takes frame n's samples times their gains. The positions are left where the
// run ends.
template <class Lanes, int N, class Read, class Write>
inline void runHeld(HeldLanes<N>& voices, int32_t frames, Read&& read, Write&& write) {
    if (stepsShort(voices)) {
        runHeldSteps<Lanes, true>(voices, frames, read, write);
    } else {
        runHeldSteps<Lanes, false>(voices, frames, read, write);
    }
}

}  // namespace table_read
