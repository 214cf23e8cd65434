// Where every control of the panel sits, what it is and which pictures it draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/geometry.h"
#include "params/parameter_ids.h"

enum class ControlKind { Display, Button, Splash, Knob, Drawbar, Lamp, Caption, Tab };

// Which lower panel a control belongs to; the others are shown all the time.
enum class PanelGroup { Always, Voice, Effects };

struct ControlPlacement {
    int32_t tag;
    ControlKind kind;
    PanelGroup panel;
    CRect rect;           // left, top, right, bottom in frame coordinates
    int32_t image;        // bitmap id of the control's own picture, 0 for none
    int32_t background;   // bitmap id of the panel behind it, 0 for none
};

// Bitmap ids.
constexpr int32_t kKnobStrip = 135, kSpeedSwitch = 136, kDrawbarBrown = 137, kDrawbarWhite = 138,
                  kInsidePicture = 139, kLamp = 140, kSmallButton = 141, kDigits = 142,
                  kSectionSwitch = 143, kDrawbarBlack = 144, kFxBackground = 146, kVoiceBackground = 147,
                  kLevelCaption = 148;
constexpr int32_t kFirstBitmap = 135, kLastBitmap = 148;

constexpr std::size_t kNumPlacements = 71;
extern const ControlPlacement kLayout[kNumPlacements];

// Panel switching orders: the VOICE controls as attached and as detached, and the FX controls.
constexpr int32_t kVoiceAttachOrder[6] = {kUpperVibratoOn,       kUpperVibratoStrength, kUpperVibratoMix,
                                          kLowerVibratoOn,       kLowerVibratoStrength, kLowerVibratoMix};
constexpr int32_t kVoiceDetachOrder[6] = {kUpperVibratoStrength, kUpperVibratoOn,       kUpperVibratoMix,
                                          kLowerVibratoStrength, kLowerVibratoOn,       kLowerVibratoMix};
constexpr int32_t kFirstEffectsTag = kValveOn, kLastEffectsTag = kPedalSpeedOn;

// Rows of the drawbar strips that stay in view when a bar is pushed in.
constexpr int32_t kDrawbarHandle = 31;
