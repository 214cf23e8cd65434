// The organ's fixed effects chain after the voices: vibratos, valve, rotary speaker.
#pragma once

#include "dsp/control_ticks.h"
#include "dsp/delay_line.h"
#include "effects/rotary_speaker.h"
#include "effects/valve_overdrive.h"
#include "effects/vibrato.h"
#include "params/parameter_values.h"

class SignalChain {
public:
    explicit SignalChain(const ParameterValues& params);
    ~SignalChain();
    SignalChain(const SignalChain&) = delete;
    SignalChain& operator=(const SignalChain&) = delete;

    // Allocates the eight delay lines; a line that cannot be allocated stays absent.
    void createDelayLines();
    // Audio thread, or before any render: every rate-dependent setting of the stages follows.
    void setSampleRate(float rate);
    // The effect settings that follow a parameter change (the value is already stored).
    void applyParameter(int index, float value);
    // Resets the allpass stages and empties every delay line.
    void suspend();
    // Zeroes the running values that start at zero.
    void resetRuntimeState();

    struct Output {
        float left, right;
    };
    // One frame after the voices: ramps on every 10th frame, vibratos, the mono sum with its
    // anti-denormal offset, valve, and the rotary speaker or its bypass with the master volume.
    Output processFrame(float upperSignal, float lowerSignal, float pedalSignal, int sampleCounter);
    // The same for a run of frames in which no event falls due: frame i takes its sample
    // counter from counters[i]. The result equals processFrame called frame by frame.
    void processBlock(const float* upper, const float* lower, const float* pedal,
                      const int32_t* counters, int32_t frames, float* left, float* right);
    // Empties every recursive signal state (filters, allpass stages, delay lines, oscillators,
    // the values kept between frames) and ends a fade or a rotor that could never come back:
    // the way out after output that was not finite. The settings stay.
    void clearSignalState();
    // After a rate change or once wild values are gone: every filter, allpass stage and line
    // empty, a fade a wild Mix drove outside 0..1 ended where its switch points, the
    // oscillators and settings kept.
    void startFromRest();

    // The mono chain sample of the last frame, after the valve.
    float monoSignal() const { return mono; }

    // The stages, for tests and benchmarks that look inside.
    Vibrato& vibratoStage() { return vibrato; }
    ValveOverdrive& valveStage() { return valve; }
    RotarySpeaker& rotaryStage() { return rotary; }
    DelayLine* line(int index) { return lines[index]; }

    // The order in which the lines are created.
    enum LineIndex { kVibrato1, kVibrato2, kSpeakerA, kSpeakerB, kSpeakerC, kSpeakerD, kSpeakerE,
                     kSpeakerF, kNumLines };

private:
    // processBlock, and the same built for AVX2.
    void runAll(const float* upper, const float* lower, const float* pedal, const int32_t* counters,
                int32_t frames, float* left, float* right);
    void runAllAvx2(const float* upper, const float* lower, const float* pedal, const int32_t* counters,
                    int32_t frames, float* left, float* right);

    const ParameterValues& params;
    DelayLine* lines[kNumLines] = {};
    Vibrato vibrato;
    ValveOverdrive valve;
    RotarySpeaker rotary;
    float mono = 0.0f;
    // One piece of a run between the stages.
    ControlTicks ticks;
    float upperRun[ControlTicks::kMaxFrames], lowerRun[ControlTicks::kMaxFrames];
    float monoRun[ControlTicks::kMaxFrames];
};
