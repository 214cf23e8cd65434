// twx9-math-bench: the organ's own sine, cosine, arctangent and power against the C library's,
// one float at a time and four at once, in time per call.
#include <benchmark/benchmark.h>

#include <cmath>

#include "dsp/organ_math.h"

namespace {

// Times each function over the same fixed tables of arguments, so that the figures can be
// compared. Each benchmark hands one table and a small lambda to scalar or fourLanes, which fills
// an output array once per iteration and then calls report. The count must stay a multiple of 4,
// because fourLanes steps through the tables in whole vectors.
constexpr int kArgs = 1024;  // per iteration

// Arguments like the organ's: angles of a few radians, valve signals of every size, exponents of
// the release rate.
struct Arguments {
    alignas(16) float angle[kArgs];
    alignas(16) float signal[kArgs];
    alignas(16) float exponent[kArgs];
    Arguments() {
        for (int i = 0; i < kArgs; ++i) {
            // Runs from -12 to about 25.85, so both signs and several full turns are covered.
            angle[i] = 0.037f * static_cast<float>(i) - 12.0f;
            const float sign = i % 2 ? -1.0f : 1.0f;
            // Powers of two from -32 to 31 repeat every 64 entries, and odd entries are negative:
            // i = 33 gives -1.033 * 2, or -2.066.
            signal[i] = sign * std::ldexp(1.0f + 0.001f * static_cast<float>(i), i % 64 - 32);
            exponent[i] = 1.0f + 0.004f * static_cast<float>(i);
        }
    }
};
const Arguments kArguments;

// Seconds per call (shown in ns).
void report(benchmark::State& state) {
    // Counts values, not vector calls: an iteration of fourLanes makes 256 calls but counts 1024,
    // so its figure compares directly with the scalar one.
    state.counters["per_call"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kArgs,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class F>
void scalar(benchmark::State& state, const float* in, F f) {
    alignas(16) float out[kArgs];
    for (auto _ : state) {
        for (int i = 0; i < kArgs; ++i) out[i] = f(in[i]);
        // Together these two make the compiler treat out as read, so it cannot drop the stores and
        // the calls behind them.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    report(state);
}

template <class F>
void fourLanes(benchmark::State& state, const float* in, F f) {
    alignas(16) float out[kArgs];
    for (auto _ : state) {
        // The aligned load and store fault on addresses that are not multiples of 16, hence the
        // alignas on the tables and on out.
        for (int i = 0; i < kArgs; i += 4) _mm_store_ps(out + i, f(_mm_load_ps(in + i)));
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    report(state);
}

void SinOf(benchmark::State& s) { scalar(s, kArguments.angle, [](float x) { return sinOf(x); }); }
void SinOfLanes(benchmark::State& s) { fourLanes(s, kArguments.angle, [](__m128 x) { return lanes::sinOf(x); }); }
void StdSin(benchmark::State& s) { scalar(s, kArguments.angle, [](float x) { return std::sin(x); }); }
void CosOf(benchmark::State& s) { scalar(s, kArguments.angle, [](float x) { return cosOf(x); }); }
void CosOfLanes(benchmark::State& s) { fourLanes(s, kArguments.angle, [](__m128 x) { return lanes::cosOf(x); }); }
void StdCos(benchmark::State& s) { scalar(s, kArguments.angle, [](float x) { return std::cos(x); }); }
void AtanOf(benchmark::State& s) { scalar(s, kArguments.signal, [](float x) { return atanOf(x); }); }
void AtanOfLanes(benchmark::State& s) { fourLanes(s, kArguments.signal, [](__m128 x) { return lanes::atanOf(x); }); }
void StdAtan(benchmark::State& s) { scalar(s, kArguments.signal, [](float x) { return std::atan(x); }); }
void PowOf(benchmark::State& s) { scalar(s, kArguments.exponent, [](float y) { return powOf(0.95f, y); }); }
void PowOfLanes(benchmark::State& s) {
    // The base is fixed at 0.95 in all four lanes, as in the scalar versions; only the exponent
    // varies.
    fourLanes(s, kArguments.exponent, [](__m128 y) { return lanes::powOf(_mm_set1_ps(0.95f), y); });
}
void StdPow(benchmark::State& s) { scalar(s, kArguments.exponent, [](float y) { return std::pow(0.95f, y); }); }

}  // namespace

BENCHMARK(SinOf);
BENCHMARK(SinOfLanes);
BENCHMARK(StdSin);
BENCHMARK(CosOf);
BENCHMARK(CosOfLanes);
BENCHMARK(StdCos);
BENCHMARK(AtanOf);
BENCHMARK(AtanOfLanes);
BENCHMARK(StdAtan);
BENCHMARK(PowOf);
BENCHMARK(PowOfLanes);
BENCHMARK(StdPow);

BENCHMARK_MAIN();
