// The rotary speaker: a horn and a drum rotor picked up by two microphones, mixed to stereo.
#pragma once

#include <atomic>

#include "dsp/allpass_stage.h"
#include "dsp/applied_value.h"
#include "dsp/control_ticks.h"
#include "dsp/delay_line.h"
#include "dsp/lanes.h"
#include "dsp/lfo.h"
#include "dsp/state_variable_filter.h"
#include "params/parameter_values.h"

class RotarySpeaker {
public:
    // Lines A and B are the fixed room reflections, C and D the horn's Doppler shift, E and F
    // the swept reflections of Complex mode.
    enum Line { kLineA, kLineB, kLineC, kLineD, kLineE, kLineF, kNumLines };
    static constexpr float kReflectionAMs = 35.0f;
    static constexpr float kReflectionBMs = 20.0f;

    explicit RotarySpeaker(const ParameterValues& params) : params(params) {}

    // The lines belong to the chain; an absent line is passed as null.
    void setLine(Line which, DelayLine* line) { lines[which] = line; }

    // Parameter application, from either thread.
    void applySpeed(float v) { rotorFast.store(v > 0.5f, std::memory_order_relaxed); }
    void applyDrumSlow(float v) { drumSlowSpeed.store(10.0f * v, std::memory_order_relaxed); }
    void applyDrumFast(float v) { drumFastSpeed.store(10.0f * v, std::memory_order_relaxed); }
    void applyHornSlow(float v) { hornSlowSpeed.store(10.0f * v, std::memory_order_relaxed); }
    void applyHornFast(float v) { hornFastSpeed.store(10.0f * v, std::memory_order_relaxed); }
    void applyBeltFriction(float v);
    // The spread and the rotor phases are set anew at the next 100-frame tick. A spread applied
    // again unchanged, as hosts playing automation do every block, leaves the rotors turning.
    void applySpread(float v) {
        if (appliedSpread.changes(v)) spreadReady.store(false, std::memory_order_relaxed);
    }

    // Sample-rate change, split so the chain can keep the instrument's order of steps.
    void setFilterRate(float rate);
    void setLineRate(float rate);
    void setLfoRate(float rate);

    // Suspend: for k = 0..3 stage 4+k, then stage k.
    void resetAllpassStages();
    void resetRuntimeState();
    // Filters, phase stages, rotor oscillators and the signals kept between frames back to
    // their start, and a rotor whose speed is no longer finite stopped. The delay lines belong
    // to the chain. Audio thread.
    void clearSignalState();
    // The filters, the phase stages and the signals between frames emptied, the rotors turning
    // on; a spread applied since the last tick is taken now, since the weights a wild spread
    // left would sound until then. Audio thread.
    void startFromRest();

    struct Output {
        float left, right;
    };
    // One frame while "Speakers on" is exactly 1.0, as a run of one; the master volume is applied.
    Output process(float x, int sampleCounter);
    // A run of frames, with the Complex switch, the master volume and the drum's slow speed read
    // once per run. counters are the frames' counters.
    void processRun(const float* x, const int32_t* counters, const ControlTicks& ticks, float* left,
                    float* right);

