// Up to eight held voices read side by side, for processors with AVX2. Call it only where
// lanes::wideLanes() says so.
#pragma once

#include <cstdint>

#include "engine/table_read.h"

namespace avx2 {

// `frames` samples of every lane, as table_read::runHeld gives them.
void renderHeld(table_read::HeldLanes<8>& voices, int32_t frames);

}  // namespace avx2
