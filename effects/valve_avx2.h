// The valve's arctangent passes eight samples at a time, for processors with AVX2. Call them only
// where lanes::wideLanes() says so; each returns how many samples from the start it did (a
// multiple of 8), and the caller does the rest as before.
#pragma once

namespace avx2 {

// shaperIn[i] = 6 atan(shaperIn[i]) and directIn[i] = atan(directIn[i]).
int valveArctangents(float* shaperIn, float* directIn, int n);
// shaped[i] = atan(10 shaped[i]) where |x[i]| > threshold.
int valveClip(const float* x, float* shaped, int n, float threshold);

}  // namespace avx2
