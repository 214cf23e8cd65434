// The parameters that the organ reads as switches, which an LV2 host shows as toggles.
#pragma once

#include "params/parameter_ids.h"

// Each is on or off where the organ reads it (above 0, or from one half), and every factory
// program stores it as 0 or 1; the generator refuses a bank where that stops holding.
constexpr int kSwitchParameters[] = {
    kMono,          kUpperPercussionOn, kUpperVibratoOn, kLowerPercussionOn, kLowerVibratoOn,
    kPedalPercussionOn, kValveOn,       kSpeakersOn,     kComplexOn,         kPedalSpeedOn,
    kUpperSustainOn, kLowerSustainOn,   kPedalSustainOn,
};
static_assert(sizeof(kSwitchParameters) / sizeof(kSwitchParameters[0]) == 13, "thirteen switches");

constexpr bool isSwitchParameter(int index) {
    for (int s : kSwitchParameters)
        if (s == index) return true;
    return false;
}
