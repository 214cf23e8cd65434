// The four sample-processing blocks of the effects: delay line, oscillator, filter, allpass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/organ_math.h"
#include "dsp/allpass_stage.h"
#include "dsp/delay_line.h"
#include "dsp/lfo.h"
#include "dsp/state_variable_filter.h"

namespace {

// Frames after which an impulse written at frame 0 comes back at full height.
int impulseReturn(DelayLine& line, int maxFrames) {
    // The comparison is exact, so an echo that interpolation splits over neighbouring frames is
    // not found and the result is -1. The impulse enters at frame 0 of this call, so the line must
    // hold no other samples of 1 when it is passed in.
    for (int n = 0; n < maxFrames; ++n) {
        if (line.process(n == 0 ? 1.0f : 0.0f) == 1.0f) return n;
    }
    return -1;
}

// Each call moves the line on by the given number of frames, so element n is the echo n frames
// after the impulse only if the line was empty before.
std::vector<float> impulseResponse(DelayLine& line, int frames) {
    std::vector<float> out;
    for (int n = 0; n < frames; ++n) out.push_back(line.process(n == 0 ? 1.0f : 0.0f));
    return out;
}

}  // namespace

TEST(DelayLine, NewLineReadsHalfItsLengthBehindUntilTheFirstSetting) {
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        DelayLine line(441, interpolate);
        // 441 / 2 in whole numbers is 220, and interpolation must not change that for a line whose
        // delay has not been set.
        EXPECT_EQ(impulseReturn(line, 441), 220);
    }
}

TEST(DelayLine, ShortestDelayIsATenthOfASampleAndReachesTheOldestSample) {
    // f = 0.9: 0.981 now, 0.109 one frame ago, -0.009 two frames ago, -0.081 from the far end.
    DelayLine line(16, true);
    line.setDelayMs(0.0f);
    EXPECT_FLOAT_EQ(line.delayInSamples(), 0.1f);
    // The delay of 0.1 reads between the current sample and the previous one, and the four-point
    // interpolation also takes a neighbour on each side. The neighbour ahead of the current sample
    // does not exist yet, so the read wraps to the oldest of the 16 slots, written 15 frames ago.
    // The weights 0.981 + 0.109 - 0.009 - 0.081 add up to 1, so a constant signal keeps its level.
    const std::vector<float> out = impulseResponse(line, 16);
    EXPECT_NEAR(out[0], 0.981f, 1e-5f);
    EXPECT_NEAR(out[1], 0.109f, 1e-5f);
    EXPECT_NEAR(out[2], -0.009f, 1e-5f);
    for (int n = 3; n < 15; ++n) EXPECT_EQ(out[n], 0.0f) << n;
    EXPECT_NEAR(out[15], -0.081f, 1e-5f);
}

TEST(DelayLine, DelayIsClampedToTheBuffer) {
    struct Case {
        float ms;
        float samples;
    };
    // No sample rate is set, so 44.1 samples per millisecond apply: 99 ms give 4365.9, while 100
    // ms would be 4410 and is held at 4409, the size less one. 0.001 ms would be 0.0441 samples
    // and is raised to 0.1. NaN must land on the lower bound too, as it would otherwise end up in
    // a read index.
    for (const Case c : {Case{-5.0f, 0.1f}, Case{0.001f, 0.1f}, Case{99.0f, 4365.9f},
                         Case{100.0f, 4409.0f}, Case{1e30f, 4409.0f}, Case{NAN, 0.1f}}) {
        SCOPED_TRACE(c.ms);
        DelayLine line(4410, true);
        line.setDelayMs(c.ms);
        EXPECT_NEAR(line.delayInSamples(), c.samples, 1e-3f);
    }
}

TEST(DelayLine, LongestDelayReadsTheSampleJustBeforeBeingOverwritten) {
    DelayLine line(4410, false);
    // 1000 ms ask for 44100 samples, far more than the buffer holds, so the delay becomes 4409 and
    // the echo arrives in the last frame that the search covers.
    line.setDelayMs(1000.0f);
    EXPECT_EQ(impulseReturn(line, 4410), 4409);
}

