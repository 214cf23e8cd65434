// The organ's own sine, cosine, arctangent and power, the same bits on every platform it ships on.
#pragma once

// Each platform's libm rounds the last bit of sinf, atanf and powf its own way, and the effects
// turn one such bit into an audible difference between the builds. These functions use nothing
// but + - * /, comparisons and bit manipulation on IEEE doubles, which x86-64 evaluates the same
// everywhere (SSE2, no x87; the build forbids fast-math and contraction), so every compiler gives
// the same bits. Each works in double and rounds once to float: the double result lies within a
// few double ulps of the true value, so the float is the correctly rounded one except when the
// true value falls within about 2^-50 of a rounding boundary, and never more than 1 ulp off.
//
// Every function is written once, as a template over its number type: a double, or two doubles
// in an SSE2 register. The lane forms at the end run the very same expressions on four floats.
//
// Range: sinOf and cosOf reduce their argument exactly for |x| <= 2^23 (8388608); beyond that the
// result is still finite and within -1..1 but no longer the sine of x. NaN and +-inf give NaN.
// atanOf covers every float (+-inf give +-pi/2, NaN stays NaN). powOf covers every pair of floats
// with the special cases of C's pow (pow(x, 0) = pow(1, y) = 1, negative bases only with integer
// exponents, zeros and infinities by their signs).

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TWX9_MATH_LANES 1
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif

// The functions are small enough to inline whole into their callers, where the lane form gains
// most; the compiler's own measure would keep them apart.
#if defined(__GNUC__)
#define TWX9_MATH_INLINE inline __attribute__((always_inline))
#else
#define TWX9_MATH_INLINE inline
#endif

