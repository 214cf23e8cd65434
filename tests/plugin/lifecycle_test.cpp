// Warm-up, mute, suspend and resume, and sample-rate changes, observed through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/host/test_host.h"

namespace {

bool silent(const Block& block) {
    auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(block.left.begin(), block.left.end(), zero) &&
           std::all_of(block.right.begin(), block.right.end(), zero);
}

// With speakers, valve and vibratos off and no note playing, every output sample is the small
// offset of the mono sum times the master volume, so the end of muting shows sample-exactly.
void bypassEffects(TestHost& host) {
    host.setParameter(48, 0.0f);
    host.setParameter(43, 0.0f);
    host.setParameter(21, 0.0f);
    host.setParameter(34, 0.0f);
}

TestHost::Options atRate(float rate) {
    TestHost::Options options;
    options.sampleRate = rate;
    return options;
}

}  // namespace

TEST(Lifecycle, WarmUpEndsOnTheSampleAfterOneAndAHalfSeconds) {
    const struct {
        float rate;
        int32_t lastMuted;  // samples rendered in silence
    } cases[] = {{44100.0f, 66150}, {22050.0f, 33075}, {48000.0f, 72000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        TestHost host(builtPluginPath(), atRate(c.rate));
        ASSERT_TRUE(host.loaded());
        bypassEffects(host);
        EXPECT_EQ(host.noteOn(1, 60), 0) << "MIDI is dropped while warming up";
        EXPECT_TRUE(silent(host.render(c.lastMuted)));
        EXPECT_EQ(host.noteOn(1, 60), 0);
        const Block first = host.render(1);
        const float level = 0.0001f * host.getParameter(10);
        EXPECT_FLOAT_EQ(first.left[0], level);
        EXPECT_FLOAT_EQ(first.right[0], level);
        EXPECT_EQ(host.noteOn(1, 60), 1);
    }
}

TEST(Lifecycle, EventsSentDuringTheWarmUpAreLost) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    host.controller(1, 3, 127);
    host.endWarmUp();
    host.render(100);
    EXPECT_TRUE(host.calls(audioMasterAutomate).empty());
    EXPECT_EQ(host.getParameter(7), 0.6f);
    // The same message after the warm-up arrives.
    host.controller(1, 3, 127);
    host.render(1);
    EXPECT_EQ(host.getParameter(7), 1.0f);
}

TEST(Lifecycle, ResumeDuringTheWarmUpChangesNothing) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    host.resume();
    EXPECT_EQ(host.noteOn(1, 60), 0);
    EXPECT_TRUE(silent(host.render(1000)));
}

TEST(Lifecycle, SuspendMutesAndResumeUnmutesAtOnceAfterTheWarmUp) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    host.endWarmUp();
    EXPECT_FALSE(silent(host.render(10)));
    host.suspend();
    EXPECT_EQ(host.noteOn(1, 60), 0);
    EXPECT_TRUE(silent(host.render(1000)));
    host.resume();
    EXPECT_EQ(host.noteOn(1, 60), 1);
    const Block out = host.render(10);
    EXPECT_FLOAT_EQ(out.left[0], 0.0001f * 0.3f);
}

TEST(Lifecycle, MutePseudoParameterEndsTheWarmUpOrMutes) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    host.render(2000);  // lets the valve's level ramp run down
    EXPECT_EQ(host.noteOn(1, 60), 0);
    host.setParameter(83, 0.0f);  // the editor's signal at the end of its start-up sequence
    EXPECT_EQ(host.noteOn(1, 60), 1);
    EXPECT_FLOAT_EQ(host.render(1).left[0], 0.0001f * 0.3f);
    host.setParameter(83, 1.0f);
    EXPECT_EQ(host.noteOn(1, 60), 0);
    EXPECT_TRUE(silent(host.render(100)));
    // The warm-up is over for good, so the host's resume un-mutes.
    host.resume();
    EXPECT_EQ(host.noteOn(1, 60), 1);
    host.setParameter(83, -2.0f);
    EXPECT_EQ(host.noteOn(1, 60), 1);
}

TEST(Lifecycle, ASampleRateOutsideEightTo384KilohertzIsIgnored) {
    // The warm-up length shows the rate in use: 1.5 s at 22050 Hz end on the 33076th sample.
    const float bad[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         1.0f, 100.0f, 7999.99f, 384000.03f, 7e10f, std::numeric_limits<float>::denorm_min()};
    TestHost host(builtPluginPath(), atRate(22050.0f));
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    for (float rate : bad) host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_TRUE(silent(host.render(33075)));
    EXPECT_FALSE(silent(host.render(1)));
}

