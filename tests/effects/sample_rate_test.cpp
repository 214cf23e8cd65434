// The whole chain at the sample rates hosts run at, from 8000 Hz up: program 0 with both vibratos, the valve
// driven hard and the rotary speaker in its complex mode, played with chords on all three
// manuals. Every rate-derived coefficient (filter corners, delay lengths, LFO increments) is
// computed from the rate, so a fault shows as silence, a runaway or a tail that never dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/host/test_host.h"

namespace {

struct Level {
    double peak = 0.0;
    long notFinite = 0;
};

Level levelOf(const Block& b, std::size_t from = 0) {
    Level l;
    for (std::size_t i = from; i < b.left.size(); ++i)
        for (float v : {b.left[i], b.right[i]}) {
            if (!std::isfinite(v)) ++l.notFinite;
            else l.peak = std::max(l.peak, double(std::fabs(v)));
        }
    return l;
}

// The largest distance of either channel from `centre`, over the frames from `from` on.
double swing(const Block& b, std::size_t from, float centreLeft, float centreRight) {
    double most = 0.0;
    for (std::size_t i = from; i < b.left.size(); ++i)
        most = std::max({most, double(std::fabs(b.left[i] - centreLeft)), double(std::fabs(b.right[i] - centreRight))});
    return most;
}

class SampleRate : public ::testing::TestWithParam<float> {};

}  // namespace

TEST_P(SampleRate, FullChainPlaysBoundedAndDecaysToItsRestingOffset) {
    const float rate = GetParam();
    TestHost::Options options;
    options.sampleRate = rate;
    TestHost host(builtPluginPath(), options);
    ASSERT_TRUE(host.loaded()) << host.error();
    host.endWarmUp();
    host.dispatch(effSetProgram, 0, 0);
    // Both vibratos, the valve with Drive high and its tone filter at its highest corner (the
    // largest coefficient at the lowest rate), the speakers in complex mode.
    for (const auto& [index, value] : {std::pair{21, 1.0f}, {34, 1.0f}, {43, 1.0f}, {44, 0.9f}, {46, 1.0f}, {48, 1.0f}, {56, 1.0f}})
        host.setParameter(index, value);
    const auto seconds = [rate](double s) { return int32_t(s * rate); };

    // The ramps of the switched effects run out; what is left is the chain's resting output.
    const Block rest = host.render(seconds(1.0));
    const std::size_t lastQuarter = rest.left.size() * 3 / 4;
    const float restLeft = rest.left.back(), restRight = rest.right.back();
    EXPECT_LT(swing(rest, lastQuarter, restLeft, restRight), 1e-4) << "not at rest before the notes";
    EXPECT_LT(std::fabs(restLeft) + std::fabs(restRight), 0.05f);

    // Chords on the three manuals, the rotors switched to fast half-way, then everything let go.
    host.sendMidi({{0x90, 60, 100, 0}, {0x90, 64, 100, 3}, {0x90, 67, 100, 7}, {0x90, 72, 100, 11},
                   {0x91, 48, 100, 0}, {0x91, 55, 100, 5}, {0x92, 36, 100, 9}});
    const Block first = host.render(seconds(1.0));
    host.controller(1, 1, 127);  // the speaker speed controller
    host.sendMidi({{0x90, 62, 100, 0}, {0x90, 69, 100, 1}, {0x91, 53, 100, 2}});
    const Block second = host.render(seconds(1.5));
    host.sendMidi({{0xb0, 123, 0, 0}, {0xb1, 123, 0, 0}, {0xb2, 123, 0, 0}});
    const Block tail = host.render(seconds(3.0));

    const Level playing[] = {levelOf(first), levelOf(second)};
    for (const Level& l : playing) {
        EXPECT_EQ(l.notFinite, 0);
        EXPECT_GT(l.peak, 0.05) << "silent";
        EXPECT_LT(l.peak, 4.0) << "runaway gain";
    }
    EXPECT_EQ(levelOf(tail).notFinite, 0);
    const double tailSwing = swing(tail, tail.left.size() * 5 / 6, restLeft, restRight);
    EXPECT_LT(tailSwing, 1e-3) << "the last half second is not back at the resting offset";
    std::printf("%6.0f Hz: rest %.6f %.6f, peak %.3f %.3f, tail swing %.2e\n", double(rate), double(restLeft),
                double(restRight), playing[0].peak, playing[1].peak, tailSwing);
}

INSTANTIATE_TEST_SUITE_P(HostRates, SampleRate,
                         ::testing::Values(8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                                           176400.0f, 192000.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return std::to_string(int(info.param)) + "Hz";
                         });
