// The two manual vibratos: short delay lines swept by one shared sine, faded in and out.
#pragma once

#include <atomic>

#include "dsp/applied_value.h"
#include "dsp/control_ticks.h"
#include "dsp/delay_line.h"
#include "dsp/lfo.h"
#include "params/parameter_values.h"

class Vibrato {
public:
    static constexpr int kUpper = 0;
    static constexpr int kLower = 1;
    // Stepped every 5th frame, the oscillator's rate of 35 sounds at 7 Hz.
    static constexpr float kLfoRate = 35.0f;
    static constexpr float kRampStep = 0.01f;

    explicit Vibrato(const ParameterValues& params) : params(params) {}

    // The lines belong to the chain; an absent line is passed as null.
    void setLines(DelayLine* upper, DelayLine* lower) {
        quietFrames[kUpper] = quietFrames[kLower] = 0;
        vibratoLines[kUpper] = upper;
        vibratoLines[kLower] = lower;
    }

    // Parameter application, from either thread. A value applied again unchanged, as hosts
    // playing automation do every block, leaves the fade and the level alone.
    void applyOnOff(int manual, float value);
    void applyMix(int manual, float mix);

    void setSampleRate(float rate);
    void resetRuntimeState();
    // The oscillator back to its start; a level that a ramp step no longer moves ends where the
    // switch points, on at the Mix value (settling as after a Mix change), off at 0. Audio
    // thread.
    void clearSignalState();
    // A level outside 0..1, which only a wild Mix gives, ends where the switch points, as a
    // level that no ramp step moves does. Audio thread.
    void endWildFades();

    // Every 10th frame, once per manual, upper first.
    void rampTick(int manual);
    // Once per frame.
    void process(float& upperSignal, float& lowerSignal, int sampleCounter);
    // A run of frames in place, ramp ticks included: equals rampTick for both manuals on every
    // 10th frame and process on every frame. The switches and strengths are read once per run.
    void processRun(float* upperSignals, float* lowerSignals, const ControlTicks& ticks);

    float level(int manual) const { return vibratoLevel[manual].load(std::memory_order_relaxed); }
    bool ramping(int manual) const { return vibratoRamping[manual].load(std::memory_order_relaxed); }
    float lfoValue() const { return vibratoLfoValue; }

private:
    // Parameter numbers of each manual's switch, strength and mix.
    static constexpr int kOnOff[2] = {kUpperVibratoOn, kLowerVibratoOn};
    static constexpr int kStrength[2] = {kUpperVibratoStrength, kLowerVibratoStrength};
    static constexpr int kMix[2] = {kUpperVibratoMix, kLowerVibratoMix};

    bool switchedOn(int manual) const { return params[kOnOff[manual]] == 1.0f; }
    // The fade ends where the switch points: on at the Mix value, settling as after a Mix
    // change, off at 0.
    void endFadeAtSwitch(int manual);
    // A running manual's line at a tick: the oscillator stepped unless `stepped` says it has
    // been in this tick, and the delay set from its value.
    void sweep(int manual, float strength, bool& stepped);
    float processManual(int manual, float signal, int sampleCounter);
    // Both manuals switched on for a whole run: the lines through all its stretches at once.
    void processBothOn(float* upperSignals, float* lowerSignals, const ControlTicks& ticks);
    // processRun after its dispatch, and the same built for AVX2.
    void runAll(float* upperSignals, float* lowerSignals, const ControlTicks& ticks);
    void runAllAvx2(float* upperSignals, float* lowerSignals, const ControlTicks& ticks);
    // The dry and wet parts of both manuals over n frames, from wetPair[first] on.
    void mixBoth(float* upper, float* lower, int first, int n, float upperLevel, float lowerLevel);

    const ParameterValues& params;
    Lfo vibratoLfo;
    DelayLine* vibratoLines[2] = {nullptr, nullptr};
    // Written by parameter application on either thread, read and stepped by the audio thread.
    std::atomic<float> vibratoLevel[2] = {0.0f, 0.0f};
    std::atomic<bool> vibratoRamping[2] = {false, false};
    AppliedValue appliedOnOff[2], appliedMix[2];
    float vibratoLfoValue = 0.0f;
    bool vibratoLfoStepped = false;
    // Audio thread: how many +0 samples each line has taken since it last took anything else,
    // counted where both lines run together and set to 0 wherever a line is written otherwise.
    // A line that has taken as many as it holds holds nothing else.
    int quietFrames[2] = {0, 0};
    bool holdsOnlyZeros(int manual) const {
        return vibratoLines[manual] && quietFrames[manual] >= vibratoLines[manual]->length();
    }
    // The wet signal of a stretch between two ticks, of one manual or of both.
    float wet[ControlTicks::kMaxFrames];
    float wetPair[ControlTicks::kMaxFrames][4];
    // Each manual's level in each stretch of a run.
    float stretchLevel[ControlTicks::kMaxFrames + 1][2];
};
