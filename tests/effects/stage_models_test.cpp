// The valve and the rotary speaker in runs against small frame-by-frame models of their formulas,
// built from the same blocks: the same bits for every session.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "dsp/organ_math.h"
#include "dsp/allpass_stage.h"
#include "dsp/control_ticks.h"
#include "dsp/delay_line.h"
#include "dsp/flush.h"
#include "dsp/level_ramp.h"
#include "dsp/lfo.h"
#include "dsp/state_variable_filter.h"
#include "effects/rotary_speaker.h"
#include "effects/valve_overdrive.h"
#include "params/parameter_values.h"

namespace {

// Comparing bit patterns instead of values lets a NaN match the same NaN and tells -0.0f from
// 0.0f, neither of which == does.
uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The valve one frame at a time: ramp on every 10th counter, then the voicing of the frame.
struct ValveModel {
    // Held by reference, so a frame sees a changed value at once. The same object serves the real
    // stage, and it must outlive the model.
    const ParameterValues& params;
    // The three gains follow from level but are refreshed only in a ramp step of frame(), so a new
    // level has no effect on them until ramping is set.
    float level = 0.0f, dryDriven = 0.0f, wetClean = 0.0f, dryClean = 0.0f;
    bool ramping = false;
    StateVariableFilter input, shape, tone, output;

    explicit ValveModel(const ParameterValues& p) : params(p) {}
    // The tone corner depends on kTone, from 800 Hz at 0 to 3800 Hz at 1, so this must run again
    // after a change of that parameter as well as of the rate.
    void setRate(float rate) {
        output.set(2700.0f, 1.2f, rate);
        input.set(190.0f, 1.5f, rate);
        shape.set(1100.0f, 1.5f, rate);
        tone.set(params[kTone] * 3000.0f + 800.0f, 0.7f, rate);
    }
    // Exact comparison: 0.99 counts as off, which is why randomValue() deals that value out.
    bool on() const { return params[kValveOn] == 1.0f; }
    void frame(float& x, int32_t counter) {
        // The ramp step comes before the early return below, so a valve that is off but still
        // fading keeps processing. In the frame where rampTowards() reports the end, the input
        // already passes untouched.
        if (counter % 10 == 0 && ramping) {
            ramping = rampTowards(level, on(), params[kValveMix], 0.05f);
            dryDriven = 2.0f - level;
            wetClean = level * 0.75f;
            dryClean = (1.0f - level) * 0.25f;
        }
        // Off and at rest, x keeps its exact bits and no filter is stepped, so the filters hold
        // their old state until the valve is switched on again.
        if (!on() && !ramping) return;
        // The added 0.1 keeps the division finite at zero drive: d runs from 0.2 (inverse 5) at
        // drive 0 to 2.2 at drive 1.
        const float d = (params[kDrive] + 0.1f) * 2.0f, sine = sinOf(d), inverse = 1.0f / d;
        float y;
        // At a drive of exactly 0 the input and shape filters are not stepped and keep their
        // state, while tone and output run in both branches.
        if (params[kDrive] > 0.0f) {
            input.process(x);
            const float t = atanOf(input.low() * (8.0f * d));
            shape.process(6.0f * t);
            float s = shape.high() + (shape.band() + 0.25f * atanOf((4.0f * d) * x));
            // The threshold is tested against the raw input, not the shaped signal. A NaN input
            // compares false and skips the clip, and so does a zero input at threshold 0.
            if (std::fabs(x) > params[kValveSet]) s = atanOf(10.0f * s);
            tone.process(s);
            y = ((tone.low() * level * sine) + dryDriven * x) * sine * inverse;
        } else {
            tone.process(x);
            // With d at 0.2, a level of 0 gives 0.25 * 5 = 1.25 times the dry input and no tone
            // signal; a level of 1 gives 0.75 times the tone output and no dry input.
            y = dryClean * x * inverse + tone.low() * wetClean;
        }
        output.process(y);
        x = flush(output.low());
    }
};

// The rotary speaker one frame at a time; an absent line gives silence.
struct RotaryModel {
    const ParameterValues& params;
    // The model does not own its lines. Null marks an absent one, which line() turns into silence
    // and delay() ignores.
    DelayLine* lines[RotarySpeaker::kNumLines] = {};
    Lfo hornLfoA, hornLfoB, drumLfoA, drumLfoB;
    StateVariableFilter crossover, presence, bottom;
    // Two chains of four: stages 4 to 7 make phaseOutA and stages 0 to 3 make phaseOutB.
    AllpassStage stages[8];
    // Cleared when the microphone spread changes; the next rotors() call then derives the spread
    // values afresh, so a change waits for the next counter divisible by 100.
    bool spreadReady = false;
    float drumSpeed = 0.0f, hornSpeed = 0.0f, gain = 0.0f, offset = 0.0f, weight = 0.0f, feedback = 0.0f;
    float hornPhaseA = 0.0f, hornPhaseB = 0.0f, drumPhaseA = 0.0f, drumPhaseB = 0.0f;
    float hornModA = 0.0f, hornModB = 0.0f, drumModA = 0.0f, drumModB = 0.0f;
    float phaseOutA = 0.0f, phaseOutB = 0.0f, echo1 = 0.0f, echo2 = 0.0f, echo1Previous = 0.0f;

