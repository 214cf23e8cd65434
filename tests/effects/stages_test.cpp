// The vibrato, valve and rotary stages, driven directly with their parameter values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include "dsp/organ_math.h"
#include "dsp/lfo.h"
#include "effects/signal_chain.h"
#include "effects/valve_overdrive.h"
#include "effects/vibrato.h"
#include "params/parameter_values.h"

namespace {

// Stores values only. No stage is told, so a test that needs a ramp or a new filter corner must
// call the matching apply method itself.
void setAll(ParameterValues& params, std::initializer_list<std::pair<int, float>> values) {
    for (const auto& [index, value] : values) params.set(index, value);
}

// A chain as the plug-in builds it: lines, rate, then every parameter applied in order.
struct Chain {
    // Declared before the chain because members are initialised in this order and the chain is
    // constructed from it.
    ParameterValues params;
    SignalChain chain{params};
    int counter = 0;

    explicit Chain(std::initializer_list<std::pair<int, float>> values, float rate = 44100.0f) {
        chain.resetRuntimeState();
        chain.createDelayLines();
        chain.setSampleRate(rate);
        setAll(params, values);
        for (int i = 0; i < kNumParameters; ++i) chain.applyParameter(i, params[i]);
    }
    void apply(int index, float value) {
        // The value is stored before the chain hears of it, the same order the constructor keeps
        // for all parameters.
        params.set(index, value);
        chain.applyParameter(index, value);
    }
    // The render loop's counter after the warm-up: 1, 2, ..., 10000, 0, 1, ...
    SignalChain::Output frame(float upper = 0.0f, float lower = 0.0f, float pedal = 0.0f) {
        counter = counter >= 10000 ? 0 : counter + 1;
        return chain.processFrame(upper, lower, pedal, counter);
    }
    // Feeds a constant level to the upper manual and discards the output. Since the counter starts
    // at 0 and is raised first, run(100) on a new chain ends exactly on the first 100-frame tick.
    void run(int frames, float upper = 0.0f) {
        for (int n = 0; n < frames; ++n) frame(upper);
    }
};

}  // namespace

TEST(Vibrato, BothOffPassesTheManualsUntouchedAndHoldsTheOscillator) {
    ParameterValues params;
    // One manual is at 0 and the other at 0.99, which is also off. No apply method is called, so
    // no ramp keeps either of them running.
    setAll(params, {{21, 0.0f}, {34, 0.99f}, {22, 1.0f}, {35, 1.0f}});
    Vibrato vibrato(params);
    vibrato.setSampleRate(44100.0f);
    for (int counter = 1; counter <= 100; ++counter) {
        float upper = 0.25f * counter, lower = -0.5f * counter;
        vibrato.process(upper, lower, counter);
        ASSERT_EQ(upper, 0.25f * counter);
        ASSERT_EQ(lower, -0.5f * counter);
    }
    // The loop passed twenty counters that are multiples of 5, so a running oscillator would have
    // been stepped by now.
    EXPECT_EQ(vibrato.lfoValue(), 0.0f);
}

TEST(Vibrato, SharedOscillatorStepsOncePerTickWhicheverManualsRun) {
    struct Case {
        float upperOn, lowerOn;
    };
    // The case with both manuals on is the critical one: if each manual stepped the oscillator for
    // itself, it would run at twice the reference's pace.
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.upperOn << " " << c.lowerOn);
        ParameterValues params;
        setAll(params, {{21, c.upperOn}, {34, c.lowerOn}, {22, 1.0f}, {35, 1.0f}});
        Vibrato vibrato(params);
        vibrato.setSampleRate(44100.0f);
        Lfo reference;
        reference.setSampleRate(44100.0f);
        // With both rate parameters at 1.0 the oscillator has to match a sine LFO set to 35 and
        // stepped on every fifth counter. The comparison is exact, so one step too many or too few
        // shows at once.
        reference.setRate(35.0f, Lfo::kSine);
        for (int counter = 1; counter <= 500; ++counter) {
            float upper = 0.0f, lower = 0.0f;
            vibrato.process(upper, lower, counter);
            if (counter % 5 == 0) reference.step();
            ASSERT_EQ(vibrato.lfoValue(), reference.output()) << counter;
        }
    }
}

