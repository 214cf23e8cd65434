// Float lanes for the stages that run two channels, several lines or several voices side by side.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/flush.h"

// Every lane does exactly the IEEE operations of the scalar code it replaces, in the same order,
// so the results are the same bits; the lanes only save instructions. Both targets of the
// instrument are x86-64, where these operations are always there. This file spells the lanes'
// arithmetic and the moves between lanes that the runs share; what only one run does (a line's
// read point in integer lanes, the speaker's sums in double) it spells where it is done.
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace lanes {

// flush() of every lane: magnitudes from 1e-8 to the largest float are kept, anything else,
// NaN and infinity included, becomes +0. The one unsigned comparison of flush(), made signed for
// the lanes' compare by moving both sides by 2^31 (folded into the constant taken off the doubled
// bits).
namespace detail {
constexpr int32_t kFlushMoved = static_cast<int32_t>((flush_bits::kSmallestKept << 1) - 0x80000000u);
constexpr int32_t kFlushSpan =
    static_cast<int32_t>(((flush_bits::kLargestKept - flush_bits::kSmallestKept) << 1) - 0x80000000u);
}  // namespace detail
inline __m128 flush(__m128 v) {
    const __m128i bits = _mm_castps_si128(v);
    const __m128i moved = _mm_sub_epi32(_mm_add_epi32(bits, bits), _mm_set1_epi32(detail::kFlushMoved));
    const __m128i gone = _mm_cmpgt_epi32(moved, _mm_set1_epi32(detail::kFlushSpan));
    return _mm_andnot_ps(_mm_castsi128_ps(gone), v);
}

// Lane 0 of a and lane 0 of b, as the two low lanes.
inline __m128 pair(float a, float b) { return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); }
inline float first(__m128 v) { return _mm_cvtss_f32(v); }
inline float second(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))); }
// The two low lanes swapped.
inline __m128 swapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 2, 0, 1)); }

// The layouts of the runs that put two channels, or two frames, side by side.
// The two low lanes of a, then the two low lanes of b.
inline __m128 lowPairs(__m128 a, __m128 b) { return _mm_movelh_ps(a, b); }
// Each pair's two lanes swapped: the other channel's lane beside each.
inline __m128 pairsSwapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
// Lanes 0 and 2 of a, then of b; and lanes 1 and 3.
inline __m128 evenLanes(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
inline __m128 oddLanes(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }

// Four floats with the arithmetic of float, lane by lane, so that one template of a formula
// serves a single value and four side by side. A float used with lanes stands in every lane.
struct Float4 {
    __m128 v;
    Float4() : v(_mm_setzero_ps()) {}
    Float4(__m128 lanes) : v(lanes) {}
    Float4(float value) : v(_mm_set1_ps(value)) {}
    Float4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

    static Float4 load(const float* p) { return _mm_loadu_ps(p); }
    // The two floats at p and p + 1 in lanes 0 and 1, the others 0.
    static Float4 loadTwo(const float* p) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    // The two floats at low in lanes 0 and 1, the two at high in lanes 2 and 3.
    static Float4 loadPairs(const float* low, const float* high) {
        return _mm_loadh_pi(loadTwo(low).v, reinterpret_cast<const __m64*>(high));
    }
    // The floats at a and a + 1 and those at b and b + 1, interleaved: a0 b0 a1 b1.
    static Float4 interleavedTwo(const float* a, const float* b) {
        return _mm_unpacklo_ps(loadTwo(a).v, loadTwo(b).v);
    }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    // Lanes 0 and 1 to p and p + 1.
    void storeTwo(float* p) const { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
    // Lanes 0 and 1 to low, lanes 2 and 3 to high.
    void storePairs(float* low, float* high) const {
        storeTwo(low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(high), v);
    }
    // What interleavedTwo puts together, taken apart: lanes 0 and 2 to a and a + 1, 1 and 3 to b.
    void storeApart(float* a, float* b) const {
        Float4(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 0))).storePairs(a, b);
    }
    template <int k>
    float lane() const {
        if constexpr (k == 0) return _mm_cvtss_f32(v);
        else return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(k, k, k, k)));
    }
};

