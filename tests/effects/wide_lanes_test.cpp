// The stages built for AVX2 give every sample the bits of the four-lane and one-sample forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/flush.h"
#include "dsp/lane_choice.h"
#include "dsp/organ_math.h"
#include "effects/valve_avx2.h"

namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Bit patterns from a fixed sequence reach every kind of float (zeros, subnormals, NaNs,
// infinities, both signs), with the values a valve really sees mixed in; the count leaves a
// tail that is not a multiple of eight.
std::vector<float> arguments(uint32_t seed) {
    std::vector<float> args(4099);
    uint32_t state = seed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &state, sizeof v);
        if (i % 3 == 0) v = static_cast<float>(static_cast<int32_t>(state)) * 0x1p-29f;  // -4 .. 4
        args[i] = v;
    }
    // Among them the edges of what flush() keeps: 1e-8, the float below it (negated), the largest.
    const float specials[] = {0.0f,  -0.0f, INFINITY, -INFINITY, NAN,   0x1p-149f,        1.0f,
                              -1.0f, 16.0f, 0.0625f,  FLT_MAX,   1e-8f, -0x1.5798ecp-27f, -FLT_MAX};
    for (std::size_t k = 0; k < sizeof specials / sizeof specials[0]; ++k) args[100 + k] = specials[k];
    return args;
}

// A pass did the first n / 8 * 8 samples as `expected` says, and left the tail to the caller.
template <class Expected>
void expectPass(int done, const std::vector<float>& out, const std::vector<float>& before, Expected&& expected) {
    const int n = static_cast<int>(out.size());
    EXPECT_EQ(done, n / 8 * 8);
    for (int i = 0; i < n; ++i) {
        if (i < done) ASSERT_EQ(bitsOf(out[i]), bitsOf(expected(i))) << i;
        else ASSERT_EQ(bitsOf(out[i]), bitsOf(before[i])) << "the tail is the caller's";
    }
}

TEST(WideLanes, ValveInputsGiveTheBitsOfOneSample) {
    if (!lanes::wideLanes()) GTEST_SKIP() << "this processor has no AVX2 (or TWX9_LANES=sse2)";
    const std::vector<float> x = arguments(1);
    std::vector<float> flushed = arguments(2), direct = arguments(3);
    const std::vector<float> flushedBefore = flushed, directBefore = direct;
    const int done = avx2::valveInputs(x.data(), flushed.data(), direct.data(), static_cast<int>(x.size()), 4.4f);
    expectPass(done, flushed, flushedBefore, [&](int i) { return flush(x[i]); });
    expectPass(done, direct, directBefore, [&](int i) { return atanOf(4.4f * x[i]); });
}

TEST(WideLanes, ValveArctangentsGiveTheBitsOfOneSample) {
    if (!lanes::wideLanes()) GTEST_SKIP() << "this processor has no AVX2 (or TWX9_LANES=sse2)";
    std::vector<float> shaper = arguments(4);
    const std::vector<float> before = shaper;
    // A low drive of 0 makes every product 0 or NaN.
    for (float low : {8.8f, 0.0f}) {
        SCOPED_TRACE(low);
        shaper = before;
        const int done = avx2::valveArctangents(shaper.data(), static_cast<int>(shaper.size()), low);
        expectPass(done, shaper, before, [&](int i) { return flush(6.0f * atanOf(before[i] * low)); });
    }
}

TEST(WideLanes, ValveClipGivesTheBitsOfOneSample) {
    if (!lanes::wideLanes()) GTEST_SKIP() << "this processor has no AVX2 (or TWX9_LANES=sse2)";
    const std::vector<float> x = arguments(5), high = arguments(6), direct = arguments(7), band = arguments(8);
    // Thresholds that clip nothing, some groups, and every sample that is a number; the result
    // written over the band outputs, as the valve does, and beside them.
    for (float threshold : {INFINITY, 1.0f, 0.0f}) {
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(testing::Message() << "threshold " << threshold << (inPlace ? ", in place" : ""));
            std::vector<float> bandIn = band, shaped = arguments(9);
            float* const out = inPlace ? bandIn.data() : shaped.data();
            const std::vector<float> before = inPlace ? band : shaped;
            const int done = avx2::valveClip(x.data(), high.data(), direct.data(), bandIn.data(), out,
                                             static_cast<int>(x.size()), threshold);
            expectPass(done, inPlace ? bandIn : shaped, before, [&](int i) {
                const float value = high[i] + (band[i] + 0.25f * direct[i]);
                return flush(std::fabs(x[i]) > threshold ? atanOf(10.0f * value) : value);
            });
        }
    }
}

}  // namespace
