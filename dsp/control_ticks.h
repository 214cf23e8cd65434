// The frames of a run at which the control-rate ticks (every 5th, 10th, 100th counter) fall.
#pragma once

#include <cstdint>

class ControlTicks {
public:
    // The longest run the chain hands to its stages in one piece.
    static constexpr int kMaxFrames = 256;

    // Every tick of 10 or 100 is also a tick of 5, so the stages only look at these frames.
    void plan(const int32_t* counters, int frames) {
        count = 0;
        for (int i = 0; i < frames; ++i) {
            if (counters[i] % 5 != 0) continue;
            tickFrame[count] = i;
            tickCounter[count] = counters[i];
            ++count;
        }
        tickFrame[count] = frames;
    }

    // A run of `frames` frames in which no tick falls.
    void planWithoutTicks(int frames) {
        count = 0;
        tickFrame[0] = frames;
    }

    int ticks() const { return count; }
    // Frame of tick t; frame(ticks()) is the length of the run, where the last stretch ends.
    int frame(int t) const { return tickFrame[t]; }
    int32_t counter(int t) const { return tickCounter[t]; }

private:
    int count = 0;
    int tickFrame[kMaxFrames + 1] = {};
    int32_t tickCounter[kMaxFrames] = {};
};
