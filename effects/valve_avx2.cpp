// Built for AVX2 alone (see the effects' build file): nothing in here may run on a processor
// without it, and nothing in here may share a name with code built for the others.
#include "effects/valve_avx2.h"

#include <immintrin.h>

#include "dsp/organ_math.h"

namespace avx2 {

int valveArctangents(float* shaperIn, float* directIn, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 shaper = lanes::atanOf(_mm256_loadu_ps(shaperIn + i));
        _mm256_storeu_ps(shaperIn + i, _mm256_mul_ps(_mm256_set1_ps(6.0f), shaper));
        _mm256_storeu_ps(directIn + i, lanes::atanOf(_mm256_loadu_ps(directIn + i)));
    }
    return i;
}

int valveClip(const float* x, float* shaped, int n, float threshold) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_loadu_ps(x + i));
        const __m256 above = _mm256_cmp_ps(magnitude, _mm256_set1_ps(threshold), _CMP_GT_OQ);
        if (_mm256_movemask_ps(above) == 0) continue;
        const __m256 value = _mm256_loadu_ps(shaped + i);
        const __m256 clipped = lanes::atanOf(_mm256_mul_ps(_mm256_set1_ps(10.0f), value));
        _mm256_storeu_ps(shaped + i, _mm256_blendv_ps(value, clipped, above));
    }
    return i;
}

}  // namespace avx2