namespace organ_math {

// --- the operations of one double ---------------------------------------------------------------

inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline double fromBits(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

inline bool lt(double a, double b) { return a < b; }
inline bool le(double a, double b) { return a <= b; }
inline bool gt(double a, double b) { return a > b; }
inline bool eq(double a, double b) { return a == b; }
inline bool ne(double a, double b) { return a != b; }
inline bool both(bool a, bool b) { return a && b; }
inline bool either(bool a, bool b) { return a || b; }
inline bool negate(bool a) { return !a; }
inline double select(bool m, double a, double b) { return m ? a : b; }
inline double absOf(double v) { return fromBits(bitsOf(v) & 0x7fffffffffffffffull); }
inline bool signBitSet(double v) { return (bitsOf(v) >> 63) != 0; }
inline double withSignOf(double magnitude, double sign) {
    return fromBits((bitsOf(magnitude) & 0x7fffffffffffffffull) | (bitsOf(sign) & (1ull << 63)));
}
// a < b ? a : b and a > b ? a : b, which is what the processors' minimum and maximum give, NaN
// included.
inline double smallerOf(double a, double b) { return a < b ? a : b; }
inline double largerOf(double a, double b) { return a > b ? a : b; }
// table[j] for shifted = j + 1.5 * 2^52 with j in 0..15: the sum's low bits are j itself. The table
// has 16 entries, so whatever a NaN holds there reads one of them.
inline double lookup(const double* table, double shifted) { return table[bitsOf(shifted) & 15u]; }
// r * 2^k for an integral k in -1022..1023: 2^k is built from its exponent bits. Adding 2^52 puts
// k + 1023 into the low bits of the double, where a shift moves it into the exponent field.
inline double scaleByPowerOfTwo(double r, double k) {
    return r * fromBits(bitsOf(k + (1023.0 + 4503599627370496.0)) << 52);
}
// a = m * 2^e with m in [1, 2), for a positive, finite and normal double.
inline void splitExponent(double a, double& e, double& m) {
    const uint64_t b = bitsOf(a);
    e = fromBits((b >> 52) | 0x4330000000000000ull) - (4503599627370496.0 + 1023.0);
    m = fromBits((b & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
}

// --- the operations of two doubles side by side -------------------------------------------------

#ifdef TWX9_MATH_LANES
struct Double2 {
    __m128d v;
    Double2(double d) : v(_mm_set1_pd(d)) {}
    explicit Double2(__m128d d) : v(d) {}
};
struct Mask2 {
    __m128d m;
};
inline Double2 operator+(Double2 a, Double2 b) { return Double2(_mm_add_pd(a.v, b.v)); }
inline Double2 operator-(Double2 a, Double2 b) { return Double2(_mm_sub_pd(a.v, b.v)); }
inline Double2 operator*(Double2 a, Double2 b) { return Double2(_mm_mul_pd(a.v, b.v)); }
inline Double2 operator/(Double2 a, Double2 b) { return Double2(_mm_div_pd(a.v, b.v)); }
inline Double2 operator-(Double2 a) { return Double2(_mm_xor_pd(a.v, _mm_set1_pd(-0.0))); }

inline Mask2 lt(Double2 a, Double2 b) { return {_mm_cmplt_pd(a.v, b.v)}; }
inline Mask2 le(Double2 a, Double2 b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline Mask2 gt(Double2 a, Double2 b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
inline Mask2 eq(Double2 a, Double2 b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
inline Mask2 ne(Double2 a, Double2 b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
inline Mask2 both(Mask2 a, Mask2 b) { return {_mm_and_pd(a.m, b.m)}; }
inline Mask2 either(Mask2 a, Mask2 b) { return {_mm_or_pd(a.m, b.m)}; }
inline Mask2 negate(Mask2 a) { return {_mm_xor_pd(a.m, _mm_castsi128_pd(_mm_set1_epi32(-1)))}; }
inline Double2 select(Mask2 m, Double2 a, Double2 b) {
    return Double2(_mm_or_pd(_mm_and_pd(m.m, a.v), _mm_andnot_pd(m.m, b.v)));
}
inline Double2 absOf(Double2 v) { return Double2(_mm_andnot_pd(_mm_set1_pd(-0.0), v.v)); }
inline Mask2 signBitSet(Double2 v) {
    const __m128i high = _mm_srai_epi32(_mm_castpd_si128(v.v), 31);
    return {_mm_castsi128_pd(_mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 1, 1)))};
}
inline Double2 withSignOf(Double2 magnitude, Double2 sign) {
    const __m128d s = _mm_set1_pd(-0.0);
    return Double2(_mm_or_pd(_mm_andnot_pd(s, magnitude.v), _mm_and_pd(s, sign.v)));
}
inline Double2 smallerOf(Double2 a, Double2 b) { return Double2(_mm_min_pd(a.v, b.v)); }
inline Double2 largerOf(Double2 a, Double2 b) { return Double2(_mm_max_pd(a.v, b.v)); }
inline Double2 lookup(const double* table, Double2 shifted) {
    const __m128i index = _mm_and_si128(_mm_castpd_si128(shifted.v), _mm_set1_epi64x(15));
    return Double2(_mm_set_pd(table[static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, 2)))],
                              table[static_cast<uint32_t>(_mm_cvtsi128_si32(index))]));
}
inline Double2 scaleByPowerOfTwo(Double2 r, Double2 k) {
    const Double2 biased = k + (1023.0 + 4503599627370496.0);
    return r * Double2(_mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(biased.v), 52)));
}
inline void splitExponent(Double2 a, Double2& e, Double2& m) {
    const __m128i b = _mm_castpd_si128(a.v);
    const __m128i exponent = _mm_or_si128(_mm_srli_epi64(b, 52),
                                          _mm_set1_epi64x(0x4330000000000000ll));
    e = Double2(_mm_castsi128_pd(exponent)) - (4503599627370496.0 + 1023.0);
    m = Double2(_mm_castsi128_pd(_mm_or_si128(_mm_and_si128(b, _mm_set1_epi64x(0x000fffffffffffffll)),
                                              _mm_set1_epi64x(0x3ff0000000000000ll))));
}
#endif

// --- the operations of four doubles side by side, where the processor has AVX2 ------------------

// Only the files built for AVX2 see these; each is inlined whole, so that no copy of it can stand
// in for a function of the same name built for the processors without.
#ifdef __AVX2__
struct Double4 {
    __m256d v;
    TWX9_MATH_INLINE Double4(double d) : v(_mm256_set1_pd(d)) {}
    TWX9_MATH_INLINE explicit Double4(__m256d d) : v(d) {}
};
struct Mask4 {
    __m256d m;
};
TWX9_MATH_INLINE Double4 operator+(Double4 a, Double4 b) { return Double4(_mm256_add_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 operator-(Double4 a, Double4 b) { return Double4(_mm256_sub_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 operator*(Double4 a, Double4 b) { return Double4(_mm256_mul_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 operator/(Double4 a, Double4 b) { return Double4(_mm256_div_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 operator-(Double4 a) { return Double4(_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))); }

TWX9_MATH_INLINE Mask4 lt(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)}; }
TWX9_MATH_INLINE Mask4 le(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
TWX9_MATH_INLINE Mask4 gt(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)}; }
TWX9_MATH_INLINE Mask4 eq(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)}; }
TWX9_MATH_INLINE Mask4 ne(Double4 a, Double4 b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)}; }
TWX9_MATH_INLINE Mask4 both(Mask4 a, Mask4 b) { return {_mm256_and_pd(a.m, b.m)}; }
TWX9_MATH_INLINE Mask4 either(Mask4 a, Mask4 b) { return {_mm256_or_pd(a.m, b.m)}; }
TWX9_MATH_INLINE Mask4 negate(Mask4 a) { return {_mm256_xor_pd(a.m, _mm256_castsi256_pd(_mm256_set1_epi32(-1)))}; }
TWX9_MATH_INLINE Double4 select(Mask4 m, Double4 a, Double4 b) { return Double4(_mm256_blendv_pd(b.v, a.v, m.m)); }
TWX9_MATH_INLINE Double4 absOf(Double4 v) { return Double4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v.v)); }
TWX9_MATH_INLINE Mask4 signBitSet(Double4 v) {
    return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_setzero_si256(), _mm256_castpd_si256(v.v)))};
}
TWX9_MATH_INLINE Double4 withSignOf(Double4 magnitude, Double4 sign) {
    const __m256d s = _mm256_set1_pd(-0.0);
    return Double4(_mm256_or_pd(_mm256_andnot_pd(s, magnitude.v), _mm256_and_pd(s, sign.v)));
}
TWX9_MATH_INLINE Double4 smallerOf(Double4 a, Double4 b) { return Double4(_mm256_min_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 largerOf(Double4 a, Double4 b) { return Double4(_mm256_max_pd(a.v, b.v)); }
TWX9_MATH_INLINE Double4 lookup(const double* table, Double4 shifted) {
    const __m256i index = _mm256_and_si256(_mm256_castpd_si256(shifted.v), _mm256_set1_epi64x(15));
    return Double4(_mm256_i64gather_pd(table, index, 8));
}
TWX9_MATH_INLINE Double4 scaleByPowerOfTwo(Double4 r, Double4 k) {
    const Double4 biased = k + (1023.0 + 4503599627370496.0);
    return r * Double4(_mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(biased.v), 52)));
}
TWX9_MATH_INLINE void splitExponent(Double4 a, Double4& e, Double4& m) {
    const __m256i b = _mm256_castpd_si256(a.v);
    const __m256i exponent = _mm256_or_si256(_mm256_srli_epi64(b, 52),
                                             _mm256_set1_epi64x(0x4330000000000000ll));
    e = Double4(_mm256_castsi256_pd(exponent)) - (4503599627370496.0 + 1023.0);
    m = Double4(_mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(b, _mm256_set1_epi64x(0x000fffffffffffffll)),
                                                    _mm256_set1_epi64x(0x3ff0000000000000ll))));
}
#endif

