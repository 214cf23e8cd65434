// The organ's own sine, cosine, arctangent and power: correctly rounded or 1 ulp from it, the C
// special cases, and the same bits from the four-lane form as from the scalar one; the lanes' flush
// against the single one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/organ_math.h"

namespace {

// Measures sinOf, cosOf, atanOf and powOf in two ways: as a distance in ulps from a reference, and
// as raw bits. The accuracy tests send results through ulpsApart, against long double references
// or written-out values, and there one NaN is as good as another. The four-lane comparison and the
// digests go through bitsOf instead, so even the payload of a NaN has to agree. The lane tests are
// built only with TWX9_MATH_LANES and take the scalar code as the truth, so they show agreement,
// not accuracy. No test leaves state behind for another.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies the representation with memcpy, because reading a float through a uint32_t pointer would
// break the aliasing rules.
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Steps between two floats in value order; -0 and +0 are one step apart, so a lost sign of zero
// counts.
int64_t ulpsApart(float a, float b) {
    // Maps floats to integers that rise with their value. +0 gives 0, the smallest positive
    // subnormal 1 and -0 gives -1, so that subnormal is 2 steps from -0. Infinity follows directly
    // after FLT_MAX, so an overflow by one rounding counts as one step.
    const auto key = [](float f) {
        const uint32_t u = bitsOf(f);
        return (u >> 31) ? -static_cast<int64_t>(u & 0x7fffffffu) - 1 : static_cast<int64_t>(u);
    };
    // NaNs have no place in the order: two of them match whatever their payload or sign, and one
    // against a number is INT64_MAX, which fails every bound used here.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    return std::llabs(key(a) - key(b));
}

// The references work in long double and round to float once at the end, so where long double is
// wider than float their own error seldom reaches the rounded result.
float sinReference(float x) { return static_cast<float>(sinl(x)); }
float cosReference(float x) { return static_cast<float>(cosl(x)); }
float atanReference(float x) { return static_cast<float>(atanl(x)); }
float powReference(float a, float b) { return static_cast<float>(powl(a, b)); }

// Every stride-th float from first to last bits, both signs, through fn and its reference.
template <class Ours, class Reference>
void expectWithinOneUlp(const char* name, uint32_t first, uint32_t last, int samples, Ours ours,
                        Reference reference) {
    // Half the samples go to each sign. The added 1 keeps the stride above zero and the count
    // within the request: for 0 to 0x4b000000 and a million samples it is 2516 + 1 = 2517, which
    // visits 499918 magnitudes, or 999836 arguments.
    const uint32_t stride = (last - first) / static_cast<uint32_t>(samples / 2) + 1;
    int64_t worst = 0;
    float worstArgument = 0.0f;
    for (uint64_t b = first; b <= last; b += stride) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            const float x = floatOf(static_cast<uint32_t>(b) | sign);
            const int64_t apart = ulpsApart(ours(x), reference(x));
            // Strictly greater keeps the first argument that reached the worst distance, and the
            // single check after the loop reports just that one instead of a line for each miss.
            if (apart > worst) {
                worst = apart;
                worstArgument = x;
            }
        }
    }
    EXPECT_LE(worst, 1) << name << " at " << worstArgument;
}