inline Float4 operator+(Float4 a, Float4 b) { return _mm_add_ps(a.v, b.v); }
inline Float4 operator-(Float4 a, Float4 b) { return _mm_sub_ps(a.v, b.v); }
inline Float4 operator*(Float4 a, Float4 b) { return _mm_mul_ps(a.v, b.v); }
inline Float4 flush(Float4 a) { return flush(a.v); }

// The comparisons give a mask, which picks lanes.
struct Mask4 {
    __m128 m;
};
inline Mask4 atLeast(Float4 a, Float4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline Mask4 below(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Mask4 above(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
// |a| in every lane, as std::fabs: the sign bit cleared.
inline Float4 magnitude(Float4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v); }
// The lanes k whose bit k is set in `bits`.
inline Mask4 lanesOf(int bits) {
    const __m128i bit = _mm_set_epi32(8, 4, 2, 1);
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), bit), bit))};
}
inline bool any(Mask4 mask) { return _mm_movemask_ps(mask.m) != 0; }
inline bool anyAtLeast(Float4 a, Float4 b) { return any(atLeast(a, b)); }
inline Float4 select(Mask4 mask, Float4 yes, Float4 no) {
    return _mm_or_ps(_mm_and_ps(mask.m, yes.v), _mm_andnot_ps(mask.m, no.v));
}
// select(atLeast(a, b), value, 0) in fewer instructions.
inline Float4 whereAtLeast(Float4 a, Float4 b, Float4 value) { return _mm_and_ps(_mm_cmpge_ps(a.v, b.v), value.v); }
// a with every lane of magnitude below `limit` made +0; NaN compares false and stays.
inline Float4 zeroBelow(Float4 a, float limit) {
    const __m128 magnitude = _mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    return _mm_andnot_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(limit)), a.v);
}
// Each lane truncated towards zero, as static_cast<int> does, kept as a float; for values
// inside the int range.
inline Float4 truncated(Float4 a) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(a.v)); }

// The same operations on one float, so that a template of a formula reads the same for both.
inline bool atLeast(float a, float b) { return a >= b; }
inline bool below(float a, float b) { return a < b; }
inline float select(bool mask, float yes, float no) { return mask ? yes : no; }
inline float whereAtLeast(float a, float b, float value) { return a >= b ? value : 0.0f; }
inline float zeroBelow(float a, float limit) { return std::fabs(a) < limit ? 0.0f : a; }
inline float truncated(float a) { return static_cast<float>(static_cast<int32_t>(a)); }

// Each lane truncated towards zero, as static_cast<int>, and stored.
inline void truncated(Float4 a, int32_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}
// The same for lanes known not to be negative, whose indexes then widen to addresses for free.
inline void truncated(Float4 a, uint32_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}

// Four ints side by side, for positions that move in step with float lanes.
struct Int4 {
    __m128i v;
    Int4(__m128i lanes) : v(lanes) {}
    Int4(int32_t value) : v(_mm_set1_epi32(value)) {}
    static Int4 load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    void store(int32_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
inline Int4 operator+(Int4 a, Int4 b) { return _mm_add_epi32(a.v, b.v); }
// Bit k set where lane k of a is greater than lane k of b.
inline int greaterBits(Int4 a, Int4 b) { return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))); }
// Each lane of a that lies below the same lane of limit, the others 0.
inline Int4 belowOrZero(Int4 a, Int4 limit) { return _mm_and_si128(a.v, _mm_cmpgt_epi32(limit.v, a.v)); }
inline Int4 select(Mask4 mask, Int4 yes, Int4 no) {
    const __m128i m = _mm_castps_si128(mask.m);
    return _mm_or_si128(_mm_and_si128(m, yes.v), _mm_andnot_si128(m, no.v));
}
// Each lane truncated towards zero, as static_cast<int>, and each int as static_cast<float>.
inline Int4 truncatedToInt(Float4 a) { return _mm_cvttps_epi32(a.v); }
inline Float4 toFloat(Int4 a) { return _mm_cvtepi32_ps(a.v); }