TEST(DelayLine, FixedLineWithoutInterpolationDelaysWholeSamples) {
    // 35 ms at 44100 Hz are 1543.5 samples; the read index lies before the fractional position.
    DelayLine line(4410, false);
    line.setDelayMs(35.0f);
    EXPECT_EQ(impulseReturn(line, 4410), 1544);
}

TEST(DelayLine, IntegerDelayWithInterpolationIsExact) {
    DelayLine line(441, true);
    // At 40000 Hz one millisecond is a whole number of samples, so the fractional part vanishes
    // and the neighbours' weights must come out as zero up to rounding.
    line.setSampleRate(40000.0f);
    line.setDelayMs(1.0f);  // 40 samples
    EXPECT_NEAR(line.delayInSamples(), 40.0f, 1e-3f);
    const std::vector<float> out = impulseResponse(line, 60);
    for (int n = 0; n < 60; ++n) EXPECT_NEAR(out[n], n == 40 ? 1.0f : 0.0f, 1e-4f) << n;
}

TEST(DelayLine, SampleRateChangeKeepsTheDelayInMilliseconds) {
    DelayLine line(441, true);
    line.setDelayMs(2.0f);
    EXPECT_NEAR(line.delayInSamples(), 88.2f, 1e-3f);
    // The delay is not set again: the line has to remember the 2 ms and work out 2 * 48 = 96
    // samples from them.
    line.setSampleRate(48000.0f);
    EXPECT_NEAR(line.delayInSamples(), 96.0f, 1e-3f);
}

TEST(DelayLine, FillEmptiesTheBufferButKeepsTheDelay) {
    DelayLine line(441, false);
    line.setDelayMs(1.0f);
    for (int n = 0; n < 441; ++n) line.process(1.0f);
    line.fill(0.0f);
    EXPECT_NEAR(line.delayInSamples(), 44.1f, 1e-3f);
    // The delay is still 44.1 samples, so the first frames read slots written before the fill, and
    // a 1 left there would come out.
    for (int n = 0; n < 441; ++n) ASSERT_EQ(line.process(0.0f), 0.0f) << n;
}

TEST(DelayLine, LineLongerThanTheLimitOrWithoutBufferStaysSilent) {
    // 4411 is one more than the longest line accepted above, and 0 and -3 leave nothing to
    // allocate. Setting a delay, filling and processing must all cope with such a line. The 5000
    // frames are more than any of these sizes, so an input of 1 would have had time to come back.
    for (int size : {4411, 0, -3}) {
        SCOPED_TRACE(size);
        DelayLine line(size, true);
        line.setDelayMs(1.0f);
        line.fill(1.0f);
        for (int n = 0; n < 5000; ++n) ASSERT_EQ(line.process(1.0f), 0.0f);
    }
}

TEST(Lfo, TriangleDropsItsOvershootAtBothEnds) {
    Lfo lfo;
    lfo.setSampleRate(2.0f);
    lfo.setRate(0.3f, Lfo::kTriangle);  // increment 0.3
    // A step past an end is cut to that end, not reflected: 0.9 + 0.3 = 1.2 becomes 1.0, and the
    // fall then starts from there with 0.7. In the same way 0.1 - 0.3 becomes 0.0 before the rise
    // to 0.3.
    const float expected[] = {0.3f, 0.6f, 0.9f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f, 0.3f};
    for (float e : expected) EXPECT_NEAR(lfo.step(), e, 1e-6f);
}

