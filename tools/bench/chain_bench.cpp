// twx9-chain-bench: the effects chain alone in its busiest setting and each stage on its own,
// in the runs the render loop hands them, per frame and as a real-time factor at 44100 Hz (the
// whole organ is in twx9-bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

#include "dsp/control_ticks.h"
#include "params/parameter_values.h"
#include "effects/rotary_speaker.h"
#include "effects/signal_chain.h"
#include "effects/valve_overdrive.h"
#include "effects/vibrato.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr int kFrames = 4410;  // per iteration: 100 ms of audio

// As in twx9-bench: seconds per frame (shown in ns) and audio seconds per second.
void report(benchmark::State& state) {
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Both vibratos at full strength and mix, the valve in its driven voicing, the rotary speaker
// in Complex mode at its fast speeds.
constexpr std::pair<int, float> kBusy[] = {
    {kVolumeMaster, 0.8f}, {kUpperVibratoOn, 1.0f}, {kUpperVibratoStrength, 1.0f},
    {kUpperVibratoMix, 1.0f}, {kLowerVibratoOn, 1.0f}, {kLowerVibratoStrength, 1.0f},
    {kLowerVibratoMix, 1.0f}, {kValveOn, 1.0f}, {kDrive, 0.6f}, {kValveSet, 0.3f}, {kTone, 0.5f},
    {kValveMix, 0.7f}, {kSpeakersOn, 1.0f}, {kSpeed, 1.0f}, {kDrumSlow, 0.1f}, {kDrumFast, 0.6f},
    {kHornSlow, 0.1f}, {kHornFast, 0.7f}, {kBeltFriction, 0.3f}, {kMicrophoneSpread, 0.5f},
    {kComplexOn, 1.0f},
};

struct Chain {
    ParameterValues params;
    SignalChain chain{params};
    int counter = 0;

    Chain() {
        chain.resetRuntimeState();
        chain.createDelayLines();
        chain.setSampleRate(kRate);
        for (const auto& [index, value] : kBusy) params.set(index, value);
        for (int i = 0; i < kNumParameters; ++i) chain.applyParameter(i, params[i]);
    }
    // The sample counters of the next run of frames, as the render loop gives them.
    const int32_t* nextCounters(int frames) {
        for (int i = 0; i < frames; ++i) counters[i] = counter = counter >= 10000 ? 0 : counter + 1;
        return counters;
    }
    // The same, with the control ticks of that run planned.
    const ControlTicks& nextRun(int frames) {
        ticks.plan(nextCounters(frames), frames);
        return ticks;
    }
    int32_t counters[kFrames];
    ControlTicks ticks;
};

// The runs the render loop hands the stages: at most ControlTicks::kMaxFrames at once.
constexpr int kRun = ControlTicks::kMaxFrames;

// A test signal with some movement and no denormals: a sum of two sines.
struct Signal {
    float phase1 = 0.0f, phase2 = 0.0f;
    float next() {
        phase1 += 0.0627f;
        phase2 += 0.0113f;
        if (phase1 > 6.2831855f) phase1 -= 6.2831855f;
        if (phase2 > 6.2831855f) phase2 -= 6.2831855f;
        return 0.3f * std::sin(phase1) + 0.2f * std::sin(phase2);
    }
};

void FullChainOnly(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    Signal signal;
    float upper[kFrames], lower[kFrames], pedal[kFrames], left[kFrames], right[kFrames];
    for (int n = 0; n < kFrames; ++n) {
        upper[n] = signal.next();
        lower[n] = 0.5f * upper[n];
        pedal[n] = 0.25f * upper[n];
    }
    float sink = 0.0f;
    for (auto _ : state) {
        chain->chain.processBlock(upper, lower, pedal, chain->nextCounters(kFrames), kFrames, left, right);
        sink += left[kFrames - 1] + right[kFrames - 1];
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void VibratoBothManuals(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    Vibrato& vibrato = chain->chain.vibratoStage();
    Signal signal;
    float buffer[kFrames], upper[kRun], lower[kRun];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += kRun) {
            const int n = kFrames - done < kRun ? kFrames - done : kRun;
            for (int i = 0; i < n; ++i) {
                upper[i] = buffer[done + i];
                lower[i] = 0.5f * buffer[done + i];
            }
            vibrato.processRun(upper, lower, chain->nextRun(n));
            sink += upper[n - 1] + lower[n - 1];
        }
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void ValveVoicing(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    chain->params.set(kDrive, state.range(0) ? 0.6f : 0.0f);
    chain->chain.applyParameter(kDrive, chain->params[kDrive]);
    ValveOverdrive& valve = chain->chain.valveStage();
    Signal signal;
    float buffer[kFrames], mono[kRun];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += kRun) {
            const int n = kFrames - done < kRun ? kFrames - done : kRun;
            for (int i = 0; i < n; ++i) mono[i] = buffer[done + i];
            valve.processRun(mono, chain->nextRun(n));
            sink += mono[n - 1];
        }
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void RotarySpeakerMode(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    chain->params.set(kComplexOn, state.range(0) ? 1.0f : 0.0f);
    RotarySpeaker& rotary = chain->chain.rotaryStage();
    Signal signal;
    float buffer[kFrames], left[kRun], right[kRun];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int done = 0; done < kFrames; done += kRun) {
            const int n = kFrames - done < kRun ? kFrames - done : kRun;
            const ControlTicks& ticks = chain->nextRun(n);
            rotary.processRun(buffer + done, chain->counters, ticks, left, right);
            sink += left[n - 1] + right[n - 1];
        }
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

}  // namespace

BENCHMARK(FullChainOnly);
BENCHMARK(VibratoBothManuals);
BENCHMARK(ValveVoicing)->ArgName("driven")->Arg(1)->Arg(0);
BENCHMARK(RotarySpeakerMode)->ArgName("complex")->Arg(1)->Arg(0);

BENCHMARK_MAIN();
