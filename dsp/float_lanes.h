// Four floats in SSE2 lanes as one arithmetic value, so a recursion written once for float runs
// on several filters side by side.
#pragma once

#include "dsp/lanes.h"

// Each operator is the one IEEE operation of its scalar twin in every lane, so a formula
// instantiated for FloatLanes gives in each lane the bits it gives for float.
struct FloatLanes {
    __m128 v;

    static FloatLanes all(float x) { return {_mm_set1_ps(x)}; }
    // a and b in the two low lanes.
    static FloatLanes pair(float a, float b) { return {lanes::pair(a, b)}; }
    float first() const { return lanes::first(v); }
    float second() const { return lanes::second(v); }
};

inline FloatLanes operator+(FloatLanes a, FloatLanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline FloatLanes operator-(FloatLanes a, FloatLanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline FloatLanes operator*(FloatLanes a, FloatLanes b) { return {_mm_mul_ps(a.v, b.v)}; }
inline FloatLanes flush(FloatLanes a) { return {lanes::flush(a.v)}; }