TEST(Lfo, SineStartsAtTheMiddleRisingAndCompletesRateCyclesPerRateSteps) {
    Lfo lfo;
    lfo.setSampleRate(1000.0f);
    lfo.setRate(10.0f, Lfo::kSine);  // 100 steps per cycle
    float first = lfo.step();
    EXPECT_GT(first, 0.5f);
    EXPECT_LT(first, 0.6f);
    // The first step is already taken, so counting from 2 ends at step 25, a quarter cycle and the
    // maximum. Step 75 is then the minimum and step 100 the middle again. output() reads the value
    // without moving the oscillator.
    for (int n = 2; n <= 25; ++n) lfo.step();
    EXPECT_NEAR(lfo.output(), 1.0f, 1e-5f);
    for (int n = 26; n <= 75; ++n) lfo.step();
    EXPECT_NEAR(lfo.output(), 0.0f, 1e-5f);
    for (int n = 76; n <= 100; ++n) lfo.step();
    EXPECT_NEAR(lfo.output(), 0.5f, 1e-5f);
    EXPECT_EQ(lfo.rate(), 10.0f);
}

TEST(Lfo, SineKeepsItsDepthThroughAnHourOfVibratoAt88kHz) {
    // Stepped every 5th frame: 63.5 million steps, at a rate where a phasor left to itself
    // swings 70 % wider within the hour. The long runs take it to 10^10 frames.
    Lfo lfo;
    lfo.setSampleRate(88200.0f);
    lfo.setRate(35.0f, Lfo::kSine);
    // One cycle takes 88200 / 35 = 2520 steps; the two extra ones make sure that a swing measured
    // from any phase covers both extremes.
    const int cycle = 88200 / 35 + 2;
    auto swing = [&] {
        float low = 1.0f, high = 0.0f;
        for (int n = 0; n < cycle; ++n) {
            const float v = lfo.step();
            low = std::fmin(low, v);
            high = std::fmax(high, v);
        }
        return high - low;
    };
    const float first = swing();
    for (int64_t n = 0; n < 3600 * 88200 / 5; ++n) lfo.step();
    EXPECT_NEAR(swing(), first, 1e-5f);
}

TEST(Lfo, SineAtRateZeroHoldsTheMiddle) {
    Lfo lfo;
    lfo.setSampleRate(44100.0f);
    lfo.setRate(0.0f, Lfo::kSine);
    // The comparison is exact: a rate of zero must not let even rounding move the value.
    for (int n = 0; n < 10; ++n) EXPECT_EQ(lfo.step(), 0.5f);
}

TEST(Lfo, SetPhaseJumpsWithinRangeAndKeepsTheDirection) {
    Lfo lfo;
    lfo.setSampleRate(10.0f);
    lfo.setRate(1.0f, Lfo::kTriangle);  // increment 0.2
    for (int n = 0; n < 6; ++n) lfo.step();  // 0.2 .. 1.0, then falling 0.8
    EXPECT_NEAR(lfo.output(), 0.8f, 1e-6f);
    lfo.setPhase(0.5f);
    EXPECT_NEAR(lfo.step(), 0.3f, 1e-6f);  // still falling
    // Values outside 0 to 1 are dropped, not clamped; clamping would give 0 or 1 here instead of
    // the 0.3 already reached.
    for (float ignored : {-0.1f, 1.1f}) {
        lfo.setPhase(ignored);
        EXPECT_NEAR(lfo.output(), 0.3f, 1e-6f);
    }
}

TEST(Lfo, UnknownModeHoldsItsValue) {
    Lfo lfo;
    lfo.setSampleRate(10.0f);
    lfo.setRate(1.0f, Lfo::kTriangle);
    lfo.step();
    // 7 is none of the modes. The change of mode keeps the 0.2 of the first step, and further
    // steps leave it there.
    lfo.setRate(1.0f, 7);
    EXPECT_NEAR(lfo.step(), 0.2f, 1e-6f);
    EXPECT_NEAR(lfo.step(), 0.2f, 1e-6f);
}

