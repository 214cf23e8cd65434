// A first-order allpass section, (z^-1 - a) / (1 - a z^-1): one phase shifter of the horn.
#pragma once

#include <cmath>

#include "dsp/flush.h"

class AllpassStage {
public:
    // A corner of 0 gives a = 1, a corner of 1 gives a = 0.
    void setCorner(float p) {
        corner = p;
        coefficient = flush((1.0f - p) / (1.0f + p));
    }

    // Empties the memory; the corner setting survives.
    void reset() {
        state = 0.0f;
        coefficient = flush((1.0f - corner) / (1.0f + corner));
    }

    float process(float x) {
        // A vanishing input passes nothing and leaves the memory as it was.
        if (std::fabs(x) < kFlushThreshold) return 0.0f;
        const float y = state - coefficient * x;
        state = y * coefficient + x;
        return y;
    }

    float currentCoefficient() const { return coefficient; }
    float memory() const { return state; }
    // For an owner that runs the recursion of a run itself and hands the memory back.
    void setMemory(float m) { state = m; }

private:
    float coefficient = 0.0f;
    float state = 0.0f;
    float corner = 0.0f;
};
