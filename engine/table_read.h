// The table read of a held voice, written once for one voice (float) and for several side by
// side in lanes (lanes::Float4, and lanes::Float8 where the file is built for AVX2).
#pragma once

#include <cmath>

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

}  // namespace table_read