// --- the functions, written once ----------------------------------------------------------------

namespace detail {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts; the first two have 30 significant bits, so k times either is exact for
// |k| < 2^23, and x - k * part1 is exact too: that is what makes the reduction exact to 2^23.
constexpr double kHalfPi1 = 0x1.921fb54000000p+0;
constexpr double kHalfPi2 = 0x1.10b4611800000p-30;
constexpr double kHalfPi3 = 0x1.313198a2e0370p-61;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
// Just above pi/4: every reduced argument in range lies within it.
constexpr double kReducedBound = 0.7854;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// The nearest integer, ties to even, for |v| < 2^51 (the sum rounds away the fraction).
template <class V>
TWX9_MATH_INLINE V roundToInteger(V v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return (v + kShift) - kShift;
}

// Within the reduced ranges below, each series is cut where its next term is below 2^-56 of the
// result: plain Taylor coefficients, exact to the last bit of a double, need no fitted constants.
template <class V>
TWX9_MATH_INLINE V sineSeries(V r) {
    const V z = r * r;
    const V p = -1.0 / 6.0 +
                z * (1.0 / 120.0 +
                z * (-1.0 / 5040.0 +
                z * (1.0 / 362880.0 +
                z * (-1.0 / 39916800.0 +
                z * (1.0 / 6227020800.0 +
                z * (-1.0 / 1307674368000.0 +
                z * (1.0 / 355687428096000.0)))))));
    return r + (r * z) * p;
}

template <class V>
TWX9_MATH_INLINE V cosineSeries(V r) {
    const V z = r * r;
    const V p = -0.5 +
                z * (1.0 / 24.0 +
                z * (-1.0 / 720.0 +
                z * (1.0 / 40320.0 +
                z * (-1.0 / 3628800.0 +
                z * (1.0 / 479001600.0 +
                z * (-1.0 / 87178291200.0 +
                z * (1.0 / 20922789888000.0)))))));
    return 1.0 + z * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (just above it where k is rounded); gives r.
template <class V>
TWX9_MATH_INLINE V reduced(V x, V& k) {
    k = roundToInteger(x * kTwoOverPi);
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// x = k * pi/2 + r with |r| <= pi/4; quadrant = k mod 4.
template <class V>
TWX9_MATH_INLINE void reduceToQuadrant(V x, V& r, V& quadrant) {
    V k = 0.0;
    r = reduced(x, k);
    // Out of range the reduction is meaningless; the bound keeps the series, and so the result,
    // bounded. A NaN passes both comparisons unchanged.
    r = select(gt(r, kReducedBound), V(kReducedBound), r);
    r = select(lt(r, -kReducedBound), V(-kReducedBound), r);
    const V quarter = k * 0.25;
    const V whole = roundToInteger(quarter);
    const V floorQuarter = whole - select(gt(whole, quarter), V(1.0), V(0.0));
    quadrant = k - floorQuarter * 4.0;
}

template <class V>
TWX9_MATH_INLINE V sine(V x) {
    V r = 0.0, q = 0.0;
    reduceToQuadrant(x, r, q);
    const V s = sineSeries(r), c = cosineSeries(r);
    const V y = select(eq(q, 0.0), s, select(eq(q, 1.0), c, select(eq(q, 2.0), -s, -c)));
    // The series turns -0 into +0; the sine of a zero is that zero.
    return select(eq(x, 0.0), x, y);
}

template <class V>
TWX9_MATH_INLINE V cosine(V x) {
    V r = 0.0, q = 0.0;
    reduceToQuadrant(x, r, q);
    const V s = sineSeries(r), c = cosineSeries(r);
    return select(eq(q, 0.0), c, select(eq(q, 1.0), -s, select(eq(q, 2.0), -c, s)));
}

// cosine(x) for 0 <= x <= kFirstQuadrantsEnd, where the quadrant is 0 or 1 and the reduced
// argument needs no bound: the same operations with what cannot happen there left out.
constexpr double kFirstQuadrantsEnd = 2.25;
template <class V>
TWX9_MATH_INLINE V cosineInFirstQuadrants(V x) {
    V k = 0.0;
    const V r = reduced(x, k);
    return select(eq(k, 0.0), cosineSeries(r), -sineSeries(r));
}

// arctan t = arctan c + arctan((t - c) / (1 + t c)) with c the nearest eighth, and for t > 1
// arctan t = pi/2 - arctan(1/t), the same done on 1/t without forming it: either way the series
// sees |u| <= 1/16 after one division. Both ways are one: with below = min(1, t) and
// above = max(1, t), c is the eighth nearest below / above, and u = (below - c above) /
// (above + c below).
// For t > 1 the one division gives the eighth nearest 1/t without rounding across a tie: for a
// float t, 8/t lies at least 2^-28 from every j + 1/2 but 8 / 1/2, far beyond a double's error.
constexpr double kShiftToInteger = 6755399441055744.0;  // 1.5 * 2^52, as in roundToInteger
// arctan(j / 8) for j = 0..8, the rest zeros: a four-bit index reads the table.
constexpr double kAtanOfEighths[16] = {
    0.0,
    0x1.fd5ba9aac2f6ep-4,
    0x1.f5b75f92c80ddp-3,
    0x1.6f61941e4def1p-2,
    0x1.dac670561bb4fp-2,
    0x1.1e00babdefeb4p-1,
    0x1.4978fa3269ee1p-1,
    0x1.700a7c5784634p-1,
    0x1.921fb54442d18p-1,
};
// An infinite t would meet c = 0 in c above; the largest float in its place gives the same
// result, as pi/2 - 1/FLT_MAX rounds to pi/2.
constexpr double kLargestFloat = 0x1.fffffep+127;

// arctan t from below and above; a NaN t, in both, comes out the same NaN.
template <class V>
TWX9_MATH_INLINE V arctangentOfMagnitude(V below, V above) {
    const V shifted = (below / above) * 8.0 + kShiftToInteger;
    const V c = (shifted - kShiftToInteger) * 0.125;
    const V u = (below - c * above) / (above + c * below);
    const V z = u * u;
    const V p = -1.0 / 3.0 +
                z * (1.0 / 5.0 +
                z * (-1.0 / 7.0 +
                z * (1.0 / 9.0 +
                z * (-1.0 / 11.0 +
                z * (1.0 / 13.0 +
                z * (-1.0 / 15.0))))));
    const V angle = lookup(kAtanOfEighths, shifted) + (u + (u * z) * p);
    return select(gt(above, 1.0), kHalfPi - angle, angle);
}

template <class V>
TWX9_MATH_INLINE V arctangent(V x) {
    const V t = smallerOf(V(kLargestFloat), absOf(x));
    return withSignOf(arctangentOfMagnitude(smallerOf(V(1.0), t), largerOf(V(1.0), t)), x);
}

// log2 a for a positive, finite double: a = m * 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172. A power of two gives e exactly.
template <class V>
TWX9_MATH_INLINE V binaryLogarithm(V a) {
    V e = 0.0, m = 1.0;
    splitExponent(a, e, m);
    const auto high = gt(m, kSqrt2);
    m = select(high, m * 0.5, m);
    e = select(high, e + 1.0, e);
    const V s = (m - 1.0) / (m + 1.0);
    const V z = s * s;
    const V p = 1.0 / 3.0 +
                z * (1.0 / 5.0 +
                z * (1.0 / 7.0 +
                z * (1.0 / 9.0 +
                z * (1.0 / 11.0 +
                z * (1.0 / 13.0 +
                z * (1.0 / 15.0 +
                z * (1.0 / 17.0 +
                z * (1.0 / 19.0 +
                z * (1.0 / 21.0)))))))));
    return e + (2.0 * s + (2.0 * s * z) * p) * kInvLn2;
}

// 2^y = 2^k e^(f ln 2) with k the nearest integer and |f| <= 1/2, so an integral y gives its power
// of two exactly. y is held to +-1000 first: far beyond the float range both ways, so the float
// result is still 0 or infinite there, and 2^k stays a normal double.
template <class V>
TWX9_MATH_INLINE V binaryExponential(V y) {
    y = select(gt(y, 1000.0), V(1000.0), y);
    y = select(lt(y, -1000.0), V(-1000.0), y);
    const V k = roundToInteger(y);
    const V r = (y - k) * kLn2;
    const V p = 1.0 +
                r * (1.0 +
                r * (1.0 / 2.0 +
                r * (1.0 / 6.0 +
                r * (1.0 / 24.0 +
                r * (1.0 / 120.0 +
                r * (1.0 / 720.0 +
                r * (1.0 / 5040.0 +
                r * (1.0 / 40320.0 +
                r * (1.0 / 362880.0 +
                r * (1.0 / 3628800.0 +
                r * (1.0 / 39916800.0 +
                r * (1.0 / 479001600.0 +
                r * (1.0 / 6227020800.0)))))))))))));
    return scaleByPowerOfTwo(p, k);
}

template <class V>
TWX9_MATH_INLINE V power(V base, V exponent) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const V a = absOf(base);
    const auto integral = eq(roundToInteger(exponent), exponent);
    const V half = exponent * 0.5;
    const auto odd = both(integral, ne(roundToInteger(half), half));
    const auto positive = gt(exponent, 0.0);
    V result = binaryExponential(exponent * binaryLogarithm(a));
    // A zero or infinite base gives 0 or infinity by the exponent's sign alone.
    result = select(eq(a, 0.0), select(positive, V(0.0), V(kInf)), result);
    result = select(eq(a, kInf), select(positive, V(kInf), V(0.0)), result);
    result = select(both(signBitSet(base), odd), -result, result);
    const auto finiteNegative = both(lt(base, 0.0), gt(base, -kInf));
    result = select(both(finiteNegative, negate(integral)), V(kNaN), result);
    result = select(either(ne(base, base), ne(exponent, exponent)), V(kNaN), result);
    // 1 to any power, and anything to the power 0, is 1, NaN included; so is -1 to +-infinity.
    const auto one = either(eq(exponent, 0.0), eq(base, 1.0));
    return select(either(one, both(eq(a, 1.0), eq(absOf(exponent), kInf))), V(1.0), result);
}

}  // namespace detail

}  // namespace organ_math