// Four triangles stepped side by side, some lanes held on some steps, handed back and taken up
// again now and then: every value and every turn as each oscillator gives them alone, at rates
// that turn within a step, that jump past both ends at once, that stand still, and at NaN.
TEST(Lfo, FourTrianglesInLanesStepAsEachAlone) {
    // At the sample rate of 44.1 set below, the increment is 2 * rate / 44.1. Rate 11 moves by
    // about 0.5 per step, and rate 40 by about 1.8, more than the whole range.
    const float rates[][4] = {{0.37f, 2.9f, 0.0f, 11.0f}, {1e-3f, 0.5f, 40.0f, NAN}};
    for (const auto& rate : rates) {
        Lfo alone[4], side[4];
        for (int k = 0; k < 4; ++k)
            for (Lfo* lfo : {&alone[k], &side[k]}) {
                lfo->setSampleRate(44.1f);
                lfo->setRate(rate[k], Lfo::kTriangle);
                lfo->setPhase(0.25f * k);
            }
        Lfo* const lanesOf[4] = {&side[0], &side[1], &side[2], &side[3]};
        ASSERT_TRUE(TriangleLanes::fit(lanesOf));
        TriangleLanes lanes(lanesOf);
        uint32_t pattern = 12345;
        for (int n = 0; n < 3000; ++n) {
            pattern = pattern * 1664525u + 1013904223u;
            // The top four bits of the generator choose which lanes move, bit k standing for lane
            // k. Every seventh step moves all four.
            const int which = n % 7 == 0 ? 0xf : static_cast<int>(pattern >> 28);
            alignas(16) float got[4];
            _mm_store_ps(got, lanes.step(lanes::lanesOf(which)).v);
            for (int k = 0; k < 4; ++k) {
                // A lane that is held must report its last value, so its counterpart is read with
                // output() and not stepped.
                const float expected = (which >> k) & 1 ? alone[k].step() : alone[k].output();
                // The bits are compared because a NaN lane would never equal itself, and because
                // == would let 0 and -0 pass as the same.
                uint32_t a, b;
                std::memcpy(&a, &got[k], sizeof a);
                std::memcpy(&b, &expected, sizeof b);
                ASSERT_EQ(a, b) << "lane " << k << " step " << n;
            }
            if (n % 97 == 0) {
                // The lanes work on their own copy of the state, so it has to be stored in the
                // oscillators before new lanes are loaded from them. A direction lost on the way
                // would show at one of the next steps.
                lanes.store(lanesOf);
                lanes = TriangleLanes(lanesOf);
            }
        }
    }
    Lfo sine;
    Lfo* const notAllTriangles[4] = {&sine, &sine, &sine, &sine};
    EXPECT_FALSE(TriangleLanes::fit(notAllTriangles));
}

TEST(StateVariableFilter, FirstSampleOfAUnitStepGivesTheCoefficientPowers) {
    StateVariableFilter filter;
    filter.set(1000.0f, 0.7f, 44100.0f);
    // The same expression in the same float precision, so that the comparisons below can be exact.
    const float c = 2.0f * sinOf(3.1415927f * 1000.0f / 44100.0f);
    EXPECT_EQ(filter.currentCoefficient(), c);
    // From zero states the high output is the input, 1. The band takes c times that, and the low
    // output c times the band just updated, all within one frame: with c about 0.142 this gives
    // about 0.020.
    EXPECT_EQ(filter.process(1.0f), c * c);
    EXPECT_EQ(filter.high(), 1.0f);
    EXPECT_EQ(filter.band(), c);
    EXPECT_EQ(filter.low(), c * c);
}

TEST(StateVariableFilter, SetKeepsTheStateAndSampleRateChangeClearsIt) {
    StateVariableFilter filter;
    filter.set(500.0f, 1.0f, 44100.0f);
    for (int n = 0; n < 100; ++n) filter.process(1.0f);
    const float low = filter.low();
    filter.set(800.0f, 1.0f, 44100.0f);
    EXPECT_EQ(filter.low(), low);
    filter.setSampleRate(22050.0f);
    EXPECT_EQ(filter.low(), 0.0f);
    EXPECT_EQ(filter.band(), 0.0f);
    EXPECT_EQ(filter.high(), 0.0f);
    // The new coefficient comes from the latest cutoff, 800 Hz, which the filter has to remember
    // even though its states are cleared.
    EXPECT_EQ(filter.currentCoefficient(), 2.0f * sinOf(3.1415927f * 800.0f / 22050.0f));
}

