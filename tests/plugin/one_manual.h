// A test organ on which only one manual speaks, so that what is heard tells which manual played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/host/test_host.h"

enum Manual { kUpper, kLower, kPedal };

// A host where only one manual speaks, through its 16' drawbar, with every effect, percussion,
// click and sustain off: any departure of the output from its idle level is that manual.
class OneManualSpeaks {
public:
    explicit OneManualSpeaks(Manual manual) {
        const int firstDrawbar[3] = {12, 25, 38};
        const int drawbarCount[3] = {9, 9, 5};
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < drawbarCount[m]; ++k)
                host.setParameter(firstDrawbar[m] + k, m == manual && k == 0 ? 1.0f : 0.0f);
        for (int index : {1, 11, 21, 24, 34, 37, 43, 48, 60, 61, 62}) host.setParameter(index, 0.0f);
        for (int index : {7, 8, 9}) host.setParameter(index, 1.0f);
        host.render(2000);            // the effects' level ramps run down
        host.setParameter(83, 0.0f);  // and the warm-up ends at once
    }
    // Whether a note on this channel and key is heard within a tenth of a second.
    bool sounds(int channel, int key) {
        EXPECT_EQ(host.noteOn(channel, key), 1);
        return heard(4410);
    }
    // Whether anything but the idle level comes out in the next `frames` frames.
    bool heard(int32_t frames) {
        const Block out = host.render(frames);
        const float idle = 0.0001f * host.getParameter(10);
        float deviation = 0.0f;
        for (float x : out.left) deviation = std::max(deviation, std::fabs(x - idle));
        return deviation > 1e-3f;
    }
    TestHost host{builtPluginPath()};
};