TEST(Lifecycle, TheRateTheHostSetsReplacesTheOneItReported) {
    TestHost host(builtPluginPath(), atRate(22050.0f));
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 8000.0f);
    EXPECT_TRUE(silent(host.render(12000)));
    EXPECT_FALSE(silent(host.render(1)));
}

TEST(Lifecycle, RenderingWithoutBuffersOrFramesWritesNothing) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    host.endWarmUp();
    AEffect* effect = host.effect();
    float left[4] = {7, 7, 7, 7}, right[4] = {7, 7, 7, 7}, in[4] = {};
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    effect->processReplacing(effect, inputs, outputs, 0);
    effect->processReplacing(effect, inputs, outputs, -5);
    effect->processReplacing(effect, inputs, nullptr, 4);
    float* halfOutputs[2] = {left, nullptr};
    effect->processReplacing(effect, inputs, halfOutputs, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i], 7.0f);
        EXPECT_EQ(right[i], 7.0f);
    }
    // A host that has no input to give still gets output.
    effect->processReplacing(effect, nullptr, outputs, 4);
    EXPECT_FLOAT_EQ(left[3], 0.0001f * 0.3f);
    // Double precision is not offered, and asking for it anyway writes nothing.
    double doubleLeft[4] = {7, 7, 7, 7}, doubleRight[4] = {7, 7, 7, 7}, doubleIn[4] = {};
    double* doubleInputs[2] = {doubleIn, doubleIn};
    double* doubleOutputs[2] = {doubleLeft, doubleRight};
    effect->processDoubleReplacing(effect, doubleInputs, doubleOutputs, 4);
    EXPECT_EQ(doubleLeft[0], 7.0);
    EXPECT_EQ(doubleRight[3], 7.0);
}

TEST(Lifecycle, NotesSentDuringTheWarmUpAreLostAndTheSameNotesSoundAfterIt) {
    TestHost host(builtPluginPath());
    ASSERT_TRUE(host.loaded());
    bypassEffects(host);
    auto deviation = [&host](const Block& out) {
        const float idle = 0.0001f * host.getParameter(10);
        float most = 0.0f;
        for (float x : out.left) most = std::max(most, std::fabs(x - idle));
        return most;
    };
    const std::vector<TestHost::Midi> chord = {{0x90, 60, 100, 0}, {0x90, 64, 100, 0}, {0x90, 67, 100, 0}};
    EXPECT_EQ(host.sendMidi(chord), 0);
    host.endWarmUp();
    EXPECT_EQ(deviation(host.render(4410)), 0.0f);
    EXPECT_EQ(host.sendMidi(chord), 1);
    EXPECT_GT(deviation(host.render(4410)), 1e-3f);
}

TEST(Lifecycle, TheOldAccumulatingCallAddsToWhatTheHostsBuffersHold) {
    // Two organs playing the same note: one through the replacing call, one through the old
    // accumulating call into buffers that already hold 0.25.
    TestHost replacing(builtPluginPath()), accumulating(builtPluginPath());
    ASSERT_TRUE(replacing.loaded() && accumulating.loaded());
    for (TestHost* host : {&replacing, &accumulating}) {
        bypassEffects(*host);
        host->setParameter(1, 0.0f);  // the click's noise is shared by every organ in a process
        host->endWarmUp();
        host->noteOn(1, 60, 3);
    }
    constexpr int kFrames = 300;  // longer than one scratch chunk, and not a multiple of it
    std::vector<float> in(kFrames, 0.0f), left(kFrames), right(kFrames);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    AEffect* r = replacing.effect();
    r->processReplacing(r, inputs, outputs, kFrames);
    std::vector<float> sumLeft(kFrames, 0.25f), sumRight(kFrames, 0.25f);
    float* sums[2] = {sumLeft.data(), sumRight.data()};
    AEffect* a = accumulating.effect();
    a->process(a, inputs, sums, kFrames);
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_EQ(sumLeft[n], 0.25f + left[n]) << n;
        ASSERT_EQ(sumRight[n], 0.25f + right[n]) << n;
    }
    EXPECT_NE(left[kFrames - 1], left[0]);  // the note really sounded
}
