// The control layout of the panel, one row per control.
#include "editor/editor_layout.h"

namespace {
using K = ControlKind;
using P = PanelGroup;
}  // namespace

// Holds the table from which the editor builds its panel. openPanel walks the rows in order,
// creates the control that the kind asks for and, except for the display and the splash, files it
// in an array under its tag, so a tag must be unique and within that array. Always and Voice rows
// are put on the frame at once, while Effects rows wait until their panel is shown. The two groups
// may therefore use the same place: kUpperVibratoMix and kValveMix both sit at 176, 352. Picture
// id 0 lies outside 135..148 and yields a null bitmap.
const ControlPlacement kLayout[] = {
    // Always shown.
    {kProgramSelect, K::Display, P::Always, {387, 17, 529, 68}, 0, kVoiceBackground},
    {kSplitLearn, K::Button, P::Always, {537, 49, 548, 61}, kSmallButton, 0},
    {kInsideView, K::Splash, P::Always, {677, 7, 707, 78}, kInsidePicture, 0},
    {kMono, K::Button, P::Always, {61, 105, 72, 117}, kSmallButton, 0},
    {kClick, K::Knob, P::Always, {88, 88, 132, 132}, kKnobStrip, kFxBackground},
    {kBender, K::Knob, P::Always, {132, 88, 176, 132}, kKnobStrip, kFxBackground},
    {kSustainTime, K::Knob, P::Always, {176, 88, 220, 132}, kKnobStrip, kFxBackground},
    {kShape, K::Knob, P::Always, {220, 88, 264, 132}, kKnobStrip, kFxBackground},
    {kPercussionRegister, K::Knob, P::Always, {308, 88, 352, 132}, kKnobStrip, kFxBackground},
    {kPercussionVolume, K::Knob, P::Always, {352, 88, 396, 132}, kKnobStrip, kFxBackground},
    {kPercussionFade, K::Knob, P::Always, {396, 88, 440, 132}, kKnobStrip, kFxBackground},
    {kVolumeUpper, K::Knob, P::Always, {484, 88, 528, 132}, kKnobStrip, kFxBackground},
    {kVolumeLower, K::Knob, P::Always, {528, 88, 572, 132}, kKnobStrip, kFxBackground},
    {kVolumePedal, K::Knob, P::Always, {572, 88, 616, 132}, kKnobStrip, kFxBackground},
    {kVolumeMaster, K::Knob, P::Always, {616, 88, 660, 132}, kKnobStrip, kFxBackground},
    {kUpperPercussionOn, K::Button, P::Always, {16, 173, 27, 185}, kSmallButton, 0},
    {kUpperSustainOn, K::Button, P::Always, {16, 213, 27, 225}, kSmallButton, 0},
    {kActivityUpper, K::Lamp, P::Always, {15, 286, 29, 293}, kLamp, 0},
    {kLowerPercussionOn, K::Button, P::Always, {279, 173, 290, 185}, kSmallButton, 0},
    {kLowerSustainOn, K::Button, P::Always, {279, 213, 290, 225}, kSmallButton, 0},
    {kActivityLower, K::Lamp, P::Always, {278, 286, 292, 293}, kLamp, 0},
    {kPedalPercussionOn, K::Button, P::Always, {543, 173, 554, 185}, kSmallButton, 0},
    {kPedalSustainOn, K::Button, P::Always, {543, 213, 554, 225}, kSmallButton, 0},
    {kActivityPedal, K::Lamp, P::Always, {542, 286, 556, 293}, kLamp, 0},
    {kPanelVoice, K::Tab, P::Always, {15, 322, 28, 362}, 0, 0},
    {kPanelEffects, K::Tab, P::Always, {15, 368, 28, 410}, 0, 0},
    {kOutputLevelCaption, K::Caption, P::Always, {470, 428, 583, 448}, kLevelCaption, 0},

    // Drawbars of manual 1. The second position sounds 5 1/3', the third 8'.
    {kUpperDrawbar16, K::Drawbar, P::Always, {42, 159, 64, 309}, kDrawbarBrown, kFxBackground},
    {kUpperDrawbar5_1_3, K::Drawbar, P::Always, {66, 159, 88, 309}, kDrawbarBrown, kFxBackground},
    {kUpperDrawbar8, K::Drawbar, P::Always, {90, 159, 112, 309}, kDrawbarWhite, kFxBackground},
    {kUpperDrawbar4, K::Drawbar, P::Always, {114, 159, 136, 309}, kDrawbarWhite, kFxBackground},
    {kUpperDrawbar2_2_3, K::Drawbar, P::Always, {138, 159, 160, 309}, kDrawbarBlack, kFxBackground},
    {kUpperDrawbar2, K::Drawbar, P::Always, {162, 159, 184, 309}, kDrawbarWhite, kFxBackground},
    {kUpperDrawbar1_3_5, K::Drawbar, P::Always, {186, 159, 208, 309}, kDrawbarBlack, kFxBackground},
    {kUpperDrawbar1_1_3, K::Drawbar, P::Always, {210, 159, 232, 309}, kDrawbarBlack, kFxBackground},
    {kUpperDrawbar1, K::Drawbar, P::Always, {234, 159, 256, 309}, kDrawbarWhite, kFxBackground},
    // Manual 2.
    {kLowerDrawbar16, K::Drawbar, P::Always, {305, 159, 327, 309}, kDrawbarBrown, kFxBackground},
    {kLowerDrawbar5_1_3, K::Drawbar, P::Always, {329, 159, 351, 309}, kDrawbarBrown, kFxBackground},
    {kLowerDrawbar8, K::Drawbar, P::Always, {353, 159, 375, 309}, kDrawbarWhite, kFxBackground},
    {kLowerDrawbar4, K::Drawbar, P::Always, {377, 159, 399, 309}, kDrawbarWhite, kFxBackground},
    {kLowerDrawbar2_2_3, K::Drawbar, P::Always, {401, 159, 423, 309}, kDrawbarBlack, kFxBackground},
    {kLowerDrawbar2, K::Drawbar, P::Always, {425, 159, 447, 309}, kDrawbarWhite, kFxBackground},
    {kLowerDrawbar1_3_5, K::Drawbar, P::Always, {449, 159, 471, 309}, kDrawbarBlack, kFxBackground},
    {kLowerDrawbar1_1_3, K::Drawbar, P::Always, {473, 159, 495, 309}, kDrawbarBlack, kFxBackground},
    {kLowerDrawbar1, K::Drawbar, P::Always, {497, 159, 519, 309}, kDrawbarWhite, kFxBackground},
    // The pedal.
    {kPedalDrawbar16, K::Drawbar, P::Always, {569, 159, 591, 309}, kDrawbarBrown, kFxBackground},
    {kPedalDrawbar5_1_3, K::Drawbar, P::Always, {593, 159, 615, 309}, kDrawbarBrown, kFxBackground},
    {kPedalDrawbar8, K::Drawbar, P::Always, {617, 159, 639, 309}, kDrawbarWhite, kFxBackground},
    {kPedalDrawbar4, K::Drawbar, P::Always, {641, 159, 663, 309}, kDrawbarWhite, kFxBackground},
    {kPedalDrawbar2_2_3, K::Drawbar, P::Always, {665, 159, 687, 309}, kDrawbarBlack, kFxBackground},

    // The VOICE panel: the two vibrato sections.
    {kUpperVibratoOn, K::Button, P::Voice, {39, 332, 64, 343}, kSectionSwitch, 0},
    {kUpperVibratoStrength, K::Knob, P::Voice, {88, 352, 132, 396}, kKnobStrip, kVoiceBackground},
    {kUpperVibratoMix, K::Knob, P::Voice, {176, 352, 220, 396}, kKnobStrip, kVoiceBackground},
    {kLowerVibratoOn, K::Button, P::Voice, {302, 332, 327, 343}, kSectionSwitch, 0},
    {kLowerVibratoStrength, K::Knob, P::Voice, {352, 352, 396, 396}, kKnobStrip, kVoiceBackground},
    {kLowerVibratoMix, K::Knob, P::Voice, {440, 352, 484, 396}, kKnobStrip, kVoiceBackground},

    // The FX panel: valve and speaker.
    {kValveOn, K::Button, P::Effects, {39, 332, 64, 343}, kSectionSwitch, 0},
    {kDrive, K::Knob, P::Effects, {44, 352, 88, 396}, kKnobStrip, kFxBackground},
    {kValveSet, K::Knob, P::Effects, {88, 352, 132, 396}, kKnobStrip, kFxBackground},
    {kTone, K::Knob, P::Effects, {132, 352, 176, 396}, kKnobStrip, kFxBackground},
    {kValveMix, K::Knob, P::Effects, {176, 352, 220, 396}, kKnobStrip, kFxBackground},
    {kSpeakersOn, K::Button, P::Effects, {302, 332, 327, 343}, kSectionSwitch, 0},
    {kSpeed, K::Button, P::Effects, {322, 356, 337, 384}, kSpeedSwitch, 0},
    {kDrumSlow, K::Knob, P::Effects, {352, 352, 396, 396}, kKnobStrip, kFxBackground},
    {kDrumFast, K::Knob, P::Effects, {396, 352, 440, 396}, kKnobStrip, kFxBackground},
    {kHornSlow, K::Knob, P::Effects, {440, 352, 484, 396}, kKnobStrip, kFxBackground},
    {kHornFast, K::Knob, P::Effects, {484, 352, 528, 396}, kKnobStrip, kFxBackground},
    {kBeltFriction, K::Knob, P::Effects, {528, 352, 572, 396}, kKnobStrip, kFxBackground},
    {kMicrophoneSpread, K::Knob, P::Effects, {572, 352, 616, 396}, kKnobStrip, kFxBackground},
    {kComplexOn, K::Button, P::Effects, {444, 331, 455, 343}, kSmallButton, 0},
    {kPedalSpeedOn, K::Button, P::Effects, {512, 331, 523, 343}, kSmallButton, 0},
};
// A row added or removed needs the same change to kNumPlacements in the header, whose array
// declaration gives the editor's loop its length. The 71 rows are 27 fixed controls, 23 drawbars,
// 6 for VOICE and 15 for FX. Only the number is checked here. A new Voice row must also be entered
// in both kVoiceAttachOrder and kVoiceDetachOrder, and a new Effects tag must lie between
// kFirstEffectsTag and kLastEffectsTag, because panel switching goes by those lists and not by
// this table. A knob's tag must be a parameter index, since its read-out rule is looked up with
// it.
static_assert(sizeof(kLayout) / sizeof(kLayout[0]) == kNumPlacements, "one row per control");
