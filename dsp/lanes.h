// Float lanes for the stages that run two channels or several lines side by side.
#pragma once

// Every lane does exactly the IEEE operations of the scalar code it replaces, in the same order,
// so the results are the same bits; the lanes only save instructions. Both targets of the
// instrument are x86-64, where these operations are always there.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TWX9_LANES 1

namespace lanes {

// flush() of every lane: magnitudes from 1e-8 to the largest float are kept, anything else,
// NaN and infinity included, becomes +0. A magnitude's bits are a non-negative int32, so the
// signed comparisons of SSE2 order them right.
inline __m128 flush(__m128 v) {
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(v), _mm_set1_epi32(0x7fffffff));
    const __m128i keep = _mm_and_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x322bcc77 - 1)),
                                       _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x7f800000)));
    return _mm_and_ps(v, _mm_castsi128_ps(keep));
}

// Lane 0 of a and lane 0 of b, as the two low lanes.
inline __m128 pair(float a, float b) { return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); }
inline float first(__m128 v) { return _mm_cvtss_f32(v); }
inline float second(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
// The two low lanes swapped.
inline __m128 swapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 1)); }

}  // namespace lanes
#endif
