// Built for AVX2 alone (see the effects' build file): nothing in here may run on a processor
// without it, and nothing in here may share a name with code built for the others.
#include "effects/valve_avx2.h"

#include <immintrin.h>

#include "dsp/lanes.h"
#include "dsp/organ_math.h"

namespace avx2 {

int valveInputs(const float* x, float* flushed, float* directIn, int n, float direct) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 value = _mm256_loadu_ps(x + i);
        _mm256_storeu_ps(flushed + i, lanes::flush(value));
        _mm256_storeu_ps(directIn + i, lanes::atanOf(_mm256_mul_ps(_mm256_set1_ps(direct), value)));
    }
    return i;
}

int valveArctangents(float* shaperIn, int n, float low) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 shaper = lanes::atanOf(_mm256_mul_ps(_mm256_loadu_ps(shaperIn + i), _mm256_set1_ps(low)));
        _mm256_storeu_ps(shaperIn + i, lanes::flush(_mm256_mul_ps(_mm256_set1_ps(6.0f), shaper)));
    }
    return i;
}

int valveClip(const float* x, const float* high, const float* directIn, const float* band, float* shaped, int n,
              float threshold) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 direct = _mm256_mul_ps(_mm256_set1_ps(0.25f), _mm256_loadu_ps(directIn + i));
        __m256 value = _mm256_add_ps(_mm256_loadu_ps(high + i), _mm256_add_ps(_mm256_loadu_ps(band + i), direct));
        const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_loadu_ps(x + i));
        const __m256 above = _mm256_cmp_ps(magnitude, _mm256_set1_ps(threshold), _CMP_GT_OQ);
        if (_mm256_movemask_ps(above) != 0) {
            const __m256 clipped = lanes::atanOf(_mm256_mul_ps(_mm256_set1_ps(10.0f), value));
            value = _mm256_blendv_ps(value, clipped, above);
        }
        _mm256_storeu_ps(shaped + i, lanes::flush(value));
    }
    return i;
}

}  // namespace avx2