// The flush of four lanes against the one of a single float, bit for bit, where it decides: at
// both ends of what is kept, at infinity and NaN, for both signs, and spread over every pattern.
TEST(LaneFlush, EveryLaneGivesTheBitsOfTheSingleFlush) {
    std::vector<uint32_t> patterns;
    // Around zero, the smallest kept magnitude, the largest finite float, infinity, the quiet
    // NaNs and the top of the patterns, with and without the sign.
    for (uint32_t centre : {0x00000000u, 0x322bcc77u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x7fffffffu})
        for (uint32_t sign : {0u, 0x80000000u})
            for (int d = -2048; d <= 2048; ++d) patterns.push_back((centre + static_cast<uint32_t>(d)) ^ sign);
    for (uint64_t b = 0; b < (1ull << 32); b += 65521) patterns.push_back(static_cast<uint32_t>(b));
    while (patterns.size() % 4 != 0) patterns.push_back(0x3f800000u);

    int kept = 0, zeroed = 0;
    for (size_t i = 0; i < patterns.size(); i += 4) {
        alignas(16) float in[4], out[4];
        for (int k = 0; k < 4; ++k) in[k] = floatOf(patterns[i + k]);
        _mm_store_ps(out, lanes::flush(_mm_load_ps(in)));
        for (int k = 0; k < 4; ++k) {
            const uint32_t expected = bitsOf(flush(in[k]));
            ASSERT_EQ(bitsOf(out[k]), expected) << std::hex << "pattern 0x" << patterns[i + k];
            ++(expected == patterns[i + k] ? kept : zeroed);
        }
    }
    // Both sides of every edge were seen.
    EXPECT_GT(kept, 10000);
    EXPECT_GT(zeroed, 10000);
}

}  // namespace

TEST(OrganMath, SpecialArgumentsGiveWhatCsFunctionsGive) {
    // Pi/2 rounded to float, written in hex so that no decimal conversion stands between the test
    // and the expected bits.
    const float halfPi = 0x1.921fb6p+0f;
    struct Case {
        const char* what;
        float got, expected;
    } cases[] = {
        {"sin 0", sinOf(0.0f), 0.0f},
        {"sin -0", sinOf(-0.0f), -0.0f},
        {"sin of the smallest subnormal", sinOf(0x1p-149f), 0x1p-149f},
        {"sin of a small negative", sinOf(-0x1p-20f), -0x1p-20f},
        {"sin inf", sinOf(kInf), kNaN},
        {"sin -inf", sinOf(-kInf), kNaN},
        {"sin NaN", sinOf(kNaN), kNaN},
        {"cos 0", cosOf(0.0f), 1.0f},
        {"cos -0", cosOf(-0.0f), 1.0f},
        {"cos of a subnormal", cosOf(0x1p-140f), 1.0f},
        {"cos inf", cosOf(kInf), kNaN},
        {"cos NaN", cosOf(kNaN), kNaN},
        {"atan 0", atanOf(0.0f), 0.0f},
        {"atan -0", atanOf(-0.0f), -0.0f},
        {"atan of a subnormal", atanOf(-0x1.8p-140f), -0x1.8p-140f},
        {"atan 1", atanOf(1.0f), 0x1.921fb6p-1f},
        {"atan inf", atanOf(kInf), halfPi},
        {"atan -inf", atanOf(-kInf), -halfPi},
        {"atan of the largest float", atanOf(FLT_MAX), halfPi},
        {"atan NaN", atanOf(kNaN), kNaN},
        {"pow 0.95^1", powOf(0.95f, 1.0f), 0.95f},
        {"pow 2^10", powOf(2.0f, 10.0f), 1024.0f},
        {"pow 2^-149", powOf(2.0f, -149.0f), 0x1p-149f},
        {"pow 2^-150, half the smallest subnormal", powOf(2.0f, -150.0f), 0.0f},
        {"pow 2^128", powOf(2.0f, 128.0f), kInf},
        {"pow x^0", powOf(0.95f, 0.0f), 1.0f},
        {"pow NaN^0", powOf(kNaN, 0.0f), 1.0f},
        {"pow 1^NaN", powOf(1.0f, kNaN), 1.0f},
        {"pow 0.95^NaN", powOf(0.95f, kNaN), kNaN},
        {"pow NaN^2", powOf(kNaN, 2.0f), kNaN},
        {"pow 0.95^inf", powOf(0.95f, kInf), 0.0f},
        {"pow 0.95^-inf", powOf(0.95f, -kInf), kInf},
        {"pow (-1)^inf", powOf(-1.0f, kInf), 1.0f},
        {"pow 0^-1", powOf(0.0f, -1.0f), kInf},
        {"pow (-0)^-3", powOf(-0.0f, -3.0f), -kInf},
        {"pow (-0)^3", powOf(-0.0f, 3.0f), -0.0f},
        {"pow (-0)^0.5", powOf(-0.0f, 0.5f), 0.0f},
        {"pow (-2)^3", powOf(-2.0f, 3.0f), -8.0f},
        {"pow (-2)^-2", powOf(-2.0f, -2.0f), 0.25f},
        {"pow (-2)^0.5", powOf(-2.0f, 0.5f), kNaN},
        {"pow (-inf)^3", powOf(-kInf, 3.0f), -kInf},
        {"pow (-inf)^-3", powOf(-kInf, -3.0f), -0.0f},
        {"pow (-inf)^0.5", powOf(-kInf, 0.5f), kInf},
        {"pow inf^-2", powOf(kInf, -2.0f), 0.0f},
        {"pow of a subnormal base", powOf(0x1p-140f, 0.5f), 0x1p-70f},
    };
    for (const Case& c : cases) {
        // A plain == would take -0 for 0 and would reject NaN against NaN; a distance of 0 ulps
        // does the opposite in both cases.
        EXPECT_EQ(ulpsApart(c.got, c.expected), 0) << c.what << ": " << c.got;
    }
}