    float hornRotationsPerSecond() const { return hornSpeed; }
    float drumRotationsPerSecond() const { return drumSpeed; }
    float channelWeight() const { return ownChannelWeight; }
    float feedback() const { return crossFeedback; }
    // True when the last run rested (see Rest below).
    bool rests() const { return rested; }

private:
    // What a modulator update hands to the swept lines and the phase stages.
    struct Sweep {
        float delayC, delayD, delayE, delayF;  // ms; lines E and F only when sweepReflections
        bool sweepReflections;
        float cornerA, cornerB;
    };
    // The signal values kept from frame to frame, all back to 0.
    void zeroSignals();
    void updateRotors();
    // The microphones' spread and the rotor phases it sets, from the parameter.
    void takeSpread();
    Sweep updateModulators(bool complex);
    // What a tick makes of the rotors' oscillators once stepped.
    Sweep modulate(bool complex, bool drumModulated, float hornA, float hornB, float drumA, float drumB);
    void applySweep(const Sweep& sweep, AllpassStage* stages);
    bool present(Line which) const;
    // The longest piece of a run whose reflections can be read before they are written.
    int reflectionReach() const;
    // processRun in pieces the reflections reach, and the same built for AVX2.
    void runPieces(const float* x, const int32_t* counters, const ControlTicks& ticks, float* left,
                   float* right);
    void runPiecesAvx2(const float* x, const int32_t* counters, const ControlTicks& ticks, float* left,
                       float* right);
    // A piece of a run in three passes: the recursive signals frame by frame, then the swept
    // lines each over the piece, then the channel sums.
    void runPiece(const float* x, const ControlTicks& ticks, float* left, float* right);
    void runRecursion(const float* x, const ControlTicks& ticks, bool complex, bool drumModulated);
    void reflectRun(const ControlTicks& ticks, bool drumModulated, lanes::Float4 firstFedBack);
    // A run rests on its input x when x holds one value throughout, on which the crossover and
    // the horn band filters stay where they are, with the phase stages silent and closed to
    // the horn signal; what the frames then share.
    struct Rest {
        bool rests = false;
        float horn = 0.0f, drum = 0.0f, bottom = 0.0f;
    };
    Rest restOf(const float* x, int frames) const;
    bool rested = false;
    void runSweptLines(const ControlTicks& ticks, bool complex);
    void runChannelSums(const ControlTicks& ticks, bool complex, float volume, float* left,
                        float* right);

    const ParameterValues& params;
    DelayLine* lines[kNumLines] = {};
    Lfo hornLfoA, hornLfoB, drumLfoA, drumLfoB;
    StateVariableFilter crossoverFilter;
    StateVariableFilter hornPresenceFilter;
    StateVariableFilter hornLowFilter;
    // Stages 7..4 form chain A (channel 1), stages 3..0 chain B (channel 2).
    AllpassStage phaseStages[8];

    // Written by parameter application on either thread, read at the ticks. The four belt
    // values are written one after the other, so one tick may mix old and new ones.
    std::atomic<bool> rotorFast{false};
    std::atomic<float> drumSlowSpeed{0.0f}, drumFastSpeed{0.0f};
    std::atomic<float> hornSlowSpeed{0.0f}, hornFastSpeed{0.0f};
    std::atomic<float> hornAccel{0.0f}, hornDecel{0.0f}, drumAccel{0.0f}, drumDecel{0.0f};
    std::atomic<bool> spreadReady{false};
    AppliedValue appliedSpread;

    // Audio thread only, in rotations per second.
    float drumSpeed = 0.0f, hornSpeed = 0.0f;
    float spreadGain = 0.0f, spreadOffset = 0.0f;
    float ownChannelWeight = 0.0f, crossFeedback = 0.0f;

    // Signal values kept from frame to frame.
    float drumSignal = 0.0f, hornSignal = 0.0f, hornLowSignal = 0.0f;
    float hornPhaseA = 0.0f, hornPhaseB = 0.0f, drumPhaseA = 0.0f, drumPhaseB = 0.0f;
    float hornModA = 0.0f, hornModB = 0.0f, drumModA = 0.0f, drumModB = 0.0f;
    float hornA = 0.0f, hornB = 0.0f, drumA = 0.0f, drumB = 0.0f;
    float phaseOutA = 0.0f, phaseOutB = 0.0f;
    float echo1 = 0.0f, echo2 = 0.0f, echo1Previous = 0.0f;

    // One run's signals between the passes of processRun, and what its ticks set.
    static constexpr int kRun = ControlTicks::kMaxFrames;
    struct RunBuffers {
        float horn[kRun], drum[kRun];
        // Channel 1 and 2 side by side.
        float hornPair[kRun][2], drumPair[kRun][2], echoPair[kRun][2];
        float lineA[kRun], lineB[kRun];
        float swept[kRun][4];  // the swept lines' outputs, lanes as runSweptLines sets them
        Sweep sweep[kRun];
        float weight[kRun + 1];  // ownChannelWeight from each tick on; [0] before the first
        // What the recursion hands to the reflections: the band's bottom times 16.5, the phase
        // stages' outputs of both channels, and each stretch's modulators and feedback.
        float bottom[kRun];
        float phase[kRun][2];
        float otherMod[kRun + 1][2], ownMod[kRun + 1][2], drumGain[kRun + 1][2];
        float feedback[kRun + 1];
    } run;
    // The ticks of a single frame, and of a piece of a run.
    ControlTicks oneFrame, piece;
};
