// The valve overdrive on the mono sum: a driven and a clean voicing, faded in and out.
#pragma once

#include <atomic>

#include "dsp/applied_value.h"
#include "dsp/control_ticks.h"
#include "dsp/state_variable_filter.h"
#include "params/parameter_values.h"

class ValveOverdrive {
public:
    static constexpr float kRampStep = 0.05f;

    explicit ValveOverdrive(const ParameterValues& params) : params(params) {
        const int32_t betweenTicks = 1;
        singleFrame.plan(&betweenTicks, 1);
    }

    // Parameter application, from either thread. A switch or Mix value applied again unchanged,
    // as hosts playing automation do every block, leaves the fade and the level alone.
    void applyOnOff(float value);
    void applyDrive(float drive);
    // Only recorded: the audio thread tunes the filter from it with its own rate before its next
    // sample, so that no interleaving can leave a tuning made for another rate or another Tone.
    // The filter's state runs on.
    void applyTone(float tone) {
        toneValue.store(tone, std::memory_order_relaxed);
        toneSerial.fetch_add(1, std::memory_order_release);
    }
    void applyMix(float mix);

    // The sample-rate change, on the audio thread (or before any render): these three at once,
    // the tone filter before the next sample from the last Tone applied.
    void setOutputFilterRate(float rate) {
        resting = false;
        valveOutputFilter.set(2700.0f, 1.2f, rate);
    }
    void setDriveFilterRate(float rate) {
        resting = false;
        valveInputFilter.set(190.0f, 1.5f, rate);
        valveShapeFilter.set(1100.0f, 1.5f, rate);
    }
    void setToneFilterRate(float rate) {
        resting = false;
        toneRate = rate;
        retuneTone = true;
    }

    void resetRuntimeState();
    // The four filters emptied; a level that a ramp step no longer moves ends where the switch
    // points, on at the Mix value (settling at the next ramp tick), off at 0. Audio thread.
    void clearSignalState();
    // A level outside 0..1, which only a wild Mix gives, ends where the switch points, as a
    // level that no ramp step moves does; the gains follow the level at once. Audio thread.
    void endWildFade();

    // Every 10th frame, after the vibrato ramps.
    void rampTick();
    bool running() const { return switchedOn() || valveRamping.load(std::memory_order_relaxed); }
    // One frame while running, between ramp ticks: the new mono signal.
    float process(float x);
    // A run of frames in place, ramp ticks included: equals rampTick on every 10th frame and
    // process on every frame at which the valve runs. Settings are read once per run.
    void processRun(float* monoSignals, const ControlTicks& ticks);

    float level() const { return valveLevel.load(std::memory_order_relaxed); }
    bool ramping() const { return valveRamping.load(std::memory_order_relaxed); }
    // True while the valve rests on a steady input (see below).
    bool rests() const { return resting; }
    float dryGainDriven() const { return drivenDryGain; }
    float wetGainClean() const { return cleanWetGain; }
    float dryGainClean() const { return cleanDryGain; }
    // The tuning the tone filter takes before its next sample.
    float toneCoefficient() const { return toneCoefficientAt(toneValue.load(std::memory_order_relaxed), toneRate); }

private:
    bool switchedOn() const { return params[kValveOn] == 1.0f; }
    // The fade ends where the switch points (on at the Mix value, off at 0); gives the level.
    float endFadeAtSwitch();
    void setGains(float level) {
        drivenDryGain = 2.0f - level;
        cleanWetGain = level * 0.75f;
        cleanDryGain = (1.0f - level) * 0.25f;
    }
    static float toneCoefficientAt(float tone, float rate);
    // Audio thread: the tone filter's tuning after a Tone or a rate change.
    void takeToneTuning() {
        const uint32_t serial = toneSerial.load(std::memory_order_acquire);
        if (serial != toneTaken || retuneTone) retune(serial);
    }
    void retune(uint32_t serial);
    void runVoicing(float* monoSignals, const ControlTicks& ticks, int first, int last, bool driven);
    // processRun after its dispatch, and the same built for AVX2.
    void runAll(float* monoSignals, const ControlTicks& ticks);
    void runAllAvx2(float* monoSignals, const ControlTicks& ticks);
    // Everything a frame's output depends on besides the filters' states: the input and the
    // settings, as bits.
    struct Setting {
        float values[12];
        bool operator==(const Setting& other) const;
    };
    Setting settingOf(float input, bool driven) const;
    // A run on one input value at steady levels: true when it was done here, by the rest below
    // or by trying one frame and going on.
    bool runSteady(float* monoSignals, const ControlTicks& ticks, bool driven);
    // True when stretches t and u of the run have the same level and gains, bit for bit.
    bool sameGains(int t, int u) const;

    const ParameterValues& params;
    // Written by parameter application on either thread, one value at a time; a frame may see a
    // mix of old and new drive values, which is harmless.
    std::atomic<float> valveLevel{0.0f};
    std::atomic<bool> valveRamping{false};
    AppliedValue appliedOnOff, appliedMix;
    std::atomic<bool> valveDriveOn{false};
    std::atomic<float> driveFactor{0.0f};
    std::atomic<float> driveSine{0.0f};
    std::atomic<float> driveInverse{0.0f};
    std::atomic<float> directDrive{0.0f};
    std::atomic<float> lowDrive{0.0f};
    // The last Tone applied, from either thread, and a count of the applications.
    std::atomic<float> toneValue{0.0f};
    std::atomic<uint32_t> toneSerial{0};
    // Audio thread only: the tone filter's tuning, from the Tone of application toneTaken at the
    // rate toneRate; untuned (0, 0) until a Tone is applied.
    uint32_t toneTaken = 0;
    bool retuneTone = false;
    float toneRate = 44100.0f;
    float toneFilterCoefficient = 0.0f;
    float toneFilterDamping = 0.0f;
    // Audio thread only: recomputed on ramp ticks.
    float drivenDryGain = 0.0f;
    float cleanWetGain = 0.0f;
    float cleanDryGain = 0.0f;
    StateVariableFilter valveInputFilter;
    StateVariableFilter valveShapeFilter;
    StateVariableFilter valveToneFilter;
    StateVariableFilter valveOutputFilter;
    // Audio thread only: a run's ramp, taken before its samples, and the stages of its
    // voicings. Stretch t of a run ends at its tick t; the last one at the run's end.
    struct Run {
        bool active[ControlTicks::kMaxFrames + 1];
        float level[ControlTicks::kMaxFrames + 1];
        float dryGain[ControlTicks::kMaxFrames + 1];
        float wetGain[ControlTicks::kMaxFrames + 1];
        float shaped[ControlTicks::kMaxFrames];
        float directIn[ControlTicks::kMaxFrames];
        float toned[ControlTicks::kMaxFrames];
        // Every stretch of the run running at the level and gains of the first, as between two
        // ramps: set by runAll before its voicings.
        bool steady;
    } run{};
    // A run of one frame without a tick, for process, and the rest of a steady run.
    ControlTicks singleFrame, steadyRest;
    // Audio thread only. After a frame that left all four filters where it found them, the
    // valve rests: the same input at the same setting gives the same output for ever, with
    // nothing left to compute. An idle organ with the valve on spends most of its time so.
    bool resting = false;
    Setting restSetting{};
    float restOutput = 0.0f;
};