TEST(Vibrato, FadeInFromZeroToFullMixTakes101RampTicks) {
    ParameterValues params;
    setAll(params, {{21, 1.0f}, {23, 1.0f}});
    Vibrato vibrato(params);
    vibrato.applyOnOff(Vibrato::kUpper, 1.0f);
    int ticks = 0;
    // The limit of 1000 ends the loop if the ramp never stops; the count below then fails instead
    // of the test hanging.
    while (vibrato.ramping(Vibrato::kUpper) && ticks < 1000) {
        vibrato.rampTick(Vibrato::kUpper);
        ++ticks;
    }
    EXPECT_EQ(ticks, 101);
    // The level is not clamped: the dry signal ends with a weight of about -0.01.
    EXPECT_NEAR(vibrato.level(Vibrato::kUpper), 1.01f, 1e-5f);
}

TEST(Vibrato, MixChangesFollowTheSwitch) {
    ParameterValues params;
    setAll(params, {{34, 1.0f}, {36, 0.5f}});
    Vibrato vibrato(params);
    // applyMix alone starts this ramp, because parameter 34 already reads as on. The level is set
    // to 0.5 and one tick of 0.01 takes it past the Mix.
    vibrato.applyMix(Vibrato::kLower, 0.5f);
    vibrato.rampTick(Vibrato::kLower);
    EXPECT_NEAR(vibrato.level(Vibrato::kLower), 0.51f, 1e-6f);

    // While on: the level jumps to the new Mix and steps once more.
    params.set(36, 0.3f);
    vibrato.applyMix(Vibrato::kLower, 0.3f);
    EXPECT_EQ(vibrato.level(Vibrato::kLower), 0.3f);
    vibrato.rampTick(Vibrato::kLower);
    EXPECT_NEAR(vibrato.level(Vibrato::kLower), 0.31f, 1e-6f);
    EXPECT_FALSE(vibrato.ramping(Vibrato::kLower));

    // 0.5 counts as off: the level ramps down to at most 0 and stays when Mix moves.
    params.set(34, 0.5f);
    vibrato.applyOnOff(Vibrato::kLower, 0.5f);
    while (vibrato.ramping(Vibrato::kLower)) vibrato.rampTick(Vibrato::kLower);
    const float rest = vibrato.level(Vibrato::kLower);
    EXPECT_LE(rest, 0.0f);
    // A fall in steps of 0.01 can pass 0 by less than one step; the extra 1e-6 allows for
    // rounding.
    EXPECT_GT(rest, -0.01f - 1e-6f);
    params.set(36, 0.8f);
    vibrato.applyMix(Vibrato::kLower, 0.8f);
    EXPECT_EQ(vibrato.level(Vibrato::kLower), rest);
}