    explicit RotaryModel(const ParameterValues& p) : params(p) {}
    float line(int which, float x) { return lines[which] ? lines[which]->process(x) : 0.0f; }
    void delay(int which, float ms) {
        if (lines[which]) lines[which]->setDelayMs(ms);
    }
    // Covers filters and LFOs only. The delay lines get their rate from the session, which also
    // has to set their lengths.
    void setRate(float rate) {
        crossover.set(400.0f, 1.3f, rate);
        presence.set(2500.0f, 0.5f, rate);
        bottom.set(200.0f, 0.9f, rate);
        for (Lfo* lfo : {&hornLfoA, &hornLfoB, &drumLfoA, &drumLfoB}) lfo->setSampleRate(rate);
    }
    void rotors() {
        // Friction scales the speed steps by 1 to 4. With friction 0 and kHornFast 0.7, the horn
        // climbs from 0 to 7 in steps of 0.012: step 584 would reach 7.008 and is cut to 7.
        const float c = 3.0f * params[kBeltFriction] + 1.0f;
        if (params[kSpeed] > 0.5f) {
            const float drumTarget = 10.0f * params[kDrumFast], hornTarget = 10.0f * params[kHornFast];
            // In fast mode a speed climbs by steps, but one already above its target drops there
            // at once. Slow mode mirrors this: it steps down and jumps up.
            if (drumTarget > drumSpeed) drumSpeed += 0.0045f * c;
            if (drumSpeed > drumTarget) drumSpeed = drumTarget;
            if (hornTarget > hornSpeed) hornSpeed += 0.012f * c;
            if (hornSpeed > hornTarget) hornSpeed = hornTarget;
        } else {
            const float drumTarget = 10.0f * params[kDrumSlow], hornTarget = 10.0f * params[kHornSlow];
            if (drumSpeed > drumTarget) drumSpeed -= 0.0035f * c;
            if (drumTarget > drumSpeed) drumSpeed = drumTarget;
            if (hornSpeed > hornTarget) hornSpeed -= 0.008f * c;
            if (hornTarget > hornSpeed) hornSpeed = hornTarget;
        }
        // m runs from 0.4 to 1.2. At 0.4, gain is 1.8 and offset -0.4, so a phase of 0 maps to
        // -0.4, 0.5 to 0.5 and 1 to 1.4; weight is 1.02. At 1.2, weight falls to 0.06. Setting the
        // phases also restarts the four LFOs.
        if (!spreadReady) {
            const float m = (params[kMicrophoneSpread] + 0.5f) * 0.8f;
            gain = m + m + 1.0f;
            offset = (1.0f - gain) * 0.5f;
            hornLfoA.setPhase(0.0f);
            hornLfoB.setPhase(m * 0.5f);
            drumLfoA.setPhase(0.0f);
            drumLfoB.setPhase(m * 0.5f);
            spreadReady = true;
            weight = 1.5f - m * 1.2f;
            feedback = weight * 0.1f;
        }
        for (Lfo* lfo : {&drumLfoA, &drumLfoB}) lfo->setRate(drumSpeed * 5.0f, Lfo::kTriangle);
        for (Lfo* lfo : {&hornLfoA, &hornLfoB}) lfo->setRate(hornSpeed * 5.0f, Lfo::kTriangle);
    }
    void modulators() {
        hornPhaseA = hornLfoA.step();
        // For the delay of line D, hornPhaseB is briefly the mirror image of phase A; the second
        // LFO's value replaces it below, before the modulation is formed. With phase A at 0.25,
        // line C gets 10.2 ms and line D 17.6 ms.
        hornPhaseB = 1.0f - hornPhaseA;
        delay(RotarySpeaker::kLineC, hornPhaseA * 0.8f + 10.0f);
        delay(RotarySpeaker::kLineD, hornPhaseB * 0.8f + 17.0f);
        hornPhaseB = hornLfoB.step();
        hornModA = gain * hornPhaseA + offset;
        hornModB = gain * hornPhaseB + offset;
        const float cornerA = (1.0f - cosOf(hornPhaseA * 1.8f) + 1.0f) * 0.054f;
        const float cornerB = (1.0f - cosOf(hornPhaseB * 1.8f) + 1.0f) * 0.054f;
        for (int k = 0; k < 4; ++k) {
            stages[4 + k].setCorner(cornerA);
            stages[k].setCorner(cornerB);
        }
        // With kDrumSlow at 0, LFO A stands still and drumPhaseA keeps its last value. drumPhaseB
        // then still holds LFO B's value from the previous call, not the mirror image, and that is
        // what sets line E's delay.
        if (params[kDrumSlow] > 0.0f) {
            drumPhaseA = drumLfoA.step();
            drumPhaseB = 1.0f - drumPhaseA;
        }
        if (params[kComplexOn] > 0.5f) {
            delay(RotarySpeaker::kLineF, drumPhaseA + 15.0f);
            delay(RotarySpeaker::kLineE, drumPhaseB + 25.0f);
        }
        // LFO B steps regardless of both conditions above, so its phase moves on even while LFO A
        // stands still.
        drumPhaseB = drumLfoB.step();
        drumModA = gain * drumPhaseA + offset;
        drumModB = gain * drumPhaseB + offset;
    }
    void frame(float x, int32_t counter, float& left, float& right) {
        // Counters divisible by 100 are divisible by 5 too, so rotors() has to run before
        // modulators() for new LFO rates to count in the same frame.
        if (counter % 100 == 0) rotors();
        crossover.process(x);
        const float drum = 5.0f * crossover.low();
        float horn = crossover.high();
        presence.process(horn);
        bottom.process(horn);
        // 0.3 is a double here, so the sum is formed in double and rounded once. Writing 0.3f
        // could change the last bit and fail the comparison.
        horn = static_cast<float>(horn + presence.low() * 0.3);
        const float hornLow = bottom.low();
        if (counter % 5 == 0) modulators();
        const bool drumMoves = params[kDrumSlow] > 0.0f;
        const float drumA = drumMoves ? (drumModA * 0.6f + 1.0f) * drum : drum;
        const float drumB = drumMoves ? (drumModB * 0.6f + 1.0f) * drum : drum;
        // The modulators are crossed: side A scales the horn by B's and its low part by A's, and
        // side B the other way round.
        float hornA = flush(horn * (hornModB + 3.0f) * 3.3f - hornLow * 16.5f * (hornModA + 3.0f));
        float hornB = flush(horn * (hornModA + 3.0f) * 3.3f - hornLow * 16.5f * (hornModB + 3.0f));
        // The signal passes stages 7, 6, 5, 4 in that order, with a third of the chain's output
        // from the previous frame fed back into its input.
        phaseOutA = stages[4].process(stages[5].process(stages[6].process(stages[7].process(phaseOutA * 0.33f + horn))));
        phaseOutB = stages[0].process(stages[1].process(stages[2].process(stages[3].process(phaseOutB * 0.33f + horn))));
        hornA += phaseOutA;
        hornB += phaseOutB;
        // Both echoes feed back with one frame of delay: echo2 has not been updated yet at this
        // point, and the next line takes echo1Previous because echo1 is already new.
        echo1 = flush(line(RotarySpeaker::kLineA, hornA + drumA - hornB * 0.3f - feedback * echo2));
        echo2 = flush(line(RotarySpeaker::kLineB, hornB + drumB - hornA * 0.3f - feedback * echo1Previous));
        echo1Previous = echo1;
        float channel1, channel2;
        // Lines E and F are fed only in complex mode and keep their contents otherwise. The
        // modulated drum signals reach the channels directly only in the simple branch; here they
        // arrive through the echoes.
        if (params[kComplexOn] > 0.5f) {
            const float c1 = line(RotarySpeaker::kLineC, hornA), e1 = line(RotarySpeaker::kLineE, echo1);
            // The grouping and the double 1.5 fix where rounding happens, so regrouping the terms
            // can break the match in bits.
            channel1 = static_cast<float>(1.5 * horn + (e1 + (hornA * 0.3f + echo1 * 1.5f + c1)) + 1.5 * drum);
            const float c2 = line(RotarySpeaker::kLineD, hornB), e2 = line(RotarySpeaker::kLineF, echo2);
            channel2 = static_cast<float>(1.5 * horn + (e2 + (hornB * 0.3f + echo2 * 1.5f + c2)) + 1.5 * drum);
        } else {
            const float c1 = line(RotarySpeaker::kLineC, hornA);
            channel1 = static_cast<float>((hornA * 0.3f + echo1 * 1.5f + c1 + drumA) + 1.5 * horn + 1.5 * drum);
            const float c2 = line(RotarySpeaker::kLineD, hornB);
            channel2 = static_cast<float>((hornB * 0.3f + echo2 * 1.5f + c2 + drumB) + 1.5 * horn + 1.5 * drum);
        }
        channel1 *= 0.033f;
        channel2 *= 0.033f;
        // Each output is the other channel plus its own times weight: nearly equal parts at spread
        // 0 (1.02), almost only the opposite channel at spread 1 (0.06).
        left = (weight * channel1 + channel2) * params[kVolumeMaster];
        right = (weight * channel2 + channel1) * params[kVolumeMaster];
    }
};

// The session applies these once in this order and later picks its random changes from them.
constexpr int kEffectParameters[] = {kValveOn, kDrive, kValveSet, kTone, kValveMix, kSpeed, kDrumSlow,
                                     kDrumFast, kHornSlow, kHornFast, kBeltFriction, kMicrophoneSpread,
                                     kComplexOn, kVolumeMaster};

float randomValue(std::mt19937& random, int index) {
    // Of eight picks, five switch the valve on, one gives 0.99 and two give 0. Drive and slow drum
    // speed are 0 at least a quarter of the time, so their special branches are reached.
    const int pick = static_cast<int>(random() % 8);
    switch (index) {
    case kValveOn: return pick < 5 ? 1.0f : (pick == 5 ? 0.99f : 0.0f);
    case kSpeed: case kComplexOn: return pick < 4 ? 1.0f : 0.0f;
    case kDrive: case kDrumSlow: return pick < 2 ? 0.0f : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    }
}

// Both stages and both models fed the same input, with changes, suspends and rate changes
// between runs as the chain makes them; a line the session leaves out is absent on both sides.
void expectSameSession(float rate, uint32_t seed, unsigned absentLines) {
    SCOPED_TRACE(testing::Message() << "rate " << rate << " seed " << seed << " absent " << absentLines);
    std::mt19937 random(seed);
    ParameterValues params;
    ValveOverdrive valve(params);
    RotarySpeaker rotary(params);
    ValveModel valveModel(params);
    RotaryModel rotaryModel(params);
    std::vector<std::unique_ptr<DelayLine>> owned;
    for (int which = 0; which < RotarySpeaker::kNumLines; ++which) {
        if (absentLines & (1u << which)) continue;
        const bool interpolate = which >= RotarySpeaker::kLineC;
        // A present line gets two separate buffers, one for the stage and one for the model,
        // because processing a sample changes a line's history.
        owned.push_back(std::make_unique<DelayLine>(4410, interpolate));
        rotary.setLine(static_cast<RotarySpeaker::Line>(which), owned.back().get());
        owned.push_back(std::make_unique<DelayLine>(4410, interpolate));
        rotaryModel.lines[which] = owned.back().get();
    }
    const auto setRate = [&](float r) {
        valve.setOutputFilterRate(r);
        rotary.setFilterRate(r);
        rotary.setLineRate(r);
        rotary.setLfoRate(r);
        valve.setDriveFilterRate(r);
        valve.setToneFilterRate(r);
        valveModel.setRate(r);
        rotaryModel.setRate(r);
        // A line gets its rate before its delay in milliseconds is set. Line B's fixed delay is
        // set only if line A is present too.
        for (DelayLine* line : rotaryModel.lines)
            if (line) line->setSampleRate(r);
        if (DelayLine* a = rotaryModel.lines[RotarySpeaker::kLineA]) {
            a->setDelayMs(RotarySpeaker::kReflectionAMs);
            if (DelayLine* b = rotaryModel.lines[RotarySpeaker::kLineB]) b->setDelayMs(RotarySpeaker::kReflectionBMs);
        }
    };
    // The old value is read first and the new one stored before the stage is told. The valve set
    // point, complex mode and master volume need no call here, since the models read them from
    // params in each frame.
    const auto apply = [&](int index, float v) {
        const float old = params[index];
        params.set(index, v);
        switch (index) {
        case kValveOn:
            valve.applyOnOff(v);
            if (!(v == old)) valveModel.ramping = true;
            break;
        case kDrive: valve.applyDrive(v); break;
        case kTone:
            valve.applyTone(v);
            valveModel.setRate(rate);
            break;
        case kValveMix:
            valve.applyMix(v);
            if (!(v == old)) {
                // The level jumps straight to the new mix, but the gains derived from it move only
                // in a ramp step, hence the ramp when the valve is on.
                valveModel.level = v;
                if (valveModel.on()) valveModel.ramping = true;
            }
            break;
        case kSpeed: rotary.applySpeed(v); break;
        case kDrumSlow: rotary.applyDrumSlow(v); break;
        case kDrumFast: rotary.applyDrumFast(v); break;
        case kHornSlow: rotary.applyHornSlow(v); break;
        case kHornFast: rotary.applyHornFast(v); break;
        case kBeltFriction: rotary.applyBeltFriction(v); break;
        case kMicrophoneSpread:
            rotary.applySpread(v);
            if (!(v == old)) rotaryModel.spreadReady = false;
            break;
        default: break;
        }
    };
    valve.resetRuntimeState();
    rotary.resetRuntimeState();
    setRate(rate);
    for (int index : kEffectParameters) {
        params.set(index, -1.0f);  // every first application acts
        apply(index, randomValue(random, index));
    }

    int32_t counter = 0;
    float phase = 0.0f;
    ControlTicks ticks;
    std::vector<float> mono, modelMono, left, right;
    std::vector<int32_t> counters;
    for (int run = 0; run < 300; ++run) {
        // Every fourth run may reach the full length and the others stay at 30 frames or fewer, so
        // run borders fall at varying distances from the control ticks.
        const int frames = 1 + static_cast<int>(random() % (run % 4 == 0 ? ControlTicks::kMaxFrames : 30));
        mono.resize(frames);
        left.resize(frames);
        right.resize(frames);
        counters.resize(frames);
        const bool silent = random() % 6 == 0;
        const float loudness = random() % 4 == 0 ? 3.0f : 0.3f;
        for (int i = 0; i < frames; ++i) {
            // The counter goes 9999, 10000, 0, 1. Both 10000 and 0 are divisible by 5, 10 and 100,
            // so at the wrap two control ticks follow each other directly.
            counter = counter >= 10000 ? 0 : counter + 1;
            counters[i] = counter;
            phase += 0.0371f;
            mono[i] = silent ? 0.0001f : loudness * (std::sin(phase) + 0.5f * std::sin(2.7f * phase));
        }
        // Copied before processRun(), which overwrites mono with the valve's output; the speaker
        // then reads that output.
        modelMono = mono;
        ticks.plan(counters.data(), frames);
        valve.processRun(mono.data(), ticks);
        rotary.processRun(mono.data(), counters.data(), ticks, left.data(), right.data());
        for (int i = 0; i < frames; ++i) {
            valveModel.frame(modelMono[i], counters[i]);
            // The valve is checked before the speaker model takes its output, so a valve
            // difference is not reported as one of the speaker. The first mismatch ends the
            // session, as filter state would carry it into later frames.
            ASSERT_EQ(bitsOf(mono[i]), bitsOf(modelMono[i])) << "valve, run " << run << " frame " << i;
            float l, r;
            rotaryModel.frame(modelMono[i], counters[i], l, r);
            ASSERT_EQ(bitsOf(left[i]), bitsOf(l)) << "left, run " << run << " frame " << i;
            ASSERT_EQ(bitsOf(right[i]), bitsOf(r)) << "right, run " << run << " frame " << i;
        }
        for (int changes = static_cast<int>(random() % 3); changes > 0; --changes) {
            const int index = kEffectParameters[random() % std::size(kEffectParameters)];
            apply(index, randomValue(random, index));
        }
        // Happens after runs 96, 193 and 290. Both copies of the lines are emptied, while the
        // model's echoes, filters and fed-back chain outputs keep their values.
        if (run % 97 == 96) {
            rotary.resetAllpassStages();
            for (int k = 0; k < 4; ++k) {
                rotaryModel.stages[4 + k].reset();
                rotaryModel.stages[k].reset();
            }
            for (auto& line : owned) line->fill(0.0f);
        }
        // Run 130 is even and doubles the rate, run 261 is odd and sets 11025: a session begun at
        // 8000 goes on at 16000 and then 11025. The variable is updated first because a later tone
        // change reads it.
        if (run % 131 == 130) {
            rate = run % 2 ? 11025.0f : 2.0f * rate;
            setRate(rate);
        }
    }
}

// The valve alone on inputs at the edges of what flush() keeps and past them, in runs of
// lengths around the lane widths: loud ones among a sine, then tiny ones after a silence long
// enough for every filter to empty, fading out and in again on the way.
void expectSameValveOnEdges(float drive, float set) {
    SCOPED_TRACE(testing::Message() << "drive " << drive << " set " << set);
    const float loud[] = {0.0f, -0.0f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, NAN, 0.45f, -3.0f};
    // 1e-8 is the smallest magnitude kept, -0x1.5798ecp-27 the float just past it.
    const float tiny[] = {0.0f, 1e-8f, -0x1.5798ecp-27f, 0x1p-149f, -0x1p-127f, 3e-8f, -1e-7f};
    const int lengths[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, ControlTicks::kMaxFrames};
    ParameterValues params;
    for (const auto& [index, value] : {std::pair{kValveOn, 1.0f}, {kDrive, drive}, {kValveSet, set},
                                       {kTone, 0.4f}, {kValveMix, 0.8f}})
        params.set(index, value);
    ValveOverdrive valve(params);
    ValveModel model(params);
    valve.resetRuntimeState();
    valve.setOutputFilterRate(44100.0f);
    valve.setDriveFilterRate(44100.0f);
    valve.setToneFilterRate(44100.0f);
    model.setRate(44100.0f);
    valve.applyDrive(drive);
    valve.applyTone(0.4f);
    valve.applyOnOff(1.0f);
    // Set by hand, as the session's apply helper is not used here. The model's level starts at 0,
    // so the first runs cover the fade-in.
    model.ramping = true;

    std::mt19937 random(7);
    int32_t counter = 0;
    ControlTicks ticks;
    std::vector<float> mono, modelMono;
    std::vector<int32_t> counters;
    for (int run = 0; run < 160; ++run) {
        if (run == 100 || run == 120) {
            const float on = run == 100 ? 0.0f : 1.0f;
            params.set(kValveOn, on);
            valve.applyOnOff(on);
            model.ramping = true;
        }
        // Runs 0 to 29 are loud, 30 to 49 silent at full length, 50 to 89 tiny, and from 90 on
        // loud again, so the switch-off at 100 and the return at 120 both meet loud input.
        const bool silent = run >= 30 && run < 50;
        const bool quiet = run >= 50 && run < 90;
        // There are 13 lengths and a held value comes every 5 runs; the two share no factor, so
        // held runs land on different lengths.
        const int frames = silent ? ControlTicks::kMaxFrames : lengths[run % std::size(lengths)];
        mono.resize(frames);
        counters.resize(frames);
        // Every fifth run holds one value throughout, which the valve may rest on.
        const float held = quiet ? tiny[random() % std::size(tiny)] : loud[random() % std::size(loud)];
        for (int i = 0; i < frames; ++i) {
            counter = counter >= 10000 ? 0 : counter + 1;
            counters[i] = counter;
            if (silent) mono[i] = 0.0f;
            else if (run % 5 == 4) mono[i] = held;
            else if (quiet) mono[i] = tiny[random() % std::size(tiny)];
            else mono[i] = random() % 2 ? loud[random() % std::size(loud)] : 0.7f * std::sin(0.05f * counter);
        }
        modelMono = mono;
        ticks.plan(counters.data(), frames);
        valve.processRun(mono.data(), ticks);
        for (int i = 0; i < frames; ++i) {
            model.frame(modelMono[i], counters[i]);
            ASSERT_EQ(bitsOf(mono[i]), bitsOf(modelMono[i])) << "run " << run << " frame " << i;
        }
    }
}

}  // namespace

// Drive 0 takes the branch without shaping, where the threshold is not read; 0.6 takes the shaped
// one. There, threshold 0 clips any nonzero number, and 0.5 and 1 let 0.45 through but clip -3.
TEST(StageModels, ValveInRunsFlushesInputsAtTheEdgesAsItsFormulasDo) {
    for (float drive : {0.0f, 0.6f})
        for (float set : {0.0f, 0.5f, 1.0f}) expectSameValveOnEdges(drive, set);
}

// Fifteen sessions, each with its own seed from 1 to 15: five rates, each with no line absent,
// with B absent, and with C and E absent. A failed ASSERT leaves only its own session, so the rest
// still run.
TEST(StageModels, ValveAndSpeakerInRunsSoundAsTheirFormulasFrameByFrame) {
    uint32_t seed = 1;
    for (float rate : {8000.0f, 22050.0f, 44100.0f, 96000.0f, 192000.0f})
        for (unsigned absent : {0u, 1u << RotarySpeaker::kLineB, (1u << RotarySpeaker::kLineE) | (1u << RotarySpeaker::kLineC)})
            expectSameSession(rate, seed++, absent);
}
