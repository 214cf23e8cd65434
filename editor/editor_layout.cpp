// The control layout of the panel, one row per control.
#include "editor/editor_layout.h"

namespace {
using K = ControlKind;
using P = PanelGroup;
using R = Readout;
}  // namespace

const ControlPlacement kLayout[] = {
    // Always shown.
    {73, K::Display, P::Always, {387, 17, 529, 68}, 0, kVoiceBackground, R::Percent},
    {80, K::Button, P::Always, {537, 49, 548, 61}, kSmallButton, 0, R::Percent},
    {77, K::Splash, P::Always, {677, 7, 707, 78}, kInsidePicture, 0, R::Percent},
    {0, K::Button, P::Always, {61, 105, 72, 117}, kSmallButton, 0, R::Percent},
    {1, K::Knob, P::Always, {88, 88, 132, 132}, kKnobStrip, kFxBackground, R::Percent},
    {2, K::Knob, P::Always, {132, 88, 176, 132}, kKnobStrip, kFxBackground, R::BendRange},
    {59, K::Knob, P::Always, {176, 88, 220, 132}, kKnobStrip, kFxBackground, R::Percent},
    {3, K::Knob, P::Always, {220, 88, 264, 132}, kKnobStrip, kFxBackground, R::Shape},
    {4, K::Knob, P::Always, {308, 88, 352, 132}, kKnobStrip, kFxBackground, R::Register},
    {5, K::Knob, P::Always, {352, 88, 396, 132}, kKnobStrip, kFxBackground, R::Percent},
    {6, K::Knob, P::Always, {396, 88, 440, 132}, kKnobStrip, kFxBackground, R::Percent},
    {7, K::Knob, P::Always, {484, 88, 528, 132}, kKnobStrip, kFxBackground, R::Percent},
    {8, K::Knob, P::Always, {528, 88, 572, 132}, kKnobStrip, kFxBackground, R::Percent},
    {9, K::Knob, P::Always, {572, 88, 616, 132}, kKnobStrip, kFxBackground, R::Percent},
    {10, K::Knob, P::Always, {616, 88, 660, 132}, kKnobStrip, kFxBackground, R::Percent},
    {11, K::Button, P::Always, {16, 173, 27, 185}, kSmallButton, 0, R::Percent},
    {60, K::Button, P::Always, {16, 213, 27, 225}, kSmallButton, 0, R::Percent},
    {67, K::Lamp, P::Always, {15, 286, 29, 293}, kLamp, 0, R::Percent},
    {24, K::Button, P::Always, {279, 173, 290, 185}, kSmallButton, 0, R::Percent},
    {61, K::Button, P::Always, {279, 213, 290, 225}, kSmallButton, 0, R::Percent},
    {68, K::Lamp, P::Always, {278, 286, 292, 293}, kLamp, 0, R::Percent},
    {37, K::Button, P::Always, {543, 173, 554, 185}, kSmallButton, 0, R::Percent},
    {62, K::Button, P::Always, {543, 213, 554, 225}, kSmallButton, 0, R::Percent},
    {69, K::Lamp, P::Always, {542, 286, 556, 293}, kLamp, 0, R::Percent},
    {78, K::Tab, P::Always, {15, 322, 28, 362}, 0, 0, R::Percent},
    {79, K::Tab, P::Always, {15, 368, 28, 410}, 0, 0, R::Percent},
    {70, K::Caption, P::Always, {470, 428, 583, 448}, kLevelCaption, 0, R::Percent},

    // Drawbars of manual 1. The second position sounds 5 1/3', the third 8'.
    {12, K::Drawbar, P::Always, {42, 159, 64, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {14, K::Drawbar, P::Always, {66, 159, 88, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {13, K::Drawbar, P::Always, {90, 159, 112, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {15, K::Drawbar, P::Always, {114, 159, 136, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {16, K::Drawbar, P::Always, {138, 159, 160, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {17, K::Drawbar, P::Always, {162, 159, 184, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {18, K::Drawbar, P::Always, {186, 159, 208, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {19, K::Drawbar, P::Always, {210, 159, 232, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {20, K::Drawbar, P::Always, {234, 159, 256, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    // Manual 2.
    {25, K::Drawbar, P::Always, {305, 159, 327, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {27, K::Drawbar, P::Always, {329, 159, 351, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {26, K::Drawbar, P::Always, {353, 159, 375, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {28, K::Drawbar, P::Always, {377, 159, 399, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {29, K::Drawbar, P::Always, {401, 159, 423, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {30, K::Drawbar, P::Always, {425, 159, 447, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {31, K::Drawbar, P::Always, {449, 159, 471, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {32, K::Drawbar, P::Always, {473, 159, 495, 309}, kDrawbarBlack, kFxBackground, R::Percent},
    {33, K::Drawbar, P::Always, {497, 159, 519, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    // The pedal.
    {38, K::Drawbar, P::Always, {569, 159, 591, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {40, K::Drawbar, P::Always, {593, 159, 615, 309}, kDrawbarBrown, kFxBackground, R::Percent},
    {39, K::Drawbar, P::Always, {617, 159, 639, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {41, K::Drawbar, P::Always, {641, 159, 663, 309}, kDrawbarWhite, kFxBackground, R::Percent},
    {42, K::Drawbar, P::Always, {665, 159, 687, 309}, kDrawbarBlack, kFxBackground, R::Percent},

    // The VOICE panel: the two vibrato sections.
    {21, K::Button, P::Voice, {39, 332, 64, 343}, kSectionSwitch, 0, R::Percent},
    {22, K::Knob, P::Voice, {88, 352, 132, 396}, kKnobStrip, kVoiceBackground, R::Percent},
    {23, K::Knob, P::Voice, {176, 352, 220, 396}, kKnobStrip, kVoiceBackground, R::Percent},
    {34, K::Button, P::Voice, {302, 332, 327, 343}, kSectionSwitch, 0, R::Percent},
    {35, K::Knob, P::Voice, {352, 352, 396, 396}, kKnobStrip, kVoiceBackground, R::Percent},
    {36, K::Knob, P::Voice, {440, 352, 484, 396}, kKnobStrip, kVoiceBackground, R::Percent},

    // The FX panel: valve and speaker.
    {43, K::Button, P::Effects, {39, 332, 64, 343}, kSectionSwitch, 0, R::Percent},
    {44, K::Knob, P::Effects, {44, 352, 88, 396}, kKnobStrip, kFxBackground, R::Percent},
    {45, K::Knob, P::Effects, {88, 352, 132, 396}, kKnobStrip, kFxBackground, R::Percent},
    {46, K::Knob, P::Effects, {132, 352, 176, 396}, kKnobStrip, kFxBackground, R::Tone},
    {47, K::Knob, P::Effects, {176, 352, 220, 396}, kKnobStrip, kFxBackground, R::Percent},
    {48, K::Button, P::Effects, {302, 332, 327, 343}, kSectionSwitch, 0, R::Percent},
    {49, K::Button, P::Effects, {322, 356, 337, 384}, kSpeedSwitch, 0, R::Percent},
    {50, K::Knob, P::Effects, {352, 352, 396, 396}, kKnobStrip, kFxBackground, R::RotorSpeed},
    {51, K::Knob, P::Effects, {396, 352, 440, 396}, kKnobStrip, kFxBackground, R::RotorSpeed},
    {52, K::Knob, P::Effects, {440, 352, 484, 396}, kKnobStrip, kFxBackground, R::RotorSpeed},
    {53, K::Knob, P::Effects, {484, 352, 528, 396}, kKnobStrip, kFxBackground, R::RotorSpeed},
    {54, K::Knob, P::Effects, {528, 352, 572, 396}, kKnobStrip, kFxBackground, R::Percent},
    {55, K::Knob, P::Effects, {572, 352, 616, 396}, kKnobStrip, kFxBackground, R::Percent},
    {56, K::Button, P::Effects, {444, 331, 455, 343}, kSmallButton, 0, R::Percent},
    {57, K::Button, P::Effects, {512, 331, 523, 343}, kSmallButton, 0, R::Percent},
};
static_assert(sizeof(kLayout) / sizeof(kLayout[0]) == kNumPlacements, "one row per control");
