// twx9-bench: the render cost per frame and the real-time factor at 44100 Hz per workload.
//   twx9-bench [Google Benchmark options]      the timed benchmarks
//   twx9-bench --render WORKLOAD FRAMES        renders only, for the instruction count
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/bench/workloads.h"

namespace {

void renderWorkload(benchmark::State& state, const Workload* workload) {
    WorkloadPlayer player(*workload);
    for (auto _ : state) player.render(kBlockFrames);
    const double frames = double(state.iterations()) * kBlockFrames;
    // Over the measured time: seconds per frame (shown in ns), and audio seconds rendered per
    // second, the real-time factor (shown with a "/s").
    state.counters["per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter(frames / kBenchRate, benchmark::Counter::kIsRate);
}

}  // namespace

// Kept out of line under its own name, so that callgrind collects this call and nothing else.
__attribute__((noinline)) void countedRender(WorkloadPlayer& player, long frames) { player.render(frames); }

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0) {
        const Workload* workload = findWorkload(argv[2]);
        if (!workload) {
            std::fprintf(stderr, "twx9-bench: no workload named %s\n", argv[2]);
            return 2;
        }
        WorkloadPlayer player(*workload);
        countedRender(player, std::atol(argv[3]));
        return 0;
    }
    for (const Workload& w : workloads())
        benchmark::RegisterBenchmark(w.name, renderWorkload, &w)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
