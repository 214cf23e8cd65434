// The valve's passes over a run's samples eight at a time, for processors with AVX2. Call them
// only where lanes::wideLanes() says so; each returns how many samples from the start it did (a
// multiple of 8), and the caller does the rest as before.
#pragma once

namespace avx2 {

// flushed[i] = flush(x[i]) and directIn[i] = atan(direct x[i]).
int valveInputs(const float* x, float* flushed, float* directIn, int n, float direct);
// shaperIn[i] = flush(6 atan(shaperIn[i] low)).
int valveArctangents(float* shaperIn, int n, float low);
// shaped[i] = high[i] + (band[i] + 0.25 directIn[i]), clipped to atan(10 shaped[i]) where
// |x[i]| > threshold, and flushed; shaped may be band.
int valveClip(const float* x, const float* high, const float* directIn, const float* band, float* shaped, int n,
              float threshold);

}  // namespace avx2
