// The stages built for AVX2 give every sample the bits of the four-lane and one-sample forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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
    const float specials[] = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 0x1p-149f, 1.0f, -1.0f, 16.0f, 0.0625f};
    for (std::size_t k = 0; k < sizeof specials / sizeof specials[0]; ++k) args[100 + k] = specials[k];
    return args;
}

TEST(WideLanes, ValveArctangentsGiveTheBitsOfOneSample) {
    if (!lanes::wideLanes()) GTEST_SKIP() << "this processor has no AVX2 (or TWX9_LANES=sse2)";
    std::vector<float> shaper = arguments(1), direct = arguments(2);
    const std::vector<float> shaperBefore = shaper, directBefore = direct;
    const int n = static_cast<int>(shaper.size());
    const int done = avx2::valveArctangents(shaper.data(), direct.data(), n);
    EXPECT_EQ(done, n / 8 * 8);
    for (int i = 0; i < n; ++i) {
        if (i < done) {
            ASSERT_EQ(bitsOf(shaper[i]), bitsOf(6.0f * atanOf(shaperBefore[i]))) << i << " " << shaperBefore[i];
            ASSERT_EQ(bitsOf(direct[i]), bitsOf(atanOf(directBefore[i]))) << i << " " << directBefore[i];
        } else {
            ASSERT_EQ(bitsOf(shaper[i]), bitsOf(shaperBefore[i])) << "the tail is the caller's";
            ASSERT_EQ(bitsOf(direct[i]), bitsOf(directBefore[i])) << "the tail is the caller's";
        }
    }
}

TEST(WideLanes, ValveClipGivesTheBitsOfOneSample) {
    if (!lanes::wideLanes()) GTEST_SKIP() << "this processor has no AVX2 (or TWX9_LANES=sse2)";
    const std::vector<float> x = arguments(3);
    // Thresholds that clip nothing, some groups, and every sample that is a number.
    for (float threshold : {INFINITY, 1.0f, 0.0f}) {
        std::vector<float> shaped = arguments(4);
        const std::vector<float> before = shaped;
        const int n = static_cast<int>(x.size());
        const int done = avx2::valveClip(x.data(), shaped.data(), n, threshold);
        EXPECT_EQ(done, n / 8 * 8);
        for (int i = 0; i < done; ++i) {
            const float expected = std::fabs(x[i]) > threshold ? atanOf(10.0f * before[i]) : before[i];
            ASSERT_EQ(bitsOf(shaped[i]), bitsOf(expected)) << i << " threshold " << threshold;
        }
    }
}

}  // namespace
