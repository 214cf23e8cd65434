// Up to eight held voices read side by side, for processors with AVX2. Call it only where
// lanes::wideLanes() says so.
#pragma once

#include <cstdint>

namespace avx2 {

// What the voices' owner hands over, a lane per voice; a lane without a voice reads a table of
// zeros at a standstill and writes where nothing is read.
struct HeldLanes {
    const float* tables[8];
    float* out[8];
    float position[8], increment[8], envelope[8], length[8], gain[8];
    float last[8];  // after the run: each lane's last output, before its gain
};

// `frames` samples of every lane, each doing exactly its own voice's arithmetic; the positions
// are left where the run ends.
void renderHeld(HeldLanes& voices, int32_t frames);

}  // namespace avx2