TEST(OrganMath, TheOrgansOwnArgumentsAreCorrectlyRoundedOrOneUlpOff) {
    const float pi = 3.1415927f;
    for (int n : {1, 2, 3, 4, 6, 8, 10, 12}) {
        for (int x = 0; x < 256; ++x) {
            // The product n * x is exact in float, so rounding enters only with pi. The arguments
            // run from 0 to about 37.6, at n = 12 and x = 255, so they cover several full turns.
            const float a = static_cast<float>(n) * static_cast<float>(x) * pi / 256.0f;
            EXPECT_LE(ulpsApart(sinOf(a), sinReference(a)), 1) << "wave table " << n << " " << x;
        }
    }
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (float cutoff : {800.0f, 2300.0f, 3800.0f, 8000.0f}) {
            const float a = pi * cutoff / rate;
            EXPECT_LE(ulpsApart(sinOf(a), sinReference(a)), 1) << cutoff << " Hz at " << rate;
        }
        // The exponent is 2 at 22050 Hz, which asks for 0.95 squared, and exactly 1 at 44100 Hz,
        // which the strict comparison leaves out along with the higher rates.
        const float e = 44100.0f / rate;
        if (e > 1.0f) {
            EXPECT_LE(ulpsApart(powOf(0.95f, e), powReference(0.95f, e)), 1) << rate;
        }
    }
    for (int step = 0; step <= 100; ++step) {
        // Runs from 0 to 1.8 radians, so it passes pi/2, where the cosine is near 0 and an ulp is
        // at its smallest.
        const float phase = static_cast<float>(step) * 0.01f * 1.8f;
        EXPECT_LE(ulpsApart(cosOf(phase), cosReference(phase)), 1) << "horn phase " << phase;
    }
    for (float drive : {0.2f, 0.5f, 1.0f, 2.2f, 8.8f, 17.6f}) {
        for (float signal : {1e-9f, 0.001f, 0.3f, 1.0f, 4.0f, 1e6f}) {
            EXPECT_LE(ulpsApart(atanOf(drive * signal), atanReference(drive * signal)), 1);
            EXPECT_LE(ulpsApart(atanOf(-drive * signal), atanReference(-drive * signal)), 1);
        }
    }
}

TEST(OrganMath, AMillionArgumentsEachStayWithinOneUlp) {
    constexpr int kSamples = 1000000;
    // 0x4b000000 is 2^23 as a float, the upper end of the range in which sine and cosine are held
    // to one ulp; beyond it only their bounds are tested.
    expectWithinOneUlp("sin", 0, 0x4b000000u, kSamples, sinOf, sinReference);
    expectWithinOneUlp("cos", 0, 0x4b000000u, kSamples, cosOf, cosReference);
    expectWithinOneUlp("atan", 0, 0x7f7fffffu, kSamples, atanOf, atanReference);
    // Exponent magnitudes start at 0x3f800000, which is 1.0, and end at FLT_MAX. With both signs
    // most powers of 0.95 here overflow or vanish, so the sweep also tests that infinity and 0
    // appear at the right arguments.
    expectWithinOneUlp("0.95^y", 0x3f800000u, 0x7f7fffffu, kSamples,
                       [](float y) { return powOf(0.95f, y); },
                       [](float y) { return powReference(0.95f, y); });
    // Bases across the whole positive range, each with exponents of both signs.
    for (uint32_t base = 1; base < 0x7f800000u; base += 1u << 23) {
        const float x = floatOf(base);
        expectWithinOneUlp("x^y", 0, 0x7f7fffffu, kSamples / 256,
                           [x](float y) { return powOf(x, y); },
                           [x](float y) { return powReference(x, y); });
    }
}

