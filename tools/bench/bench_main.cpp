// twx9-bench: the organ's render cost per frame and its real-time factor, and the cost of a
// program switch and a Mono change, at 44100 and 96000 Hz.
//   twx9-bench [Google Benchmark options]   the timed benchmarks
//   twx9-bench --render WORKLOAD COUNT      no timing, for the instruction count: renders COUNT
//                                           frames, or for a change workload makes COUNT changes
//                                           each followed by its block
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/bench/workloads.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void renderWorkload(benchmark::State& state, const Workload* workload) {
    WorkloadPlayer player(*workload);
    for (auto _ : state) player.render(kBlockFrames);
    const double frames = double(state.iterations()) * kBlockFrames;
    // Over the measured time: seconds per frame (shown in ns), and audio seconds rendered per
    // second, the real-time factor (shown with a "/s").
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] =
        benchmark::Counter(frames / workload->sampleRate, benchmark::Counter::kIsRate);
}

// One iteration is the host call and the block after it, in which the audio thread carries out
// what the call left to it; the counters split the time between the two (in seconds, so "u"
// reads as µs). Restoring the notes for the next change is not timed.
void changeWorkload(benchmark::State& state, const Workload* workload) {
    WorkloadPlayer player(*workload);
    double changeSeconds = 0.0, blockSeconds = 0.0;
    for (auto _ : state) {
        if (workload->kind == WorkloadKind::MonoChange) {
            state.PauseTiming();
            player.prepareChange();
            state.ResumeTiming();
        }
        const Clock::time_point start = Clock::now();
        player.change();
        const Clock::time_point changed = Clock::now();
        player.renderBlock();
        const Clock::time_point rendered = Clock::now();
        changeSeconds += secondsBetween(start, changed);
        blockSeconds += secondsBetween(changed, rendered);
    }
    state.counters["change"] = benchmark::Counter(changeSeconds, benchmark::Counter::kAvgIterations);
    state.counters["block_after"] = benchmark::Counter(blockSeconds, benchmark::Counter::kAvgIterations);
}

bool isChange(const Workload& w) {
    return w.kind == WorkloadKind::ProgramSwitch || w.kind == WorkloadKind::MidiProgramChange ||
           w.kind == WorkloadKind::MonoChange || w.kind == WorkloadKind::DrawbarController;
}

}  // namespace

// Kept out of line under their own names, so that callgrind collects these calls and nothing else.
__attribute__((noinline)) void countedRender(WorkloadPlayer& player, long frames) { player.render(frames); }
__attribute__((noinline)) void countedChange(WorkloadPlayer& player) { player.change(); }
__attribute__((noinline)) void countedBlockAfter(WorkloadPlayer& player) { player.renderBlock(); }

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0) {
        const Workload* workload = findWorkload(argv[2]);
        if (!workload) {
            std::fprintf(stderr, "twx9-bench: no workload named %s\n", argv[2]);
            return 2;
        }
        const long count = std::atol(argv[3]);
        WorkloadPlayer player(*workload);
        if (!isChange(*workload)) {
            countedRender(player, count);
            return 0;
        }
        for (long i = 0; i < count; ++i) {
            player.prepareChange();
            countedChange(player);
            countedBlockAfter(player);
        }
        return 0;
    }
    for (const Workload& w : workloads()) {
        benchmark::RegisterBenchmark(w.name.c_str(), isChange(w) ? changeWorkload : renderWorkload, &w)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
