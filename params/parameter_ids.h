// The name of every parameter index, the pseudo-parameters, and the per-manual index rows.
#pragma once

// The 66 automatable parameters in host order. The drawbars are named by the pitch they sound:
// the second of each manual sounds 8', the third 5 1/3' (the panel shows them the other way
// round, in the order of the instrument's drawbars).
// Upper is manual 1, lower manual 2, pedal manual 3; the lower rotor is the drum, the upper the horn.
enum Parameter : int {
    kMono,
    kClick,
    kBender,
    kShape,
    kPercussionRegister,
    kPercussionVolume,
    kPercussionFade,
    kVolumeUpper,
    kVolumeLower,
    kVolumePedal,
    kVolumeMaster,
    kUpperPercussionOn,
    kUpperDrawbar16,
    kUpperDrawbar8,
    kUpperDrawbar5_1_3,
    kUpperDrawbar4,
    kUpperDrawbar2_2_3,
    kUpperDrawbar2,
    kUpperDrawbar1_3_5,
    kUpperDrawbar1_1_3,
    kUpperDrawbar1,
    kUpperVibratoOn,
    kUpperVibratoStrength,
    kUpperVibratoMix,
    kLowerPercussionOn,
    kLowerDrawbar16,
    kLowerDrawbar8,
    kLowerDrawbar5_1_3,
    kLowerDrawbar4,
    kLowerDrawbar2_2_3,
    kLowerDrawbar2,
    kLowerDrawbar1_3_5,
    kLowerDrawbar1_1_3,
    kLowerDrawbar1,
    kLowerVibratoOn,
    kLowerVibratoStrength,
    kLowerVibratoMix,
    kPedalPercussionOn,
    kPedalDrawbar16,
    kPedalDrawbar8,
    kPedalDrawbar5_1_3,
    kPedalDrawbar4,
    kPedalDrawbar2_2_3,
    kValveOn,
    kDrive,
    kValveSet,
    kTone,
    kValveMix,
    kSpeakersOn,
    kSpeed,
    kDrumSlow,
    kDrumFast,
    kHornSlow,
    kHornFast,
    kBeltFriction,
    kMicrophoneSpread,
    kComplexOn,
    kPedalSpeedOn,
    kSplitpoint,
    kSustainTime,
    kUpperSustainOn,
    kLowerSustainOn,
    kPedalSustainOn,
    kSpare1,
    kSpare2,
    kSpare3,
    kNumParameters
};
static_assert(kNumParameters == 66, "the host sees 66 parameters");

// Indices above 65 that the plug-in and its editor exchange; never announced to the host.
enum PseudoParameter : int {
    kActivityUpper = 67,
    kActivityLower = 68,
    kActivityPedal = 69,
    kOutputLevelCaption = 70,
    kProgramSelect = 73,
    kEditorEdit = 76,
    kInsideView = 77,
    kPanelVoice = 78,
    kPanelEffects = 79,
    kSplitLearn = 80,
    kOutputLevel = 81,
    kMute = 83,
    kShowParameter = 84,
};

// Rows by manual index: 0 upper, 1 lower, 2 pedal.
constexpr int kNumManuals = 3;
// Nine drawbars on the manuals, five on the pedal, in host order from the first.
constexpr int kFirstDrawbar[kNumManuals] = {kUpperDrawbar16, kLowerDrawbar16, kPedalDrawbar16};
constexpr int kDrawbarCount[kNumManuals] = {9, 9, 5};
constexpr int kPercussionOn[kNumManuals] = {kUpperPercussionOn, kLowerPercussionOn, kPedalPercussionOn};
constexpr int kSustainOn[kNumManuals] = {kUpperSustainOn, kLowerSustainOn, kPedalSustainOn};
constexpr int kManualVolume[kNumManuals] = {kVolumeUpper, kVolumeLower, kVolumePedal};
constexpr int kActivityLamp[kNumManuals] = {kActivityUpper, kActivityLower, kActivityPedal};
// The pedal has no vibrato.
constexpr int kVibratoOn[2] = {kUpperVibratoOn, kLowerVibratoOn};
constexpr int kVibratoMix[2] = {kUpperVibratoMix, kLowerVibratoMix};

// The manual whose drawbar `index` is, or -1.
constexpr int manualOfDrawbar(int index) {
    for (int m = 0; m < kNumManuals; ++m)
        if (index >= kFirstDrawbar[m] && index < kFirstDrawbar[m] + kDrawbarCount[m]) return m;
    return -1;
}
