// The key click's two noise generators, shared by the voices of one pool and by nothing else.
#pragma once

#include <cstdint>

// One generator serves the attack clicks, the other the release clicks; both start at 22222
// when their pool is made and are stepped only on that pool's audio thread, so an organ's click
// is the same whatever other organs in the process play.
class ClickNoise {
public:
    // The next value of each generator, in 0..1: its state after the step divided by 2^32.
    float attack() { return next(attackState); }
    float release() { return next(releaseState); }

private:
    static float next(uint32_t& state) {
        state = state * 196314165u + 907633515u;
        return static_cast<float>(state) * (1.0f / 4294967296.0f);
    }

    uint32_t attackState = 22222;
    uint32_t releaseState = 22222;
};
