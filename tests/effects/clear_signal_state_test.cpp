// After output that was not finite the chain's signal state is cleared and the organ sounds
// again at its level as soon as its parameters are sane.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "params/parameter_values.h"
#include "effects/signal_chain.h"

namespace {

// Everything on: both vibratos, the valve driven, the speakers in Complex mode, rotors slow.
const std::initializer_list<std::pair<int, float>> kEverythingOn = {
    {10, 0.8f}, {21, 1.0f}, {22, 1.0f}, {23, 0.7f}, {34, 1.0f}, {35, 0.6f}, {36, 0.5f},
    {43, 1.0f}, {44, 0.6f}, {45, 0.3f}, {46, 0.5f}, {47, 0.7f}, {48, 1.0f}, {49, 0.0f},
    {50, 0.1f}, {51, 0.6f}, {52, 0.1f}, {53, 0.7f}, {54, 0.3f}, {55, 0.5f}, {56, 1.0f}};

struct Chain {
    ParameterValues params;
    SignalChain chain{params};
    int counter = 0;

    Chain() {
        chain.resetRuntimeState();
        chain.createDelayLines();
        chain.setSampleRate(44100.0f);
        for (const auto& [index, value] : kEverythingOn) params.set(index, value);
        for (int i = 0; i < kNumParameters; ++i) chain.applyParameter(i, params[i]);
    }
    void apply(int index, float value) {
        params.set(index, value);
        chain.applyParameter(index, value);
    }
    // A steady chord-like input on the three manuals; frame n of the test's own clock.
    SignalChain::Output frame(int n, float scale = 1.0f) {
        counter = counter >= 10000 ? 0 : counter + 1;
        const float t = static_cast<float>(n);
        return chain.processFrame(scale * 0.3f * std::sin(0.031f * t), scale * 0.2f * std::sin(0.017f * t),
                                  scale * 0.2f * std::sin(0.006f * t), counter);
    }
};

bool finite(const SignalChain::Output& out) { return std::isfinite(out.left) && std::isfinite(out.right); }

}  // namespace

TEST(ClearSignalState, APoisonedChainSoundsAtItsLevelAgainOnceItsParametersAreSane) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Poison {
        const char* what;
        // Parameters put back to kEverythingOn after: the switches that route the poison to the
        // output, set on the twin too so that both fade the same, and the wild values.
        std::vector<std::pair<int, float>> routing, wild;
        float input;  // scale of the poisoned chain's input meanwhile
    };
    // Each poison reaches the output. The filters' flushing keeps an input that is not finite
    // from the speakers and the valve, so those go through the bypass; a huge Drive, Tone, valve
    // Mix or master volume leaves nothing behind that a sane value does not reset.
    const Poison poisons[] = {
        {"infinite input through the bypass", {{43, 0.0f}, {48, 0.99f}}, {}, inf},
        {"NaN input through the bypass", {{43, 0.0f}, {48, 0.99f}}, {}, nan},
        // A vibrato faded out from a huge Mix keeps its level, as a Mix applied while off
        // does not move it.
        {"huge vibrato mix, then off", {}, {{23, 3e38f}, {36, 3e38f}, {21, 0.0f}, {34, 0.0f}}, 1.0f},
        {"huge rotor speeds and spread", {}, {{49, 1.0f}, {51, 3e38f}, {53, 3e38f}, {54, 3e38f}, {55, 3e38f}}, 1.0f},
    };
    for (const Poison& p : poisons) {
        SCOPED_TRACE(p.what);
        // The twin plays the same all along, switched alike, and never sees the poison.
        Chain poisoned, twin;
        int n = 0;
        for (; n < 20000; ++n) {
            poisoned.frame(n);
            twin.frame(n);
        }
        for (const auto& [index, value] : p.routing) {
            poisoned.apply(index, value);
            twin.apply(index, value);
        }
        for (const auto& [index, value] : p.wild) poisoned.apply(index, value);
        bool broken = false;
        for (int k = 0; k < 3000; ++k, ++n) {
            broken |= !finite(poisoned.frame(n, p.input));
            twin.frame(n);
        }
        ASSERT_TRUE(broken) << "the poison never reached the output";
        // Sane again, as the render loop sees it: a block that was not finite clears the state.
        for (const auto& [index, value] : kEverythingOn) {
            poisoned.apply(index, value);
            twin.apply(index, value);
        }
        poisoned.chain.clearSignalState();

        // After a second of settling the organ plays at the twin's level. The oscillators
        // started again, so the two no longer match sample for sample.
        double energy[2][2] = {};
        for (int k = 0; k < 88200; ++k, ++n) {
            const SignalChain::Output a = poisoned.frame(n), b = twin.frame(n);
            ASSERT_TRUE(finite(a)) << "frame " << k << " after the clear";
            if (k < 44100) continue;
            energy[0][0] += double(a.left) * a.left;
            energy[0][1] += double(a.right) * a.right;
            energy[1][0] += double(b.left) * b.left;
            energy[1][1] += double(b.right) * b.right;
        }
        for (int side = 0; side < 2; ++side) {
            EXPECT_GT(energy[1][side], 44100 * 0.01 * 0.01);
            EXPECT_NEAR(energy[0][side] / energy[1][side], 1.0, 0.05) << "side " << side;
        }
    }
}

TEST(ClearSignalState, TheSettingsAndTheLevelsOfSaneFadesStay) {
    Chain c;
    for (int n = 0; n < 5000; ++n) c.frame(n);
    const float toneCoefficient = c.chain.valveStage().toneCoefficient();
    const float reflection = c.chain.line(SignalChain::kSpeakerA)->delayInSamples();
    const float horn = c.chain.rotaryStage().hornRotationsPerSecond();
    const float vibratoLevel = c.chain.vibratoStage().level(Vibrato::kUpper);
    const float valveLevel = c.chain.valveStage().level();
    c.chain.clearSignalState();
    EXPECT_EQ(c.chain.valveStage().toneCoefficient(), toneCoefficient);
    EXPECT_EQ(c.chain.line(SignalChain::kSpeakerA)->delayInSamples(), reflection);
    EXPECT_EQ(c.chain.rotaryStage().hornRotationsPerSecond(), horn);
    EXPECT_EQ(c.chain.vibratoStage().level(Vibrato::kUpper), vibratoLevel);
    EXPECT_EQ(c.chain.valveStage().level(), valveLevel);
    EXPECT_EQ(c.chain.monoSignal(), 0.0f);
}