TEST(StateVariableFilter, TinyInputAndStatesAreFlushed) {
    StateVariableFilter filter;
    filter.set(1000.0f, 1.0f, 44100.0f);
    EXPECT_EQ(filter.process(5e-9f), 0.0f);
    EXPECT_EQ(filter.high(), 0.0f);
}

TEST(StateVariableFilter, LowOutputPassesDcAndHighOutputBlocksIt) {
    StateVariableFilter filter;
    filter.set(400.0f, 1.3f, 44100.0f);
    // A second is ample for settling. At rest the band and high outputs are zero, which leaves the
    // low output equal to the input.
    for (int n = 0; n < 44100; ++n) filter.process(0.5f);
    EXPECT_NEAR(filter.low(), 0.5f, 1e-4f);
    EXPECT_NEAR(filter.high(), 0.0f, 1e-4f);
}

TEST(AllpassStage, CornerSetsTheCoefficient) {
    struct Case {
        float corner, coefficient;
    };
    // The coefficient is (1 - corner) / (1 + corner), so it falls from 1 at corner 0 to 0 at
    // corner 1.
    for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.054f, (1.0f - 0.054f) / 1.054f}}) {
        SCOPED_TRACE(c.corner);
        AllpassStage stage;
        stage.setCorner(c.corner);
        EXPECT_EQ(stage.currentCoefficient(), c.coefficient);
    }
}

TEST(AllpassStage, RecursionAndTinyInput) {
    AllpassStage stage;
    stage.setCorner(1.0f / 3.0f);  // a = 0.5
    // The output is the memory less a times the input, and the new memory is the input plus a
    // times the output: 0 - 0.5 = -0.5, then 1 - 0.25 = 0.75. The last step gives 0.75 - 0.5 =
    // 0.25 and 1 + 0.125 = 1.125, which holds only if the tiny input between them left the memory
    // untouched.
    EXPECT_FLOAT_EQ(stage.process(1.0f), -0.5f);
    EXPECT_FLOAT_EQ(stage.memory(), 0.75f);
    // A vanishing input gives 0 and leaves the memory alone.
    EXPECT_EQ(stage.process(5e-9f), 0.0f);
    EXPECT_FLOAT_EQ(stage.memory(), 0.75f);
    EXPECT_FLOAT_EQ(stage.process(1.0f), 0.25f);  // 0.75 - 0.5
    EXPECT_FLOAT_EQ(stage.memory(), 1.125f);
}

TEST(AllpassStage, ResetClearsTheMemoryAndKeepsTheCorner) {
    AllpassStage stage;
    stage.setCorner(0.2f);
    stage.process(1.0f);
    stage.reset();
    EXPECT_EQ(stage.memory(), 0.0f);
    EXPECT_EQ(stage.currentCoefficient(), (1.0f - 0.2f) / (1.0f + 0.2f));
}

