// twx9-chain-bench: the effects chain alone in its busiest setting and each stage on its own,
// per frame and as a real-time factor at 44100 Hz (the whole organ is in twx9-bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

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
    {10, 0.8f}, {21, 1.0f}, {22, 1.0f}, {23, 1.0f}, {34, 1.0f}, {35, 1.0f}, {36, 1.0f},
    {43, 1.0f}, {44, 0.6f}, {45, 0.3f}, {46, 0.5f}, {47, 0.7f}, {48, 1.0f}, {49, 1.0f},
    {50, 0.1f}, {51, 0.6f}, {52, 0.1f}, {53, 0.7f}, {54, 0.3f}, {55, 0.5f}, {56, 1.0f},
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
    int tick() { return counter = counter >= 10000 ? 0 : counter + 1; }
};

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
    float buffer[kFrames];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            const SignalChain::Output out =
                chain->chain.processFrame(buffer[n], 0.5f * buffer[n], 0.25f * buffer[n], chain->tick());
            sink += out.left + out.right;
        }
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void VibratoBothManuals(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    Vibrato& vibrato = chain->chain.vibratoStage();
    Signal signal;
    float buffer[kFrames];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            float upper = buffer[n], lower = 0.5f * buffer[n];
            vibrato.process(upper, lower, chain->tick());
            sink += upper + lower;
        }
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void ValveVoicing(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    chain->params.set(44, state.range(0) ? 0.6f : 0.0f);
    chain->chain.applyParameter(kDrive, chain->params[kDrive]);
    ValveOverdrive& valve = chain->chain.valveStage();
    valve.rampTick();
    Signal signal;
    float buffer[kFrames];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) sink += valve.process(buffer[n]);
        benchmark::DoNotOptimize(sink);
    }
    report(state);
}

void RotarySpeakerMode(benchmark::State& state) {
    auto chain = std::make_unique<Chain>();
    chain->params.set(56, state.range(0) ? 1.0f : 0.0f);
    RotarySpeaker& rotary = chain->chain.rotaryStage();
    Signal signal;
    float buffer[kFrames];
    for (float& x : buffer) x = signal.next();
    float sink = 0.0f;
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            const RotarySpeaker::Output out = rotary.process(buffer[n], chain->tick());
            sink += out.left + out.right;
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
