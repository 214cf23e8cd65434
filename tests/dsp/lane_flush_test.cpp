// The flush of four lanes against the one of a single float, bit for bit, where it decides: at
// both ends of what is kept, at infinity and NaN, for both signs, and spread over every pattern.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace {

float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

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