TEST(LevelRamps, AFadeStartedAgainAndAgainStaysAtItsEnd) {
    // Real changes that keep the switch where it was, each followed by a ramp tick: the off
    // values 0 and 0.5 in turn, then on, off and on again between two ticks. Mix is 0.4.
    ParameterValues params;
    // The vibrato's switch and Mix are 21 and 23, the valve's 43 and 47. Both start switched off,
    // with the same Mix of 0.4.
    setAll(params, {{21, 0.0f}, {23, 0.4f}, {43, 0.0f}, {47, 0.4f}});
    Vibrato vibrato(params);
    ValveOverdrive valve(params);
    // Wraps the calls of one stage so that the same two loops can test both. The lambdas capture
    // the stages by reference, so the stages must outlive the cases.
    struct Case {
        const char* stage;
        int onOff;
        float step;
        std::function<void(float)> apply;
        std::function<void()> tick;
        std::function<float()> level;
    };
    const Case cases[] = {
        {"vibrato", 21, Vibrato::kRampStep, [&](float v) { vibrato.applyOnOff(Vibrato::kUpper, v); },
         [&] { vibrato.rampTick(Vibrato::kUpper); }, [&] { return vibrato.level(Vibrato::kUpper); }},
        {"valve", 43, ValveOverdrive::kRampStep, [&](float v) { valve.applyOnOff(v); },
         [&] { valve.rampTick(); }, [&] { return valve.level(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        auto set = [&](float value) {
            params.set(c.onOff, value);
            c.apply(value);
        };
        for (int n = 0; n < 100; ++n) {
            set(n % 2 ? 0.5f : 0.0f);
            c.tick();
            // The level may pass 0 by one step and no more. If every restart took another step,
            // the vibrato would be near -1.0 after 100 rounds and the valve near -5.0.
            ASSERT_GE(c.level(), -c.step - 1e-6f) << n;
        }
        for (int n = 0; n < 100; ++n) {
            // Three changes between two ticks leave the stage switched on, yet only one step may
            // follow. The vibrato needs about 40 of the 100 rounds to climb to 0.4, and the rest
            // show that it stays there.
            for (float value : {1.0f, 0.0f, 1.0f}) set(value);
            c.tick();
            ASSERT_LT(c.level(), 0.4f + c.step + 1e-6f) << n;
        }
        EXPECT_GE(c.level(), 0.4f);
    }
}

TEST(ValveOverdrive, FadeInToFullMixTakes20RampTicksWithTheirGains) {
    ParameterValues params;
    setAll(params, {{43, 1.0f}, {47, 1.0f}});
    ValveOverdrive valve(params);
    valve.applyOnOff(1.0f);
    for (int tick = 1; tick <= 20; ++tick) {
        // Checked before every tick, and once more as false after the loop, so the count of 20 is
        // exact: neither a shorter nor a longer ramp passes.
        ASSERT_TRUE(valve.ramping()) << tick;
        valve.rampTick();
        const float level = valve.level();
        EXPECT_NEAR(level, 0.05f * tick, 1e-5f);
        // The gains are compared exactly because they come from the very level read above. On the
        // last tick they are close to 1.0, 0.75 and 0.
        EXPECT_EQ(valve.dryGainDriven(), 2.0f - level);
        EXPECT_EQ(valve.wetGainClean(), level * 0.75f);
        EXPECT_EQ(valve.dryGainClean(), (1.0f - level) * 0.25f);
    }
    EXPECT_FALSE(valve.ramping());
    EXPECT_NEAR(valve.level(), 1.0f, 1e-5f);
}

TEST(ValveOverdrive, SwitchAtNotQuiteOneRampsTheValveOut) {
    ParameterValues params;
    setAll(params, {{43, 0.99f}, {47, 0.5f}});
    ValveOverdrive valve(params);
    valve.applyMix(0.5f);  // off: the level moves, no ramp starts
    EXPECT_EQ(valve.level(), 0.5f);
    EXPECT_FALSE(valve.running());
    valve.applyOnOff(0.99f);
    // A valve that is switched off still counts as running while its ramp lasts. From 0.5 in steps
    // of 0.05 that takes ten ticks.
    EXPECT_TRUE(valve.running());
    int ticks = 0;
    while (valve.ramping()) {
        valve.rampTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(valve.running());
}

TEST(ValveOverdrive, CleanVoicingBlendsTheToneFilterWithTheDrySignal) {
    // Drive 0, Mix 0, settled at 0.05: y = 1.25 x 0.95 x + 0.75 x 0.05 x tone(x), low-passed.
    ParameterValues params;
    setAll(params, {{43, 1.0f}, {44, 0.0f}, {46, 0.5f}, {47, 0.0f}});
    ValveOverdrive valve(params);
    valve.setOutputFilterRate(44100.0f);
    valve.setDriveFilterRate(44100.0f);
    valve.applyDrive(0.0f);
    valve.applyTone(0.5f);
    // The switch is on, so applying Mix 0 starts a ramp whose first tick ends at 0.05. That gives
    // a wet gain of 0.0375 and a dry gain of 0.2375.
    valve.applyMix(0.0f);
    valve.rampTick();
    EXPECT_NEAR(valve.level(), 0.05f, 1e-7f);
    StateVariableFilter tone, output;
    // Tone 0.5 gives 0.5 x 3000 + 800 = 2300 Hz.
    tone.set(2300.0f, 0.7f, 44100.0f);
    output.set(2700.0f, 1.2f, 44100.0f);
    EXPECT_EQ(valve.toneCoefficient(), tone.currentCoefficient());
    for (int n = 0; n < 200; ++n) {
        const float x = std::sin(0.05f * n);
        tone.process(x);
        // The factor 5 is 1 / ((0 + 0.1) x 2), the inverse of the drive amount at Drive 0.
        output.process(0.2375f * x * 5.0f + tone.low() * 0.0375f);
        ASSERT_NEAR(valve.process(x), output.low(), 1e-6f) << n;
    }
}

TEST(ValveOverdrive, SilenceStaysExactlySilentInBothVoicings) {
    // Drive 0 takes the clean voicing and 0.7 the driven one. The comparison with zero is exact,
    // so even a tiny constant added inside the valve would fail.
    for (float drive : {0.0f, 0.7f}) {
        SCOPED_TRACE(drive);
        ParameterValues params;
        setAll(params, {{43, 1.0f}, {44, drive}, {45, 0.0f}, {47, 1.0f}});
        ValveOverdrive valve(params);
        valve.setOutputFilterRate(44100.0f);
        valve.setDriveFilterRate(44100.0f);
        valve.applyDrive(drive);
        valve.applyTone(0.3f);
        valve.applyMix(1.0f);
        valve.rampTick();
        for (int n = 0; n < 100; ++n) ASSERT_EQ(valve.process(0.0f), 0.0f);
    }
}

TEST(ValveOverdrive, SetThresholdDecidesWhereTheHardStageActs) {
    // Driven voicing with an input of magnitude 0.5: Set 1.0 and Set 0.6 both leave the hard
    // stage out; Set 0 brings it in.
    auto render = [](float set) {
        ParameterValues params;
        setAll(params, {{43, 1.0f}, {44, 0.5f}, {45, set}, {47, 1.0f}});
        ValveOverdrive valve(params);
        valve.setOutputFilterRate(44100.0f);
        valve.setDriveFilterRate(44100.0f);
        valve.applyDrive(0.5f);
        valve.applyTone(0.5f);
        valve.applyMix(1.0f);
        valve.rampTick();
        float sum = 0.0f;
        // A square wave with 50 frames at each level keeps the magnitude at 0.5 throughout.
        // Absolute values are summed because the two halves would largely cancel otherwise.
        for (int n = 0; n < 400; ++n) sum += std::fabs(valve.process(n % 100 < 50 ? 0.5f : -0.5f));
        return sum;
    };
    // Equality can be exact: 0.5 exceeds neither 1.0 nor 0.6, so both renders take the same path,
    // each on a new valve with no filter state left over.
    EXPECT_EQ(render(1.0f), render(0.6f));
    EXPECT_NE(render(0.0f), render(1.0f));
}

TEST(SignalChain, ToneFilterFollowsARateChangeWithoutToneBeingAppliedAgain) {
    Chain c({{46, 0.5f}});
    EXPECT_EQ(c.chain.valveStage().toneCoefficient(), 2.0f * sinOf(3.1415927f * 2300.0f / 44100.0f));
    c.chain.setSampleRate(48000.0f);
    EXPECT_EQ(c.chain.valveStage().toneCoefficient(), 2.0f * sinOf(3.1415927f * 2300.0f / 48000.0f));
}

TEST(SignalChain, WithEverythingOffTheOutputIsTheOffsetTimesTheMasterVolume) {
    Chain c({{10, 0.8f}});
    c.run(300);  // the ramps started by the parameter application end
    for (int n = 0; n < 100; ++n) {
        const SignalChain::Output out = c.frame();
        ASSERT_EQ(out.left, 0.0001f * 0.8f);
        ASSERT_EQ(out.right, 0.0001f * 0.8f);
    }
    EXPECT_EQ(c.chain.monoSignal(), 0.0001f);
}

TEST(SignalChain, SpeakersAtNotQuiteOneBypassTheRotorsWhichStayFrozen) {
    Chain c({{10, 0.5f}, {48, 1.0f}, {49, 1.0f}, {52, 0.05f}, {53, 0.65f}});
    // 100 rotor ticks of 0.012 add about 1.2, which leaves the horn well inside its climb. Only
    // there would a rotor that goes on turning be noticed.
    c.run(10000);
    const float halfWay = c.chain.rotaryStage().hornRotationsPerSecond();
    EXPECT_GT(halfWay, 0.5f);
    EXPECT_LT(halfWay, 6.5f);
    c.apply(48, 0.99f);
    for (int n = 0; n < 1000; ++n) {
        const float x = std::sin(0.01f * n);
        const SignalChain::Output out = c.frame(x, 0.25f, -0.125f);
        // The order of the additions matters for the exact comparison: lower plus upper, then the
        // offset, then the pedal.
        const float mono = ((0.25f + x) + 0.0001f) + -0.125f;
        ASSERT_EQ(out.left, mono * 0.5f);
        ASSERT_EQ(out.right, out.left);
    }
    EXPECT_EQ(c.chain.rotaryStage().hornRotationsPerSecond(), halfWay);
    // Back on, the rotor resumes its ramp from where it stopped.
    c.apply(48, 1.0f);
    // The counter now runs from 1000 to 1099 and meets a multiple of 100 once, so the horn gains a
    // single step.
    c.run(100);
    EXPECT_NEAR(c.chain.rotaryStage().hornRotationsPerSecond(), halfWay + 0.012f, 1e-5f);
}

TEST(RotarySpeaker, HornSpeedsUpFromSlowToFastInAboutOnePointOneSeconds) {
    // Slow 0.5, fast 6.5 rotations per second, "Belt friction" 0: 0.012 per 100-frame tick.
    Chain c({{48, 1.0f}, {49, 0.0f}, {52, 0.05f}, {53, 0.65f}, {54, 0.0f}});
    // The slow target lies above a standing horn and is taken at once, so the first rotor tick
    // already gives 0.5.
    c.run(200);
    EXPECT_NEAR(c.chain.rotaryStage().hornRotationsPerSecond(), 0.5f, 1e-6f);
    c.apply(49, 1.0f);
    int frames = 0;
    while (c.chain.rotaryStage().hornRotationsPerSecond() < 6.5f && frames < 200000) {
        c.frame();
        ++frames;
    }
    // The climb of 6.0 takes 500 ticks, 50000 frames or 1.134 s. At each counter wrap the ticks at
    // 10000 and 0 follow each other directly, which shortens it by about 400 frames; the tolerance
    // of 0.01 s, 441 frames, covers that.
    EXPECT_NEAR(frames / 44100.0, 6.0 / (0.012 * 441.0), 0.01);
    EXPECT_EQ(c.chain.rotaryStage().hornRotationsPerSecond(), 6.5f);
}

TEST(RotarySpeaker, BeltFrictionScalesTheStepsAndTargetsOnTheWrongSideAreTakenAtOnce) {
    struct Case {
        float friction, fast, slow;     // parameter values
        float hornAfterOneTick;         // after switching to fast from the slow speed
    };
    // Friction 1 makes the step four times as large, 0.048. In the third case the fast speed of
    // 1.0 is below the slow speed of 3.0, so the horn drops to it in one tick.
    for (const Case c : {Case{0.0f, 0.65f, 0.05f, 0.5f + 0.012f}, Case{1.0f, 0.65f, 0.05f, 0.5f + 0.048f},
                         Case{0.0f, 0.1f, 0.3f, 1.0f}}) {
        SCOPED_TRACE(c.friction);
        Chain chain({{48, 1.0f}, {49, 0.0f}, {52, c.slow}, {53, c.fast}, {54, c.friction}});
        chain.run(200);
        chain.apply(49, 1.0f);
        chain.run(100);
        EXPECT_NEAR(chain.chain.rotaryStage().hornRotationsPerSecond(), c.hornAfterOneTick, 1e-5f);
    }
}

TEST(RotarySpeaker, SpreadSetsTheChannelWeightsAndCrossFeedback) {
    struct Case {
        float spread, ownWeight, feedback;
    };
    for (const Case c : {Case{0.0f, 1.02f, 0.102f}, Case{0.5f, 0.54f, 0.054f}, Case{1.0f, 0.06f, 0.006f}}) {
        SCOPED_TRACE(c.spread);
        Chain chain({{48, 1.0f}, {55, c.spread}});
        // The spread is worked out on a rotor tick, so the values exist only once the counter has
        // reached 100.
        chain.run(100);
        EXPECT_NEAR(chain.chain.rotaryStage().channelWeight(), c.ownWeight, 1e-6f);
        EXPECT_NEAR(chain.chain.rotaryStage().feedback(), c.feedback, 1e-6f);
    }
}

TEST(SignalChain, SuspendEmptiesEveryDelayLine) {
    // Both vibratos and complex mode are on so that all the lines receive signal. A line that was
    // never fed would be empty with or without suspend.
    Chain c({{10, 1.0f}, {21, 1.0f}, {23, 1.0f}, {34, 1.0f}, {36, 1.0f}, {48, 1.0f}, {56, 1.0f}});
    for (int n = 0; n < 5000; ++n) c.frame(std::sin(0.1f * n), std::sin(0.07f * n));
    c.chain.suspend();
    for (int i = 0; i < SignalChain::kNumLines; ++i) {
        SCOPED_TRACE(i);
        DelayLine* line = c.chain.line(i);
        ASSERT_NE(line, nullptr);
        float largest = 0.0f;
        // Reads one full length while feeding zeros, so every stored sample comes past. The loop
        // changes the line, which no longer matters here.
        for (int n = 0; n < line->length(); ++n) largest = std::fmax(largest, std::fabs(line->process(0.0f)));
        EXPECT_EQ(largest, 0.0f);
    }
}

TEST(SignalChain, SampleRateChangeKeepsTheReflectionTimes) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Chain c({{48, 1.0f}});
        // Only the rate changes and no parameter is applied again. At 96000 Hz the reflections of
        // 35 and 20 ms must be 3360 and 1920 samples long.
        c.chain.setSampleRate(rate);
        EXPECT_NEAR(c.chain.line(SignalChain::kSpeakerA)->delayInSamples(), 0.035f * rate, 0.01f);
        EXPECT_NEAR(c.chain.line(SignalChain::kSpeakerB)->delayInSamples(), 0.020f * rate, 0.01f);
    }
}