// Lines stepped together through the stretches of runs give, bit for bit, what each line gives
// alone through process and setDelayMs: runs whose reads and writes wrap inside them, stretches
// of every length from none on, delays that are NaN, infinite, negative, below a tenth of a
// sample or past the line, lanes left alone, inputs side by side or interleaved.
TEST(DelayLine, LinesSteppedTogetherThroughStretchesMatchEachLineAlone) {
    // 0.03 ms is under two samples, where a frame reads what the next one writes.
    const float kOddDelays[] = {NAN, INFINITY, -INFINITY, -3.0f, 0.0f, 1e-4f, 0.03f, 9.99f, 10.0f, 1e9f};
    struct Case {
        int count, size, inStride;
    };
    // With 9 slots the reads and writes wrap many times in a longer block; with 441 they do so
    // only now and then.
    for (const Case c : {Case{2, 9, 1}, Case{2, 441, 1}, Case{2, 9, 2}, Case{2, 441, 2}, Case{4, 9, 2},
                         Case{4, 441, 2}, Case{4, 9, 1}}) {
        const int count = c.count, size = c.size, inStride = c.inStride;
        DelayLine* together[4];
        DelayLine* alone[4];
        for (int k = 0; k < count; ++k) {
            together[k] = new DelayLine(size, true);
            alone[k] = new DelayLine(size, true);
        }
        uint32_t seed = 12345u + static_cast<uint32_t>(size * count);
        const auto next = [&seed] {
            // The low bits of such a generator repeat after short periods, so they are shifted out
            // before the callers take remainders.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        float signal[4][2 * ControlTicks::kMaxFrames];
        float out[ControlTicks::kMaxFrames][4];
        for (int block = 0; block < 60; ++block) {
            const int frames = 1 + static_cast<int>(next() % ControlTicks::kMaxFrames);
            int32_t counters[ControlTicks::kMaxFrames];
            // Starting the counters at 0 to 4 shifts the ticks within the block, so that the
            // stretch before the first tick varies in length.
            const int32_t first = static_cast<int32_t>(next() % 5);
            for (int i = 0; i < frames; ++i) counters[i] = first + i;
            ControlTicks ticks;
            ticks.plan(counters, frames);
            for (int k = 0; k < count; ++k)
                for (int i = 0; i < frames; ++i)
                    signal[k][inStride * i] = static_cast<float>(next() % 2001) / 1000.0f - 1.0f;
            float delays[ControlTicks::kMaxFrames][4];
            int masks[ControlTicks::kMaxFrames];
            for (int t = 0; t < ticks.ticks(); ++t) {
                // Bits for lines that do not exist are cleared. A mask of 0 is possible and must
                // leave every delay as it was.
                masks[t] = static_cast<int>(next() % 16) & ((1 << count) - 1);
                for (int k = 0; k < count; ++k)
                    delays[t][k] = next() % 8 == 0 ? kOddDelays[next() % 10]
                                                   : static_cast<float>(next() % 1000) / 1000.0f * 12.0f;
            }
            const float* in[4] = {signal[0], signal[1], signal[2], signal[3]};
            // At tick t the callback offers a delay for each line, but only the lines whose bit is
            // set in the returned mask may take it; the others have to ignore the value.
            DelayLine::processStretches(together, count, in, inStride, out, ticks, [&](int t, float* ms) {
                for (int k = 0; k < count; ++k) ms[k] = delays[t][k];
                return masks[t];
            });
            int start = 0;
            // The reference runs the frames before tick t with the old delay and then sets the new
            // one, so the frame of the tick is the first to use it. The extra pass at t ==
            // ticks.ticks() covers the frames after the last tick, with no delay to set.
            for (int t = 0; t <= ticks.ticks(); ++t) {
                for (int i = start; i < ticks.frame(t); ++i)
                    for (int k = 0; k < count; ++k) {
                        const float expected = alone[k]->process(signal[k][inStride * i]);
                        ASSERT_EQ(std::memcmp(&expected, &out[i][k], sizeof expected), 0)
                            << "lines " << count << " of " << size << ", stride " << inStride << ", block "
                            << block << ", frame " << i;
                    }
                if (t == ticks.ticks()) break;
                for (int k = 0; k < count; ++k)
                    if (masks[t] & (1 << k)) alone[k]->setDelayMs(delays[t][k]);
                start = ticks.frame(t);
            }
            // The lines live on through all 60 blocks, so a wrong delay or write position left by
            // one block would also spoil the blocks after it.
            for (int k = 0; k < count; ++k)
                ASSERT_EQ(together[k]->delayInSamples(), alone[k]->delayInSamples());
        }
        for (int k = 0; k < count; ++k) {
            delete together[k];
            delete alone[k];
        }
    }
}
