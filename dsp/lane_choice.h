// Which lanes the widest stages run on: eight floats where the processor has AVX2, four (SSE2)
// everywhere else. Both give every sample the same bits; the wide ones only take fewer steps.
#pragma once

#include <cstdlib>
#include <cstring>

namespace lanes {

// Decided once per process. TWX9_LANES=sse2 in the environment keeps the four-float lanes on a
// processor that has more, so that both paths can be heard and measured on one machine.
inline bool chooseWideLanes() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return false;
    const char* forced = std::getenv("TWX9_LANES");
    return !(forced && std::strcmp(forced, "sse2") == 0);
#else
    return false;
#endif
}

// True when the stages built for AVX2 may run. Ask it first where nothing renders yet (the
// constructors do), so that the audio thread only reads the answer.
inline bool wideLanes() {
    static const bool wide = chooseWideLanes();
    return wide;
}

}  // namespace lanes

// A function of a file built for SSE2 that is itself built for AVX2 (without fused multiply-add,
// which would round a*b+c once and change the sound's bits), with every call whose body it can
// see built into it: no AVX2 code leaves it for others to call. Call it only where wideLanes()
// says so. Its name ends in Avx2, which the check of the linked plug-in knows.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TWX9_BUILT_FOR_AVX2 __attribute__((target("avx2,no-fma"), flatten))
#else
#define TWX9_BUILT_FOR_AVX2
#endif