// --- what the organ calls -----------------------------------------------------------------------

inline float sinOf(float x) { return static_cast<float>(organ_math::detail::sine(static_cast<double>(x))); }
inline float cosOf(float x) { return static_cast<float>(organ_math::detail::cosine(static_cast<double>(x))); }
inline float atanOf(float x) {
    return static_cast<float>(organ_math::detail::arctangent(static_cast<double>(x)));
}
inline float powOf(float base, float exponent) {
    return static_cast<float>(
        organ_math::detail::power(static_cast<double>(base), static_cast<double>(exponent)));
}

#ifdef TWX9_MATH_LANES
// Four floats at once, bit for bit what the scalar functions give for each of them: the floats are
// widened exactly, run two by two through the same expressions, and rounded once as a cast does.
namespace lanes {

namespace detail {
template <class F>
inline __m128 byPairs(__m128 x, F f) {
    const organ_math::Double2 low(_mm_cvtps_pd(x));
    const organ_math::Double2 high(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
    return _mm_movelh_ps(_mm_cvtpd_ps(f(low).v), _mm_cvtpd_ps(f(high).v));
}
}  // namespace detail

inline __m128 sinOf(__m128 x) {
    return detail::byPairs(x, [](organ_math::Double2 v) { return organ_math::detail::sine(v); });
}
inline __m128 cosOf(__m128 x) {
    return detail::byPairs(x, [](organ_math::Double2 v) { return organ_math::detail::cosine(v); });
}
// The arctangent's below and above of organ_math::detail, taken on the floats before they are
// widened: the same minimum and maximum of the same values, four or eight at a time. The sign goes
// back on after the rounding, which keeps it.
inline __m128 atanOf(__m128 x) {
    const __m128 sign = _mm_and_ps(_mm_set1_ps(-0.0f), x);
    const __m128 t = _mm_min_ps(_mm_set1_ps(static_cast<float>(organ_math::detail::kLargestFloat)), _mm_xor_ps(x, sign));
    const __m128 below = _mm_min_ps(_mm_set1_ps(1.0f), t), above = _mm_max_ps(_mm_set1_ps(1.0f), t);
    const organ_math::Double2 belowLow(_mm_cvtps_pd(below)), aboveLow(_mm_cvtps_pd(above));
    const organ_math::Double2 belowHigh(_mm_cvtps_pd(_mm_movehl_ps(below, below)));
    const organ_math::Double2 aboveHigh(_mm_cvtps_pd(_mm_movehl_ps(above, above)));
    using organ_math::detail::arctangentOfMagnitude;
    return _mm_or_ps(_mm_movelh_ps(_mm_cvtpd_ps(arctangentOfMagnitude(belowLow, aboveLow).v),
                                   _mm_cvtpd_ps(arctangentOfMagnitude(belowHigh, aboveHigh).v)),
                     sign);
}
// Two cosines in one pass of two doubles, for a caller that has just two.
inline void cosOfTwo(float a, float b, float& cosA, float& cosB) {
    const organ_math::Double2 both(_mm_setr_pd(static_cast<double>(a), static_cast<double>(b)));
    constexpr float kEnd = static_cast<float>(organ_math::detail::kFirstQuadrantsEnd);
    const bool first = a >= 0.0f && a <= kEnd && b >= 0.0f && b <= kEnd;
    const __m128 result = _mm_cvtpd_ps(first ? organ_math::detail::cosineInFirstQuadrants(both).v
                                             : organ_math::detail::cosine(both).v);
    cosA = _mm_cvtss_f32(result);
    cosB = _mm_cvtss_f32(_mm_shuffle_ps(result, result, _MM_SHUFFLE(1, 1, 1, 1)));
}
inline __m128 powOf(__m128 base, __m128 exponent) {
    const organ_math::Double2 bLow(_mm_cvtps_pd(base)), eLow(_mm_cvtps_pd(exponent));
    const organ_math::Double2 bHigh(_mm_cvtps_pd(_mm_movehl_ps(base, base)));
    const organ_math::Double2 eHigh(_mm_cvtps_pd(_mm_movehl_ps(exponent, exponent)));
    return _mm_movelh_ps(_mm_cvtpd_ps(organ_math::detail::power(bLow, eLow).v),
                         _mm_cvtpd_ps(organ_math::detail::power(bHigh, eHigh).v));
}

#ifdef __AVX2__
// Eight floats at once, four by four, the same bits again.
TWX9_MATH_INLINE __m256 atanOf(__m256 x) {
    const __m256 sign = _mm256_and_ps(_mm256_set1_ps(-0.0f), x);
    const __m256 t = _mm256_min_ps(_mm256_set1_ps(static_cast<float>(organ_math::detail::kLargestFloat)),
                                   _mm256_xor_ps(x, sign));
    const __m256 below = _mm256_min_ps(_mm256_set1_ps(1.0f), t), above = _mm256_max_ps(_mm256_set1_ps(1.0f), t);
    const organ_math::Double4 belowLow(_mm256_cvtps_pd(_mm256_castps256_ps128(below)));
    const organ_math::Double4 aboveLow(_mm256_cvtps_pd(_mm256_castps256_ps128(above)));
    const organ_math::Double4 belowHigh(_mm256_cvtps_pd(_mm256_extractf128_ps(below, 1)));
    const organ_math::Double4 aboveHigh(_mm256_cvtps_pd(_mm256_extractf128_ps(above, 1)));
    using organ_math::detail::arctangentOfMagnitude;
    return _mm256_or_ps(_mm256_set_m128(_mm256_cvtpd_ps(arctangentOfMagnitude(belowHigh, aboveHigh).v),
                                        _mm256_cvtpd_ps(arctangentOfMagnitude(belowLow, aboveLow).v)),
                        sign);
}
#endif

}  // namespace lanes
#endif
