// Built for AVX2 alone (see the engine's build file): nothing in here may run on a processor
// without it, and nothing in here may share a name with code built for the others.
#include "engine/voice_avx2.h"

#include <immintrin.h>

#include "dsp/lanes.h"
#include "engine/table_read.h"

namespace avx2 {

namespace {

// Eight frames of eight lanes, one row a frame, written to each lane's output as eight frames.
inline __attribute__((always_inline)) void storeColumns(const __m256 (&rows)[8], float* const* out, int32_t at) {
    const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    const __m256 t4 = _mm256_unpacklo_ps(rows[4], rows[5]), t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
    const __m256 t6 = _mm256_unpacklo_ps(rows[6], rows[7]), t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    _mm256_storeu_ps(out[0] + at, _mm256_permute2f128_ps(u0, u4, 0x20));
    _mm256_storeu_ps(out[1] + at, _mm256_permute2f128_ps(u1, u5, 0x20));
    _mm256_storeu_ps(out[2] + at, _mm256_permute2f128_ps(u2, u6, 0x20));
    _mm256_storeu_ps(out[3] + at, _mm256_permute2f128_ps(u3, u7, 0x20));
    _mm256_storeu_ps(out[4] + at, _mm256_permute2f128_ps(u0, u4, 0x31));
    _mm256_storeu_ps(out[5] + at, _mm256_permute2f128_ps(u1, u5, 0x31));
    _mm256_storeu_ps(out[6] + at, _mm256_permute2f128_ps(u2, u6, 0x31));
    _mm256_storeu_ps(out[7] + at, _mm256_permute2f128_ps(u3, u7, 0x31));
}

}  // namespace

void renderHeld(table_read::HeldLanes<8>& voices, int32_t frames) {
    using lanes::Float8;
    // Each lane's table as a distance in bytes from lane 0's, so that one gather reads a sample
    // of every table (and the next one from lane 0's table + 1).
    const float* const base = voices.tables[0];
    alignas(32) int64_t offset[8];
    for (int k = 0; k < 8; ++k)
        offset[k] = static_cast<int64_t>(reinterpret_cast<uintptr_t>(voices.tables[k]) -
                                         reinterpret_cast<uintptr_t>(base));
    const __m256i offsetLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(offset));
    const __m256i offsetHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(offset + 4));
    __m256 rows[8];
    table_read::runHeld<Float8>(
        voices, frames,
        [&](Float8 position, Float8& a, Float8& b) {
            const __m256i index = _mm256_cvttps_epi32(position.v);
            const __m256i low = _mm256_add_epi64(
                offsetLow, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(index)), 2));
            const __m256i high = _mm256_add_epi64(
                offsetHigh, _mm256_slli_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(index, 1)), 2));
            a = _mm256_set_m128(_mm256_i64gather_ps(base, high, 1), _mm256_i64gather_ps(base, low, 1));
            b = _mm256_set_m128(_mm256_i64gather_ps(base + 1, high, 1), _mm256_i64gather_ps(base + 1, low, 1));
        },
        [&](int32_t n, Float8 samples) {
            rows[n & 7] = samples.v;
            if ((n & 7) == 7) storeColumns(rows, voices.out, n - 7);
        });
    // The frames after the last whole eight, sample by sample.
    for (int32_t first = frames & ~7; first < frames; ++first) {
        alignas(32) float row[8];
        _mm256_store_ps(row, rows[first & 7]);
        for (int k = 0; k < 8; ++k) voices.out[k][first] = row[k];
    }
}

}  // namespace avx2