TEST(OrganMath, SineAndCosineStayBoundedFarBeyondTheirExactRange) {
    for (float x : {0x1p23f * 1.0000001f, 1e7f, 123456789.0f, 1e20f, 3e38f, FLT_MAX}) {
        for (float v : {sinOf(x), sinOf(-x), cosOf(x), cosOf(-x)}) {
            EXPECT_TRUE(std::isfinite(v)) << x;
            EXPECT_LE(std::fabs(v), 1.0f) << x;
        }
    }
}

#ifdef TWX9_MATH_LANES
TEST(OrganMath, TheArctangentsOneDivisionFindsTheEighthNearestTheInverse) {
    // Every float from 1 to past 16: 8 / t rounded in double never crosses a tie j + 1/2, so the
    // eighth it picks is the count of the thresholds 8 / (j + 1/2) that t lies below.
    using organ_math::detail::kShiftToInteger;
    uint32_t mismatches = 0;
    float first = 0.0f;
    for (uint32_t bits = 0x3f800000u; bits <= 0x41900000u; ++bits) {
        const double t = static_cast<double>(floatOf(bits));
        const double divided = ((1.0 / t) * 8.0 + kShiftToInteger) - kShiftToInteger;
        double counted = 0.0;
        for (int j = 0; j < 8; ++j) counted += t < 8.0 / (j + 0.5) ? 1.0 : 0.0;
        if (divided != counted && mismatches++ == 0) first = floatOf(bits);
    }
    EXPECT_EQ(mismatches, 0u) << "first at " << first;
}

TEST(OrganMath, FourLanesGiveTheBitsOfOne) {
    // Bit patterns from a fixed sequence reach every kind of float: zeros, subnormals, NaNs,
    // infinities and both signs; the last rows put special values next to ordinary ones.
    float args[4096];
    uint32_t state = 12345u;
    for (float& a : args) {
        state = state * 1664525u + 1013904223u;
        a = floatOf(state);
    }
    const float specials[] = {0.0f, -0.0f, kInf, -kInf, kNaN, 0x1p-149f, 1.0f, -1.0f,
                              0.95f, 16.0f, 0x1p23f, FLT_MAX, 3.0f, 0.5f, -2.0f, 1.5f};
    for (int i = 0; i < 16; ++i) args[4096 - 16 + i] = specials[i];
    for (int i = 0; i + 4 <= 4096; i += 4) {
        const __m128 x = _mm_loadu_ps(args + i);
        const __m128 y = _mm_loadu_ps(args + (i + 1000) % 4092);
        float s[4], c[4], t[4], p[4], q[4];
        _mm_storeu_ps(s, lanes::sinOf(x));
        _mm_storeu_ps(c, lanes::cosOf(x));
        _mm_storeu_ps(t, lanes::atanOf(x));
        _mm_storeu_ps(p, lanes::powOf(x, y));
        // The base near 1 and small exponents keep most powers finite and far from 0.
        const __m128 base = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(x, _mm_set1_ps(0x1p-100f)));
        _mm_storeu_ps(q, lanes::powOf(base, x));
        for (int k = 0; k < 4; ++k) {
            const float a = args[i + k], b = args[(i + 1000) % 4092 + k];
            const float near1 = 1.0f + a * 0x1p-100f;
            ASSERT_EQ(bitsOf(s[k]), bitsOf(sinOf(a))) << "sin " << a;
            ASSERT_EQ(bitsOf(c[k]), bitsOf(cosOf(a))) << "cos " << a;
            float cosA, cosB;
            lanes::cosOfTwo(a, b, cosA, cosB);
            ASSERT_EQ(bitsOf(cosA), bitsOf(cosOf(a))) << "cos of two " << a;
            ASSERT_EQ(bitsOf(cosB), bitsOf(cosOf(b))) << "cos of two " << b;
            ASSERT_EQ(bitsOf(t[k]), bitsOf(atanOf(a))) << "atan " << a;
            ASSERT_EQ(bitsOf(p[k]), bitsOf(powOf(a, b))) << "pow " << a << " " << b;
            ASSERT_EQ(bitsOf(q[k]), bitsOf(powOf(near1, a))) << "pow " << near1 << " " << a;
        }
    }
}