// Four rows of four floats turned into four columns: column k holds element k of every row.
inline void transpose(Float4 a, Float4 b, Float4 c, Float4 d, Float4& c0, Float4& c1, Float4& c2,
                      Float4& c3) {
    const __m128 abLow = _mm_unpacklo_ps(a.v, b.v), abHigh = _mm_unpackhi_ps(a.v, b.v);
    const __m128 cdLow = _mm_unpacklo_ps(c.v, d.v), cdHigh = _mm_unpackhi_ps(c.v, d.v);
    c0 = _mm_movelh_ps(abLow, cdLow);
    c1 = _mm_movehl_ps(cdLow, abLow);
    c2 = _mm_movelh_ps(abHigh, cdHigh);
    c3 = _mm_movehl_ps(cdHigh, abHigh);
}
// The same for two rows, the columns in lanes 0 and 1.
inline void transpose(Float4 a, Float4 b, Float4& c0, Float4& c1, Float4& c2, Float4& c3) {
    const __m128 low = _mm_unpacklo_ps(a.v, b.v), high = _mm_unpackhi_ps(a.v, b.v);
    c0 = low;
    c1 = _mm_movehl_ps(low, low);
    c2 = high;
    c3 = _mm_movehl_ps(high, high);
}

#ifdef __AVX2__
// Eight floats, for the files built for AVX2 only; each operation is inlined whole, so that no
// copy of it is ever left for the linker to mix up with code built for the processors without.
#define TWX9_LANES_INLINE inline __attribute__((always_inline))
struct Float8 {
    __m256 v;
    TWX9_LANES_INLINE Float8(__m256 lanes) : v(lanes) {}
    TWX9_LANES_INLINE Float8(float value) : v(_mm256_set1_ps(value)) {}
    static TWX9_LANES_INLINE Float8 load(const float* p) { return _mm256_loadu_ps(p); }
    TWX9_LANES_INLINE void store(float* p) const { _mm256_storeu_ps(p, v); }
};
TWX9_LANES_INLINE __m256 flush(__m256 v) {
    const __m256i bits = _mm256_castps_si256(v);
    const __m256i moved = _mm256_sub_epi32(_mm256_add_epi32(bits, bits), _mm256_set1_epi32(detail::kFlushMoved));
    const __m256i gone = _mm256_cmpgt_epi32(moved, _mm256_set1_epi32(detail::kFlushSpan));
    return _mm256_andnot_ps(_mm256_castsi256_ps(gone), v);
}
TWX9_LANES_INLINE Float8 operator+(Float8 a, Float8 b) { return _mm256_add_ps(a.v, b.v); }
TWX9_LANES_INLINE Float8 operator-(Float8 a, Float8 b) { return _mm256_sub_ps(a.v, b.v); }
TWX9_LANES_INLINE Float8 operator*(Float8 a, Float8 b) { return _mm256_mul_ps(a.v, b.v); }
TWX9_LANES_INLINE bool anyAtLeast(Float8 a, Float8 b) {
    return _mm256_movemask_ps(_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)) != 0;
}
TWX9_LANES_INLINE Float8 whereAtLeast(Float8 a, Float8 b, Float8 value) {
    return _mm256_and_ps(_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ), value.v);
}
TWX9_LANES_INLINE Float8 zeroBelow(Float8 a, float limit) {
    const __m256 magnitude = _mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    return _mm256_andnot_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(limit), _CMP_LT_OQ), a.v);
}
TWX9_LANES_INLINE Float8 truncated(Float8 a) { return _mm256_cvtepi32_ps(_mm256_cvttps_epi32(a.v)); }
#endif

}  // namespace lanes
