// The editor's thirteen bitmaps, each drawn from scratch at its resource size.
#pragma once

#include "canvas.h"
#include "text_renderer.h"

enum class DrawbarColour { Brown, White, Black };
enum class LowerPanel { Voice, Effects };

// Background colour estimates the knob blends its rim into (shadow outside, dark cap inside).
Rgb knobOuterEdgeColour();
Rgb knobCapColour(float radius);
constexpr float kKnobCapRadius = 12.5f;

Canvas drawKnobStrip();                            // 135
Canvas drawSpeedSwitch();                          // 136
Canvas drawDrawbarStrip(const TextRenderer& text, DrawbarColour colour);  // 137, 138, 144
Canvas drawLamp();                                 // 140
Canvas drawSmallButton();                          // 141
Canvas drawDigitGlyphs();                          // 142
Canvas drawSectionSwitch();                        // 143
Canvas drawLevelCaption(const TextRenderer& text);  // 148
Canvas drawInsideView(const TextRenderer& text);    // 139

// The stock controls copy their images opaquely, so the panel carries their off frames too.
struct ControlImages {
    const Canvas& lamp;
    const Canvas& smallButton;
    const Canvas& sectionSwitch;
    const Canvas& speedSwitch;
    const Canvas& levelCaption;
};
Canvas drawPanel(const TextRenderer& text, const ControlImages& images, LowerPanel lower);  // 146, 147