// The speaker's two cosines of the horn's phase take a shorter way where both arguments lie in
// the first two quadrants: the same bits, at the quadrants' seam, at the end of that way, just
// past it, and spread over the whole of it.
TEST(OrganMath, TwoCosinesGiveTheBitsOfOneOnEitherWay) {
    std::vector<float> args = {0.0f, -0.0f, 2.25f, std::nextafter(2.25f, 3.0f), -1e-30f, 3.0f, kNaN};
    for (float centre : {0.78539819f, 2.25f, 1.8f, 0.0f})
        for (int d = -2000; d <= 2000; ++d) args.push_back(floatOf(bitsOf(centre) + static_cast<uint32_t>(d)));
    for (int i = 0; i <= 200000; ++i) args.push_back(2.3f * static_cast<float>(i) / 200000.0f);
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        const float a = args[i], b = args[args.size() - 1 - i];
        float cosA, cosB;
        lanes::cosOfTwo(a, b, cosA, cosB);
        ASSERT_EQ(bitsOf(cosA), bitsOf(cosOf(a))) << "cos " << a << " beside " << b;
        ASSERT_EQ(bitsOf(cosB), bitsOf(cosOf(b))) << "cos " << b << " beside " << a;
    }
}
#endif

// The whole point of these functions: every build computes the same bits. The digests were taken
// from the Linux build; the Windows build runs this test under Wine and must find them again. A
// deliberate change of any function's bits changes its digest here, as it changes the renders.
TEST(OrganMath, EveryPlatformComputesTheSameBits) {
    // Folds results in one byte at a time, lowest first by shifting, so the digest does not depend
    // on the byte order in memory. It does depend on the order of the add calls.
    struct Digest {
        const char* name;
        uint64_t value = 1469598103934665603ull;  // FNV-1a over the results' bits
        void add(float f) {
            const uint32_t b = bitsOf(f);
            for (int i = 0; i < 4; ++i) value = (value ^ ((b >> (8 * i)) & 0xffu)) * 1099511628211ull;
        }
    } sine{"sin"}, cosine{"cos"}, arctangent{"atan"}, power{"pow"};
    // The step 65537 is 0x10001, so each upper half of a float's bits, with its sign and exponent,
    // comes up once, repeated in the lower half. That is 65536 arguments, the last being
    // 0xffffffff itself; a 32-bit counter would wrap there and never end the loop.
    for (uint64_t b = 0; b <= 0xffffffffu; b += 65537) {
        const float x = floatOf(static_cast<uint32_t>(b));
        sine.add(sinOf(x));
        cosine.add(cosOf(x));
        arctangent.add(atanOf(x));
        power.add(powOf(0.95f, x));
        // Goes into the same digest as the line before, so x serves first as exponent and then as
        // base, negative values and NaNs included.
        power.add(powOf(x, 0.75f));
    }
    EXPECT_EQ(sine.value, 0xbbb86db69d9a6df4ull) << sine.name;
    EXPECT_EQ(cosine.value, 0xfdd98f7381240e73ull) << cosine.name;
    EXPECT_EQ(arctangent.value, 0x939cd333cd760e1full) << arctangent.name;
    EXPECT_EQ(power.value, 0x334712aa8122bce7ull) << power.name;
}
