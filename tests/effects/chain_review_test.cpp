// The render loop's own decisions heard through the built plug-in: what a note on passes to
// the voices, and a muted chain that keeps running.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/plugin/one_manual.h"

namespace {

constexpr int kSustainTime = 59;
constexpr int kMutePseudoParameter = 83;
constexpr int kOutputLevelPseudoParameter = 81;

float largestDifference(const std::vector<float>& a, const std::vector<float>& b, int from, int to) {
    float largest = 0.0f;
    for (int n = from; n < to; ++n) largest = std::max(largest, std::fabs(a[n] - b[n]));
    return largest;
}

}  // namespace

TEST(RenderLoop, ASustainSwitchFromOneHalfUpHoldsTheReleaseEvenWithASustainTimeOfZero) {
    // Sustain time 0 still reaches the voice as 0.0001, which turns the release into the slow
    // linear one (about 10000 frames); below one half the voice gets exactly 0 and dies within
    // about 810 frames. Each manual reads its own switch.
    struct Case {
        Manual manual;
        int channel, sustainSwitch;
        float value;
        bool holds;
    };
    const Case cases[] = {
        {kUpper, 1, 60, 0.5f, true},  {kUpper, 1, 60, 0.49f, false}, {kUpper, 1, 61, 1.0f, false},
        {kLower, 2, 61, 0.5f, true},  {kLower, 2, 61, 0.49f, false}, {kLower, 2, 62, 1.0f, false},
        {kPedal, 3, 62, 1.0f, true},  {kPedal, 3, 62, 0.49f, false}, {kPedal, 3, 60, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", parameter " << c.sustainSwitch
                                        << " at " << c.value);
        OneManualSpeaks organ(c.manual);
        organ.host.setParameter(kSustainTime, 0.0f);
        organ.host.setParameter(c.sustainSwitch, c.value);
        ASSERT_EQ(organ.host.noteOn(c.channel, 60), 1);
        organ.host.render(2000);
        organ.host.noteOff(c.channel, 60);
        organ.host.render(1500);
        EXPECT_EQ(organ.heard(500), c.holds);
    }
}

TEST(RenderLoop, WhileMutedTheOutputIsZeroButTheChainRunsOn) {
    // Two instances with the same history, suspended; one of them is given an impulse at its
    // input while muted. After resuming, the impulse comes back from the rotary speaker's
    // reflection line A (35 ms after it entered): the chain took it in while it was silent.
    auto prepare = [](TestHost& host) {
        host.setParameter(kMutePseudoParameter, 0.0f);
        for (const auto& [index, value] : std::initializer_list<std::pair<int, float>>{
                 {10, 1.0f}, {21, 0.0f}, {34, 0.0f}, {43, 0.0f}, {48, 1.0f}, {55, 0.0f}, {56, 0.0f}})
            host.setParameter(index, value);
        host.render(3000);
        host.suspend();
    };
    TestHost kicked(builtPluginPath()), quiet(builtPluginPath());
    prepare(kicked);
    prepare(quiet);

    const int mutedFrames = 200;
    std::vector<float> impulse(mutedFrames, 0.0f), silence(mutedFrames, 0.0f);
    impulse[0] = 1.0f;
    for (const Block& muted : {kicked.render(mutedFrames, impulse.data(), impulse.data()),
                               quiet.render(mutedFrames, silence.data(), silence.data())}) {
        for (int n = 0; n < mutedFrames; ++n) {
            ASSERT_EQ(muted.left[n], 0.0f) << n;
            ASSERT_EQ(muted.right[n], 0.0f) << n;
        }
    }
    EXPECT_EQ(kicked.getParameter(kOutputLevelPseudoParameter), 0.0f);

    kicked.resume();
    quiet.resume();
    const Block a = kicked.render(2000), b = quiet.render(2000);
    // 35 ms at 44100 Hz are 1543.5 samples; line A reads whole samples.
    const int echo = 1544 - mutedFrames;
    EXPECT_GT(largestDifference(a.left, b.left, echo - 10, echo + 10), 0.1f);
    EXPECT_LT(largestDifference(a.left, b.left, echo - 150, echo - 10), 0.01f);
}
